#pragma once

#include <QList>
#include <QString>

// The COM numbers there are: COM1 to COM255.
inline constexpr int kFirstComNumber = 1;
inline constexpr int kLastComNumber = 255;

// One serial device with the COM number the tool shows for it.
struct ComMapEntry {
    int number = 0;       // 1..255: "COM" + number
    QString devicePath;   // /dev/ttyUSB0, /dev/pts/4, ...
    QString description;  // from the system's device information, may be empty
    QString manufacturer;
    QString serialNumber;
    int vendorId = -1;  // USB ids, -1 when unknown
    int productId = -1;
    QString byIdLink;  // /dev/serial/by-id/... pointing at the device, if any

    // "COM7".
    QString name() const;
    // "COM7 (/dev/ttyUSB0)": how every English line names a port.
    QString label() const;
};

// The COM map: COM numbers for the serial devices of the machine. On
// Windows the ports have their numbers already (COM7 is \\.\COM7): the map
// is the identity. On Linux:
//   ttyS<k>   -> COM<k+1>
//   ttyUSB<k> -> COM<k+33>   (k < 32)
//   ttyACM<k> -> COM<k+65>   (k < 32)
//   any other serial device: the next free number from COM97 up, in name order.
// NVQ_PORTS ("COM7=/dev/pts/3;COM8=/tmp/vcom0") adds or overrides entries;
// with NVQ_PORTS_ONLY=1 the map holds only those entries. A device the user
// names by its path that the map lacks (a pty, a socat link) is added with
// Register, for the rest of the process.
class ComMap {
  public:
    static ComMap FromSystem();

    // Builds a map from a list of device paths (as the system lists them), an
    // NVQ_PORTS text and the registered entries; FromSystem feeds it the real
    // devices.
    static ComMap Build(const QList<ComMapEntry>& devices, const QString& nvqPorts,
                        bool nvqPortsOnly, const QList<ComMapEntry>& registered = {});

    // Gives a device path the map does not hold a COM number of its own: the
    // fixed number of its family (ttyUSB2: COM35) when that is free, else the
    // next free one from COM97 up. Its entry stays in every map FromSystem
    // builds from now on. A path the map already holds keeps its entry.
    static ComMapEntry Register(const QString& devicePath);

    // Why an NVQ_PORTS text cannot be read whole (an entry that is no
    // COM<n>=<device>, a number outside 1..255), naming the entry; empty
    // when every entry reads. Build skips such entries; the programs refuse
    // to start with them.
    static QString NvqPortsError(const QString& nvqPorts);

    // The entry of a COM number the map does not hold. On Linux it has no
    // device; on Windows it is the port of that name, which the system may
    // open although it does not list it.
    static ComMapEntry Unlisted(int number);
    // Where a COM number becomes a port, once, when it is chosen: the
    // system map's entry, else Unlisted(number).
    static ComMapEntry EntryOf(int number);

    // The fixed number of a device name such as ttyUSB2, 0 when it has none.
    static int FixedNumberOf(const QString& deviceName);

    const QList<ComMapEntry>& entries() const { return entries_; }  // sorted by number
    const ComMapEntry* find(int number) const;
    const ComMapEntry* findByPath(const QString& devicePath) const;

  private:
    // The serial devices the system lists (ComMapPosix.cpp, ComMapWin.cpp);
    // an entry the system has numbered keeps its number.
    static QList<ComMapEntry> SystemDevices();

    QList<ComMapEntry> entries_;
};
