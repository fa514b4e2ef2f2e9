#include <windows.h>

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QTimer>

#include "platform/DeviceMonitor.h"

namespace {
// WM_DEVICECHANGE's event code for "a device was added to or removed from
// the system", the one the port dialog refreshes its list on.
constexpr WPARAM kDevNodesChanged = 0x0007;  // DBT_DEVNODES_CHANGED
}  // namespace

// Windows sends WM_DEVICECHANGE to every top-level window; the filter sees
// it at each of the program's windows, so one change may come several
// times: the monitor tells once per round of the event loop.
struct DeviceMonitor::Watch : QAbstractNativeEventFilter {
    explicit Watch(DeviceMonitor& monitor) : monitor_(monitor) {
        coalesce_.setSingleShot(true);
        coalesce_.setInterval(0);
        QObject::connect(&coalesce_, &QTimer::timeout, &monitor_, &DeviceMonitor::devicesChanged);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~Watch() override {
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "windows_generic_MSG") return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_DEVICECHANGE && msg->wParam == kDevNodesChanged) coalesce_.start();
        return false;
    }

    DeviceMonitor& monitor_;
    QTimer coalesce_;
};

DeviceMonitor::DeviceMonitor(QObject* parent) : QObject(parent) {
    if (QCoreApplication::instance() != nullptr) watch_ = std::make_unique<Watch>(*this);
}

DeviceMonitor::~DeviceMonitor() = default;
