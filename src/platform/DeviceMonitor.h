#pragma once

#include <QObject>
#include <memory>

// Emits devicesChanged when a serial adapter is plugged in or removed. On
// Linux it watches the tty subsystem through a libudev monitor fed into the
// Qt event loop (DeviceMonitorUdev.cpp); without udev (a container without
// /run/udev) it stays silent. On Windows it reads the system's device-change
// messages (DeviceMonitorWin.cpp).
class DeviceMonitor : public QObject {
    Q_OBJECT
  public:
    explicit DeviceMonitor(QObject* parent = nullptr);
    ~DeviceMonitor() override;

    bool active() const { return watch_ != nullptr; }

  signals:
    void devicesChanged();

  private:
    struct Watch;  // the platform's watch, present while it works
    std::unique_ptr<Watch> watch_;
};
