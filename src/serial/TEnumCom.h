#pragma once

#include <QList>
#include <QString>
#include <memory>

// One enumerated port: its name (COM3) and the description of its device.
struct COMPPORT_NMAE {
    QString PortName;
    QString DeviceDesc;
};

// The port enumerator: one entry per present serial device of the COM map,
// sorted by port name. The enumerator owns its entries.
class TEnumCom {
  public:
    TEnumCom() = default;
    ~TEnumCom() { ClearPorts(); }
    TEnumCom(const TEnumCom&) = delete;
    TEnumCom& operator=(const TEnumCom&) = delete;

    // Appends one entry per present port, sorts, returns the number added.
    int EnumPorts();
    void AddPort(const QString& name, const QString& description);
    void SortPorts();
    void ClearPorts() { PortList.clear(); }

    // Three-way compare of the sort keys: the text before the first "(",
    // four-character keys get a "0" before their 4th character (COM3 sorts
    // as COM03), compared ordinally ignoring the case of A-Z.
    static int ComparePortNames(const COMPPORT_NMAE& a, const COMPPORT_NMAE& b);

    QList<std::shared_ptr<COMPPORT_NMAE>> PortList;
};

// The port names of the machine's serial device map, appended to list (not
// cleared first); texts without "COM" are skipped.
void GetSerialCommList(QStringList& list);
