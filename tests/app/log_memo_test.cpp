// The memo as the log sees it: whole lines in, the number of lines out, an
// empty line counting like any other.
#include <gtest/gtest.h>

#include <QStringList>

#include "app/LogMemoEdit.h"

namespace {

struct MemoRow {
    const char* name;
    QStringList appended;
    int lines;
    QString text;
};

class MemoEdit : public ::testing::TestWithParam<MemoRow> {};

}  // namespace

TEST_P(MemoEdit, CountsEveryAppendedLine) {
    LogMemoEdit memo;
    EXPECT_EQ(memo.lineCount(), 0);
    for (const QString& line : GetParam().appended) memo.appendLine(line);
    EXPECT_EQ(memo.lineCount(), GetParam().lines);
    EXPECT_EQ(memo.toPlainText(), GetParam().text);
    memo.clear();
    EXPECT_EQ(memo.lineCount(), 0);
    memo.appendLine("after");
    EXPECT_EQ(memo.lineCount(), 1);
    EXPECT_EQ(memo.toPlainText(), "after");
}

INSTANTIATE_TEST_SUITE_P(Lines, MemoEdit,
                         ::testing::Values(MemoRow{"Nothing", {}, 0, ""},
                                           MemoRow{
                                               "OneLine", {"Open COM1 : OK"}, 1, "Open COM1 : OK"},
                                           MemoRow{"OneEmptyLine", {""}, 1, ""},
                                           MemoRow{"EmptyLineFirst", {"", "a"}, 2, "\na"},
                                           MemoRow{"EmptyLineLast", {"a", ""}, 2, "a\n"},
                                           MemoRow{"TwoEmptyLines", {"", ""}, 2, "\n"},
                                           MemoRow{"Japanese",
                                                   {"ID照合     : OK", "ライト     : OK"},
                                                   2,
                                                   "ID照合     : OK\nライト     : OK"}),
                         [](const auto& info) { return std::string(info.param.name); });
