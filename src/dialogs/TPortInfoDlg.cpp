#include "dialogs/TPortInfoDlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dialogs/FormLook.h"
#include "platform/ComMap.h"
#include "platform/DeviceMonitor.h"
#include "serial/PortNames.h"

namespace {

constexpr int kInitialWidth = 760;
constexpr int kInitialHeight = 260;
constexpr int kUsbIdDigits = 4;

// USB ids as lsusb prints them; empty when the device is not on USB.
QString UsbId(int id) {
    return id < 0 ? QString() : QStringLiteral("%1").arg(id, kUsbIdDigits, 16, QLatin1Char('0'));
}

}  // namespace

TPortInfoDlg::TPortInfoDlg(QWidget* owner) : QDialog(owner), monitor_(new DeviceMonitor(this)) {
    setObjectName(QStringLiteral("PortInfoDlg"));
    setWindowTitle(QStringLiteral("ポートの確認"));
    setFont(ProportionalGothic(kFormFontPx));
    resize(kInitialWidth, kInitialHeight);

    STMapRule =
        new QLabel(QStringLiteral("COM番号の割り当て: ttyS n → COM(n+1)、ttyUSB n → COM(n+33)、"
                                  "ttyACM n → COM(n+65)、その他 → COM97 以降"),
                   this);
    STMapRule->setObjectName(QStringLiteral("STMapRule"));
    STMapRule->setWordWrap(true);

    PortTable = new QTableWidget(0, kColumnCount, this);
    PortTable->setObjectName(QStringLiteral("PortTable"));
    PortTable->setHorizontalHeaderLabels({QStringLiteral("ポート"), QStringLiteral("デバイス"),
                                          QStringLiteral("説明"), QStringLiteral("製造元"),
                                          QStringLiteral("シリアル番号"), QStringLiteral("VID"),
                                          QStringLiteral("PID"), QStringLiteral("by-id リンク")});
    PortTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PortTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    PortTable->verticalHeader()->hide();
    PortTable->horizontalHeader()->setStretchLastSection(true);

    BTRefresh = new QPushButton(QStringLiteral("更新"), this);
    BTRefresh->setObjectName(QStringLiteral("BTRefresh"));
    connect(BTRefresh, &QPushButton::clicked, this, &TPortInfoDlg::RefreshPortInfo);

    CloseBtn = new QPushButton(QStringLiteral("閉じる"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->setDefault(true);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BTRefresh);
    buttons->addWidget(CloseBtn);
    auto* column = new QVBoxLayout(this);
    column->addWidget(STMapRule);
    column->addWidget(PortTable);
    column->addLayout(buttons);

    connect(monitor_, &DeviceMonitor::devicesChanged, this, &TPortInfoDlg::DeviceChanged);
    RefreshPortInfo();
}

TPortInfoDlg* TPortInfoDlg::ShowFor(QWidget* owner) {
    auto* window = owner->findChild<TPortInfoDlg*>(QString(), Qt::FindDirectChildrenOnly);
    if (window == nullptr) window = new TPortInfoDlg(owner);
    window->RefreshPortInfo();
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void TPortInfoDlg::RefreshPortInfo() {
    const ComMap map = ComMap::FromSystem();
    PortTable->setRowCount(0);
    for (const ComMapEntry& entry : map.entries()) {
        const int row = PortTable->rowCount();
        PortTable->insertRow(row);
        const QString cells[kColumnCount] = {
            ComPortName(entry.number), entry.devicePath,   entry.description,
            entry.manufacturer,        entry.serialNumber, UsbId(entry.vendorId),
            UsbId(entry.productId),    entry.byIdLink,
        };
        for (int column = 0; column < kColumnCount; ++column) {
            PortTable->setItem(row, column, new QTableWidgetItem(cells[column]));
        }
    }
    PortTable->resizeColumnsToContents();
}

void TPortInfoDlg::DeviceChanged() { RefreshPortInfo(); }
