#pragma once

#include <QObject>

struct udev;
struct udev_monitor;
class QSocketNotifier;

// Watches the tty subsystem through a libudev monitor, fed into the Qt event
// loop; emits devicesChanged when a serial adapter is plugged in or removed.
// Without udev (a container without /run/udev) it stays silent.
class DeviceMonitor : public QObject {
    Q_OBJECT
  public:
    explicit DeviceMonitor(QObject* parent = nullptr);
    ~DeviceMonitor() override;

    bool active() const { return monitor_ != nullptr; }

  signals:
    void devicesChanged();

  private:
    void onReadable();

    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
};
