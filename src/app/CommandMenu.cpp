#include "app/CommandMenu.h"

#include <QAction>
#include <QMenu>
#include <QString>

namespace {

enum class Entry { Item, Submenu, EndSubmenu, Separator };

struct CommandMenuEntry {
    Entry kind;
    const char* name;
    const char* caption;
};

// clang-format off
constexpr CommandMenuEntry kCommandMenu[] = {
    {Entry::Item, "MnBitRate", "ビットレート合わせ込み"},
    {Entry::Submenu, "N4", "問い合わせコマンド"},
        {Entry::Item, "MnSupportDevice", "サポートデバイス"},
        {Entry::Item, "MnDeviceSelect", "デバイス選択"},
        {Entry::Item, "MnClockInfo", "クロックモード問い合わせ"},
        {Entry::Item, "MnSelectClockMode", "クロックモード選択"},
        {Entry::Item, "MnTeibaiInfo", "逓倍比問い合わせ"},
        {Entry::Item, "MnGetClockInfo", "動作周波数問い合わせ"},
        {Entry::Item, "MnBootAreaInfo", "ブートモード領域情報問い合わせ"},
        {Entry::Item, "MnUserAreaInfo", "ユーザ領域情報問い合わせ"},
        {Entry::Item, "MnEraseBlockInfo", "消去ブロック情報問い合わせ"},
        {Entry::Item, "MnWriteSizeinfo", "書き込みサイズ問い合わせ"},
        {Entry::Item, "MnDataAreaChk", "データ領域有無問い合わせ"},
        {Entry::Item, "MnDataAreaInfo", "データ領域情報問い合わせ"},
        {Entry::Item, "MnSelectBitRate", "新ビットレート選択"},
        {Entry::Item, "MnEraseStatusSet", "書き込み消去ステータス遷移"},
        {Entry::Item, "MnBootProgInfo", "ブートプログラムステータス問い合わせ"},
    {Entry::EndSubmenu, nullptr, nullptr},
    {Entry::Item, "MnRX210_IDCheck", "ID コードチェック"},
    {Entry::Submenu, "N18", "プログラム / イレーズホストコマンド"},
        {Entry::Item, "MnSelUserBootArea", "ユーザブート領域書き込み選択"},
        {Entry::Item, "MnSelUSerArea", "ユーザ領域書き込み選択"},
        {Entry::Item, "MnWrite256Bytes", "256バイト書き込み"},
        {Entry::Item, "MnSelErase", "消去選択"},
        {Entry::Item, "MnBlockErase", "ブロック消去"},
        {Entry::Item, "MnMemRead", "メモリリード"},
        {Entry::Item, "MnUserBootSumCheck", "ユーザブート領域サムチェック"},
        {Entry::Item, "MnUserAreaSumCheck", "ユーザ領域サムチェック"},
        {Entry::Item, "MnDataSumCheck", "データ領域チェックサム"},
        {Entry::Item, "MnUserBootBlankCheck", "ユーザブート領域ブランクチェック"},
        {Entry::Item, "MnUserAreaBlankCheck", "ユーザ領域ブランクチェック"},
        {Entry::Item, "MnReadLockBitStatus", "リードロックビットステータス"},
        {Entry::Item, "MnProgLockBit", "ロックビットプログラム"},
        {Entry::Item, "MnEnLockBit", "ロックビット有効"},
        {Entry::Item, "MnDisaLockBit", "ロックビット無効"},
    {Entry::EndSubmenu, nullptr, nullptr},
    {Entry::Separator, nullptr, nullptr},
    {Entry::Item, "MnReadSts", "ステータスリード"},
    {Entry::Item, "MnVer1", "バージョン情報"},
    {Entry::Separator, nullptr, nullptr},
    {Entry::Item, "MnErase", "全イレーズ"},
    {Entry::Item, "MnClrSts", "ステータスクリア"},
    {Entry::Item, "MnIDCheck", "ＩＤチェック"},
    {Entry::Separator, nullptr, nullptr},
    {Entry::Item, "MnSetProgMode", "プログラムモードへ移行"},
    {Entry::Item, "MnSetReStart", "リスタート"},
    {Entry::Separator, nullptr, nullptr},
    {Entry::Item, "MnCRC1", "CRC計算"},
    {Entry::Item, "MnCmdCheck", "コマンドチェック"},
};
// clang-format on

}  // namespace

void BuildCommandMenu(QMenu* MnCmd) {
    QMenu* target = MnCmd;
    for (const CommandMenuEntry& entry : kCommandMenu) {
        switch (entry.kind) {
            case Entry::Item: {
                QAction* item = target->addAction(QString::fromUtf8(entry.caption));
                item->setObjectName(QString::fromLatin1(entry.name));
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
