#include <gtest/gtest.h>

#include "serial/TEnumCom.h"

namespace {

QStringList Sorted(const QStringList& names) {
    TEnumCom enumerator;
    for (const QString& name : names) enumerator.AddPort(name, QString());
    enumerator.SortPorts();
    QStringList out;
    for (const auto& entry : enumerator.PortList) out << entry->PortName;
    return out;
}

struct SortRow {
    const char* name;
    QStringList input;
    QStringList expected;
};

}  // namespace

TEST(TEnumCom, SortOrder) {
    const SortRow rows[] = {
        {"single digits before two digits", {"COM3", "COM12", "COM1"}, {"COM1", "COM3", "COM12"}},
        {"three digits are not widened", {"COM12", "COM100"}, {"COM100", "COM12"}},
        {"COM9 sorts as COM09", {"COM12", "COM9"}, {"COM9", "COM12"}},
        {"description in parentheses", {"COM12(USB)", "COM3(pty)"}, {"COM3(pty)", "COM12(USB)"}},
    };
    for (const auto& row : rows) EXPECT_EQ(Sorted(row.input), row.expected) << row.name;
}

TEST(TEnumCom, CompareIgnoresTheCaseOfLetters) {
    EXPECT_EQ(TEnumCom::ComparePortNames({"com3", ""}, {"COM3", ""}), 0);
    EXPECT_LT(TEnumCom::ComparePortNames({"COM3", ""}, {"COM12", ""}), 0);
    EXPECT_GT(TEnumCom::ComparePortNames({"COM12", ""}, {"COM100", ""}), 0);
    EXPECT_EQ(TEnumCom::ComparePortNames({"COM7(a)", ""}, {"COM7(b)", ""}), 0);
}

TEST(TEnumCom, EnumeratesTheComMapWithDevicePaths) {
    qputenv("NVQ_PORTS_ONLY", "1");
    qputenv("NVQ_PORTS", "COM12=/dev/pts/12;COM3=/dev/pts/3;COM1=/tmp/vcom0");
    TEnumCom enumerator;
    EXPECT_EQ(enumerator.EnumPorts(), 3);
    ASSERT_EQ(enumerator.PortList.size(), 3);
    EXPECT_EQ(enumerator.PortList[0]->PortName, "COM1");
    EXPECT_EQ(enumerator.PortList[1]->PortName, "COM3");
    EXPECT_EQ(enumerator.PortList[2]->PortName, "COM12");
    EXPECT_TRUE(enumerator.PortList[1]->DeviceDesc.endsWith("/dev/pts/3"));

    QStringList list{"kept"};
    GetSerialCommList(list);
    EXPECT_EQ(list, QStringList({"kept", "COM1", "COM3", "COM12"}));

    qputenv("NVQ_PORTS", "");
    TEnumCom none;
    EXPECT_EQ(none.EnumPorts(), 0);
    EXPECT_TRUE(none.PortList.isEmpty());
}
