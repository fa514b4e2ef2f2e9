// setupapi.h needs windows.h first.
// clang-format off
#include <windows.h>
#include <setupapi.h>
// clang-format on

#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

#include "platform/ComMap.h"

// The COM ports of a Windows machine, as the original tool's port list read
// them: the present COM port device interfaces of the device installer
// (SetupAPI) with their "PortName" and description, and the port names of
// the registry's serial device map (HARDWARE\DEVICEMAP\SERIALCOMM), which
// also holds ports without a device interface (Wine's, some virtual port
// drivers). A port keeps its own number: COM7 is \\.\COM7.

namespace {

// GUID_DEVINTERFACE_COMPORT, {86E0D1E0-8089-11D0-9CE4-08003E301F73}.
constexpr GUID kComPortInterface = {
    0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};
// "PortName" and the registry's values are port names: short texts.
constexpr DWORD kNameBytes = 512;
// A device property larger than this is not a description.
constexpr DWORD kPropertyBytesLimit = 64 * 1024;

// 7 for "COM7" (any case), 0 for anything the tool cannot address.
int NumberOf(const QString& portName) {
    static const QRegularExpression kComName(QStringLiteral("^COM(\\d{1,3})$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const auto match = kComName.match(portName.trimmed());
    if (!match.hasMatch()) return 0;
    const int number = match.captured(1).toInt();
    return number >= kFirstComNumber && number <= kLastComNumber ? number : 0;
}

// A text of at most bytes bytes that may lack its terminating NUL.
QString TextOf(const std::vector<wchar_t>& buffer, DWORD bytes) {
    const size_t chars = std::min<size_t>(bytes / sizeof(wchar_t), buffer.size());
    size_t length = 0;
    while (length < chars && buffer[length] != L'\0') ++length;
    return QString::fromWCharArray(buffer.data(), static_cast<qsizetype>(length));
}

// The device's "PortName", empty when its hardware key or the value cannot
// be read.
QString PortNameOf(HDEVINFO set, SP_DEVINFO_DATA& device) {
    HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
    if (key == INVALID_HANDLE_VALUE) return {};
    std::vector<wchar_t> buffer(kNameBytes / sizeof(wchar_t), L'\0');
    DWORD type = 0;
    DWORD bytes = kNameBytes;
    const LONG status = RegQueryValueExW(key, L"PortName", nullptr, &type,
                                         reinterpret_cast<BYTE*>(buffer.data()), &bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) return {};
    return TextOf(buffer, bytes);
}

// A string property of the device by the usual size query; empty when the
// device has none.
std::vector<wchar_t> PropertyOf(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property,
                                DWORD* bytes) {
    DWORD required = 0;
    SetupDiGetDeviceRegistryPropertyW(set, &device, property, nullptr, nullptr, 0, &required);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || required == 0 ||
        required > kPropertyBytesLimit) {
        *bytes = 0;
        return {};
    }
    std::vector<wchar_t> buffer(required / sizeof(wchar_t) + 1, L'\0');
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, nullptr,
                                           reinterpret_cast<BYTE*>(buffer.data()), required,
                                           &required)) {
        *bytes = 0;
        return {};
    }
    *bytes = required;
    return buffer;
}

QString TextPropertyOf(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
    DWORD bytes = 0;
    const std::vector<wchar_t> buffer = PropertyOf(set, device, property, &bytes);
    return TextOf(buffer, bytes);
}

// The USB ids of a hardware id such as USB\VID_0403&PID_6001&REV_0600.
void ReadUsbIds(const QString& hardwareId, ComMapEntry& entry) {
    static const QRegularExpression kIds(QStringLiteral("VID_([0-9A-F]{4})&PID_([0-9A-F]{4})"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto match = kIds.match(hardwareId);
    if (!match.hasMatch()) return;
    entry.vendorId = match.captured(1).toInt(nullptr, 16);
    entry.productId = match.captured(2).toInt(nullptr, 16);
}

ComMapEntry EntryFor(int number) {
    ComMapEntry entry;
    entry.number = number;
    entry.devicePath = QStringLiteral("\\\\.\\COM") + QString::number(number);
    return entry;
}

void AddDeviceInterfaces(QMap<int, ComMapEntry>& ports) {
    HDEVINFO set = SetupDiGetClassDevsW(&kComPortInterface, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return;
    for (DWORD index = 0;; ++index) {
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof device;
        if (!SetupDiEnumDeviceInfo(set, index, &device)) break;
        const int number = NumberOf(PortNameOf(set, device));
        if (number == 0) continue;
        ComMapEntry entry = EntryFor(number);
        entry.description = TextPropertyOf(set, device, SPDRP_DEVICEDESC);
        entry.manufacturer = TextPropertyOf(set, device, SPDRP_MFG);
        // The first of the hardware ids names the USB ids, if any.
        ReadUsbIds(TextPropertyOf(set, device, SPDRP_HARDWAREID), entry);
        ports.insert(number, entry);
    }
    SetupDiDestroyDeviceInfoList(set);
}

void AddSerialCommMap(QMap<int, ComMapEntry>& ports) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return;
    for (DWORD index = 0;; ++index) {
        std::vector<wchar_t> name(kNameBytes / sizeof(wchar_t), L'\0');
        std::vector<wchar_t> value(kNameBytes / sizeof(wchar_t), L'\0');
        DWORD nameChars = static_cast<DWORD>(name.size());
        DWORD valueBytes = kNameBytes;
        DWORD type = 0;
        const LONG status = RegEnumValueW(key, index, name.data(), &nameChars, nullptr, &type,
                                          reinterpret_cast<BYTE*>(value.data()), &valueBytes);
        if (status == ERROR_NO_MORE_ITEMS) break;
        // A value too long to be a port name is skipped, not the rest.
        if (status != ERROR_SUCCESS || type != REG_SZ) continue;
        const int number = NumberOf(TextOf(value, valueBytes));
        if (number != 0 && !ports.contains(number)) ports.insert(number, EntryFor(number));
    }
    RegCloseKey(key);
}

}  // namespace

QList<ComMapEntry> ComMap::SystemDevices() {
    QMap<int, ComMapEntry> ports;
    AddDeviceInterfaces(ports);
    AddSerialCommMap(ports);
    return ports.values();
}

ComMapEntry ComMap::Unlisted(int number) {
    // Windows may open a port it does not list (a port of a virtual port
    // driver, a device that just came): the name is the device.
    return EntryFor(number);
}
