#include <libudev.h>

#include <QSocketNotifier>
#include <cstring>

#include "platform/DeviceMonitor.h"

struct DeviceMonitor::Watch {
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    std::unique_ptr<QSocketNotifier> notifier;

    ~Watch() {
        notifier.reset();
        if (monitor != nullptr) udev_monitor_unref(monitor);
        if (context != nullptr) udev_unref(context);
    }

    // True for a device that came or went; other actions change no list.
    bool ReceiveChange() const {
        udev_device* device = udev_monitor_receive_device(monitor);
        if (device == nullptr) return false;
        const char* action = udev_device_get_action(device);
        const bool relevant = action != nullptr && (std::strcmp(action, "add") == 0 ||
                                                    std::strcmp(action, "remove") == 0);
        udev_device_unref(device);
        return relevant;
    }
};

DeviceMonitor::DeviceMonitor(QObject* parent) : QObject(parent) {
    auto watch = std::make_unique<Watch>();
    watch->context = udev_new();
    if (watch->context == nullptr) return;
    watch->monitor = udev_monitor_new_from_netlink(watch->context, "udev");
    if (watch->monitor == nullptr) return;
    if (udev_monitor_filter_add_match_subsystem_devtype(watch->monitor, "tty", nullptr) < 0 ||
        udev_monitor_enable_receiving(watch->monitor) < 0)
        return;
    watch->notifier = std::make_unique<QSocketNotifier>(udev_monitor_get_fd(watch->monitor),
                                                        QSocketNotifier::Read);
    connect(watch->notifier.get(), &QSocketNotifier::activated, this, [this] {
        if (watch_->ReceiveChange()) emit devicesChanged();
    });
    watch_ = std::move(watch);
}

DeviceMonitor::~DeviceMonitor() = default;
