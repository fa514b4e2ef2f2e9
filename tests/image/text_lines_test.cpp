#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/TextLines.h"

namespace {

struct SplitCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

class TextLinesTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(TextLinesTest, SplitsAtEveryLineBreak) {
    const TextLines text(QByteArray::fromStdString(GetParam().text));
    std::vector<std::string> got;
    for (const auto line : text.lines()) got.emplace_back(line);
    EXPECT_EQ(got, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TextLinesTest,
    ::testing::Values(
        SplitCase{"empty", "", {}}, SplitCase{"no_break_at_end", "a", {"a"}},
        SplitCase{"lf", "a\nb\n", {"a", "b"}}, SplitCase{"crlf", "a\r\nb\r\n", {"a", "b"}},
        SplitCase{"cr", "a\rb\r", {"a", "b"}},
        SplitCase{"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        // A blank line inside the file stays a line; a break at the end adds none.
        SplitCase{"blank_line_inside", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        SplitCase{"only_a_break", "\n", {""}},
        // LF CR is two breaks (CR LF is the pair), so an empty line lies between.
        SplitCase{"lf_cr", "a\n\rb", {"a", "", "b"}},
        SplitCase{"nul_is_ordinary", std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
