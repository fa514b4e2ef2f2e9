#pragma once

#include <QDialog>

class DeviceMonitor;
class QLabel;
class QPushButton;
class QTableWidget;

// The port information window, the tool's own answer to the Device Manager:
// one row per entry of the COM map with everything the system knows about
// the device, so a user can tell which COM number is the R/W's adapter.
class TPortInfoDlg : public QDialog {
    Q_OBJECT
  public:
    enum Column {
        kColPort,
        kColDevice,
        kColDescription,
        kColManufacturer,
        kColSerialNumber,
        kColVendorId,
        kColProductId,
        kColById,
        kColumnCount
    };

    explicit TPortInfoDlg(QWidget* owner = nullptr);

    // The owner's one port information window: created on first use, filled
    // anew, shown (not modal) and brought to the front.
    static TPortInfoDlg* ShowFor(QWidget* owner);

    // Rebuilds the table from the COM map.
    void RefreshPortInfo();

    DeviceMonitor* Monitor() const { return monitor_; }

    QLabel* STMapRule;
    QTableWidget* PortTable;
    QPushButton* BTRefresh;
    QPushButton* CloseBtn;

  public slots:
    // A serial device came or went.
    void DeviceChanged();

  private:
    DeviceMonitor* monitor_;
};
