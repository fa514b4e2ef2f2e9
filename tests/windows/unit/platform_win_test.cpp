// The Windows platform's own pieces, on Windows itself (Wine in
// scripts/windows --test): the COM map from the registry's serial device
// map, the name of an unlisted port, the port component's open failure and
// Shift-JIS through code page 932.
#include <gtest/gtest.h>
#include <windows.h>

#include "core/PrintableText.h"
#include "platform/ComMap.h"
#include "platform/ShiftJis.h"
#include "serial/LineBackend.h"

namespace {

// A value of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM for the life of a test, as
// a port driver writes it.
class SerialCommValue {
  public:
    // Keeps the name pointer without copying it, so the string must outlive the object; the tests
    // pass literals. If the key can't be opened, key_ stays null and written() stays false, which
    // each test asserts on before reading the map.
    SerialCommValue(const wchar_t* name, const wchar_t* port) : name_(name) {
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr,
                            REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &key_,
                            nullptr) != ERROR_SUCCESS)
            return;
        // REG_SZ data is counted in bytes with its terminator: L"COM201" is 6 characters, so (6 +
        // 1) * 2 = 14 bytes.
        const DWORD bytes = static_cast<DWORD>((wcslen(port) + 1) * sizeof(wchar_t));
        written_ = RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(port),
                                  bytes) == ERROR_SUCCESS;
    }
    // Removes only the value and leaves the key, which may hold the system's own ports.
    ~SerialCommValue() {
        if (key_ == nullptr) return;
        RegDeleteValueW(key_, name_);
        RegCloseKey(key_);
    }
    bool written() const { return written_; }

  private:
    const wchar_t* name_;
    HKEY key_ = nullptr;
    bool written_ = false;
};

class WindowsComMap : public ::testing::Test {
  protected:
    // The environment belongs to the whole process, so an NVQ_PORTS set by one test or by the
    // caller would otherwise reach the next FromSystem().
    void SetUp() override {
        qunsetenv("NVQ_PORTS_ONLY");
        qunsetenv("NVQ_PORTS");
    }
};

TEST_F(WindowsComMap, ListsTheSerialDeviceMapsComPortsUnderTheirOwnNumbers) {
    const SerialCommValue port(L"\\Device\\NvqTestSerial0", L"COM201");
    const SerialCommValue lower(L"\\Device\\NvqTestSerial1", L"com202");
    const SerialCommValue other(L"\\Device\\NvqTestCnc0", L"CNCA0");
    const SerialCommValue outOfRange(L"\\Device\\NvqTestSerial2", L"COM256");
    // Without this check a failed registry write would look like a port the map had left out.
    ASSERT_TRUE(port.written() && lower.written() && other.written() && outOfRange.written());
    const ComMap map = ComMap::FromSystem();
    const ComMapEntry* entry = map.find(201);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->devicePath, QStringLiteral("\\\\.\\COM201"));
    EXPECT_EQ(entry->name(), QStringLiteral("COM201"));
    ASSERT_NE(map.find(202), nullptr);
    // The machine may have ports of its own, so the loop checks rules rather than a fixed list:
    // CNCA0 would fail the path prefix, COM256 the upper limit of 255.
    for (const ComMapEntry& listed : map.entries()) {
        EXPECT_TRUE(listed.devicePath.startsWith(QStringLiteral("\\\\.\\COM")))
            << listed.devicePath.toStdString();
        EXPECT_GE(listed.number, 1);
        EXPECT_LE(listed.number, 255);
    }
}

TEST_F(WindowsComMap, NvqPortsStillOverridesAnEntry) {
    const SerialCommValue port(L"\\Device\\NvqTestSerial0", L"COM201");
    ASSERT_TRUE(port.written());
    // Must be set before FromSystem(). The registry still says COM201, so finding COM9 as the path
    // shows that NVQ_PORTS wins.
    qputenv("NVQ_PORTS", "COM201=\\\\.\\COM9");
    const ComMap map = ComMap::FromSystem();
    ASSERT_NE(map.find(201), nullptr);
    EXPECT_EQ(map.find(201)->devicePath, QStringLiteral("\\\\.\\COM9"));
}

TEST(WindowsPorts, AnUnlistedComNumberIsThePortOfThatName) {
    const ComMapEntry entry = ComMap::Unlisted(12);
    EXPECT_EQ(entry.number, 12);
    EXPECT_EQ(entry.devicePath, QStringLiteral("\\\\.\\COM12"));
}

TEST(WindowsPorts, APortThatIsNotThereDoesNotOpenAndSaysWhich) {
    std::unique_ptr<LineBackend> line = NewPortComponent();
    LineSettings settings;
    settings.port = ComMap::Unlisted(250);
    settings.bitRate = 57600;
    line->Configure(settings);
    QString why;
    EXPECT_FALSE(line->Open(&why));
    EXPECT_FALSE(line->IsOpen());
    EXPECT_TRUE(why.startsWith(QStringLiteral("COM250 (\\\\.\\COM250): "))) << why.toStdString();
    // The prefix alone is 21 characters; a longer text means that a reason follows it.
    EXPECT_GT(why.size(), QStringLiteral("COM250 (\\\\.\\COM250): ").size());
}

// Paths and port names keep their single backslashes; controls are still
// escaped.
TEST(WindowsPrintableText, TheBackslashIsThePathSeparator) {
    EXPECT_EQ(PrintableText(u"\\\\.\\COM5"), QStringLiteral("\\\\.\\COM5"));
    EXPECT_EQ(PrintableFileName("C:\\logs\\run.json"), QStringLiteral("C:\\logs\\run.json"));
    // The line feed becomes a backslash and an n, so the forged "NG:" can't start a line of its
    // own.
    EXPECT_EQ(PrintableText(u"C:\\a\nNG: forged"), QStringLiteral("C:\\a\\nNG: forged"));
}

TEST(WindowsShiftJis, CodePage932DecodesWithoutIcu) {
    struct Row {
        const char* bytes;
        const char* utf8;
    };
    // The rows cover two-byte characters (6 bytes give 3 characters), single-byte half-width
    // katakana, plain ASCII and a lone kanji.
    for (const Row& row : {Row{"\x83\x65\x83\x58\x83\x67", "テスト"}, Row{"\xB1\xB2\xB3", "ｱｲｳ"},
                           Row{"V01.05.00", "V01.05.00"}, Row{"\x88\x9F", "亜"}}) {
        const auto text = DecodeShiftJis(QByteArrayView(row.bytes));
        // Stops here on a failed decode, since the next line dereferences the optional.
        ASSERT_TRUE(text.has_value()) << row.utf8;
        EXPECT_EQ(*text, QString::fromUtf8(row.utf8));
    }
}

}  // namespace
