#include "app/CommandMenu.h"

#include <QAction>
#include <QMenu>
#include <QString>
#include <type_traits>

#include "bootproto/BootCommandMenu.h"

namespace {

enum class Entry { Item, Submenu, EndSubmenu, Separator };

struct CommandMenuEntry {
    Entry kind;
    const char* name;
    const char* caption;
    CommandMenuItem run = nullptr;
};

// The handler of an item, by its member function, with its result.
template <auto Handler>
int RunItem(BootCommandMenu& menu) {
    if constexpr (std::is_void_v<std::invoke_result_t<decltype(Handler), BootCommandMenu&>>) {
        (menu.*Handler)();
        return kCommandNoResult;
    } else {
        return (menu.*Handler)();
    }
}
#define NVQ_ITEM(handler) &RunItem<&BootCommandMenu::handler>

// clang-format off
constexpr CommandMenuEntry kCommandMenu[] = {
    {Entry::Item, "MnBitRate", "ビットレート合わせ込み", NVQ_ITEM(MnBitRateClick)},
    {Entry::Submenu, "N4", "問い合わせコマンド"},
        {Entry::Item, "MnSupportDevice", "サポートデバイス", NVQ_ITEM(MnSupportDeviceClick)},
        {Entry::Item, "MnDeviceSelect", "デバイス選択", NVQ_ITEM(MnDeviceSelectClick)},
        {Entry::Item, "MnClockInfo", "クロックモード問い合わせ", NVQ_ITEM(MnClockInfoClick)},
        {Entry::Item, "MnSelectClockMode", "クロックモード選択", NVQ_ITEM(MnSelectClockModeClick)},
        {Entry::Item, "MnTeibaiInfo", "逓倍比問い合わせ", NVQ_ITEM(MnTeibaiInfoClick)},
        {Entry::Item, "MnGetClockInfo", "動作周波数問い合わせ", NVQ_ITEM(MnGetClockInfoClick)},
        {Entry::Item, "MnBootAreaInfo", "ブートモード領域情報問い合わせ", NVQ_ITEM(MnBootAreaInfoClick)},
        {Entry::Item, "MnUserAreaInfo", "ユーザ領域情報問い合わせ", NVQ_ITEM(MnUserAreaInfoClick)},
        {Entry::Item, "MnEraseBlockInfo", "消去ブロック情報問い合わせ", NVQ_ITEM(MnEraseBlockInfoClick)},
        {Entry::Item, "MnWriteSizeinfo", "書き込みサイズ問い合わせ", NVQ_ITEM(MnWriteSizeinfoClick)},
        {Entry::Item, "MnDataAreaChk", "データ領域有無問い合わせ", NVQ_ITEM(MnDataAreaChkClick)},
        {Entry::Item, "MnDataAreaInfo", "データ領域情報問い合わせ", NVQ_ITEM(MnDataAreaInfoClick)},
        {Entry::Item, "MnSelectBitRate", "新ビットレート選択", NVQ_ITEM(MnSelectBitRateClick)},
        {Entry::Item, "MnEraseStatusSet", "書き込み消去ステータス遷移", NVQ_ITEM(MnEraseStatusSetClick)},
        {Entry::Item, "MnBootProgInfo", "ブートプログラムステータス問い合わせ", NVQ_ITEM(MnBootProgInfoClick)},
    {Entry::EndSubmenu, nullptr, nullptr},
    {Entry::Item, "MnRX210_IDCheck", "ID コードチェック", NVQ_ITEM(MnRX210_IDCheckClick)},
    {Entry::Submenu, "N18", "プログラム / イレーズホストコマンド"},
        {Entry::Item, "MnSelUserBootArea", "ユーザブート領域書き込み選択", NVQ_ITEM(MnSelUserBootAreaClick)},
        {Entry::Item, "MnSelUSerArea", "ユーザ領域書き込み選択", NVQ_ITEM(MnSelUSerAreaClick)},
        {Entry::Item, "MnWrite256Bytes", "256バイト書き込み", NVQ_ITEM(MnWrite256BytesClick)},
        {Entry::Item, "MnSelErase", "消去選択", NVQ_ITEM(MnSelEraseClick)},
        {Entry::Item, "MnBlockErase", "ブロック消去", NVQ_ITEM(MnBlockEraseClick)},
        {Entry::Item, "MnMemRead", "メモリリード", NVQ_ITEM(MnMemReadClick)},
        {Entry::Item, "MnUserBootSumCheck", "ユーザブート領域サムチェック", NVQ_ITEM(MnUserBootSumCheckClick)},
        {Entry::Item, "MnUserAreaSumCheck", "ユーザ領域サムチェック", NVQ_ITEM(MnUserAreaSumCheckClick)},
        {Entry::Item, "MnDataSumCheck", "データ領域チェックサム", NVQ_ITEM(MnDataSumCheckClick)},
        {Entry::Item, "MnUserBootBlankCheck", "ユーザブート領域ブランクチェック", NVQ_ITEM(MnUserBootBlankCheckClick)},
        {Entry::Item, "MnUserAreaBlankCheck", "ユーザ領域ブランクチェック", NVQ_ITEM(MnUserAreaBlankCheckClick)},
        {Entry::Item, "MnReadLockBitStatus", "リードロックビットステータス", NVQ_ITEM(MnReadLockBitStatusClick)},
        {Entry::Item, "MnProgLockBit", "ロックビットプログラム", NVQ_ITEM(MnProgLockBitClick)},
        {Entry::Item, "MnEnLockBit", "ロックビット有効", NVQ_ITEM(MnEnLockBitClick)},
        {Entry::Item, "MnDisaLockBit", "ロックビット無効", NVQ_ITEM(MnDisaLockBitClick)},
    {Entry::EndSubmenu, nullptr, nullptr},
    {Entry::Separator, nullptr, nullptr},
    {Entry::Item, "MnReadSts", "ステータスリード", NVQ_ITEM(MnReadStsClick)},
    {Entry::Item, "MnVer1", "バージョン情報", NVQ_ITEM(MnVer1Click)},
    {Entry::Separator, nullptr, nullptr},
    {Entry::Item, "MnErase", "全イレーズ", NVQ_ITEM(MnEraseClick)},
    {Entry::Item, "MnClrSts", "ステータスクリア", NVQ_ITEM(MnClrStsClick)},
    {Entry::Item, "MnIDCheck", "ＩＤチェック", NVQ_ITEM(MnRX210_IDCheckClick)},
    {Entry::Separator, nullptr, nullptr},
    {Entry::Item, "MnSetProgMode", "プログラムモードへ移行", NVQ_ITEM(MnSetProgModeClick)},
    {Entry::Item, "MnSetReStart", "リスタート", NVQ_ITEM(MnSetReStartClick)},
    {Entry::Separator, nullptr, nullptr},
    {Entry::Item, "MnCRC1", "CRC計算", NVQ_ITEM(MnCRC1Click)},
    {Entry::Item, "MnCmdCheck", "コマンドチェック", NVQ_ITEM(MnCmdCheckClick)},
};
// clang-format on

#undef NVQ_ITEM

}  // namespace

void BuildCommandMenu(
    QMenu* MnCmd, const std::function<void(CommandMenuItem item, const QString& caption)>& run) {
    QMenu* target = MnCmd;
    for (const CommandMenuEntry& entry : kCommandMenu) {
        switch (entry.kind) {
            case Entry::Item: {
                QAction* item = target->addAction(QString::fromUtf8(entry.caption));
                item->setObjectName(QString::fromLatin1(entry.name));
                const CommandMenuItem handler = entry.run;
                const QString caption = item->text();
                QObject::connect(item, &QAction::triggered, item,
                                 [run, handler, caption] { run(handler, caption); });
                break;
            }
            case Entry::Submenu:
                target = MnCmd->addMenu(QString::fromUtf8(entry.caption));
                target->setObjectName(QString::fromLatin1(entry.name));
                target->menuAction()->setObjectName(QString::fromLatin1(entry.name));
                break;
            case Entry::EndSubmenu:
                target = MnCmd;
                break;
            case Entry::Separator:
                MnCmd->addSeparator();
                break;
        }
    }
}
