#include "app/FirmwareReadCommand.h"

#include <QFile>

#include "controller/TFlashWrRXCont.h"
#include "image/ImageFileCheck.h"
#include "image/ImageFileSave.h"
#include "image/ImageWriter.h"
#include "update/ReadRun.h"
#include "update/UpdateView.h"

namespace {

constexpr int kAddressDigits = 8;
constexpr int kAddressBase = 16;

QString AddressText(uint32_t address) {
    return QStringLiteral("0x") +
           QString::number(address, kAddressBase).toUpper().rightJustified(kAddressDigits, u'0');
}

// Why a read that saved nothing ended, for the message box.
QString FailureText(const ReadRun& run) {
    if (run.interrupted()) return QStringLiteral("読み出しを中断しました。");
    if (!run.lineError().isEmpty())
        return QStringLiteral("通信が切断されました（%1）。").arg(run.lineError());
    if (!run.programModeSent()) return QStringLiteral("COMポートを開けませんでした。");
    if (run.programModeRefused())
        return QStringLiteral("R/Wがプログラムモードへの移行を拒否しました（アクセスコード）。");
    if (!run.connected()) return QStringLiteral("ブートプログラムに接続できませんでした。");
    if (!run.idChecked()) return QStringLiteral("ID照合に失敗しました。");
    QString text = QStringLiteral("メモリリードに失敗しました（%1：%2）。")
                       .arg(AddressText(run.failedAddress()), run.failReason().WithCommand());
    // The first request refused: the area asked for is most likely not the
    // R/W's (another CPU or ROM size set than it has).
    if (run.failedAddress() == run.startAddress())
        text += QStringLiteral("\n環境設定のCPUとROMサイズがR/Wと合っているか確認してください。");
    return text;
}

}  // namespace

FirmwareReadCommand::FirmwareReadCommand(TFlashWrRXCont& cont, Log& log,
                                         const MainSettings& settings, UpdateView& view)
    : cont_(cont), log_(log), settings_(settings), view_(view) {}

FirmwareReadCommand::Outcome FirmwareReadCommand::Run(const QString& path) {
    Outcome outcome;
    const auto format = ImageFormatOf(path);
    if (!format) {
        outcome.message =
            QStringLiteral("保存するファイルの拡張子は .mot か .hex にしてください。\n%1")
                .arg(path);
        return outcome;
    }
    // The header names the R/W as the search found it, before the read.
    const QByteArray header =
        FirmwareFileHeader(cont_.rw.ModelNameText(), cont_.rw.RomVersionText());
    ReadRun run(cont_, log_, cont_.Option, settings_, view_);
    view_.SetMainWindowEnabled(false);
    const bool ok = run.Run();
    view_.SetMainWindowEnabled(true);

    const QString afterwards =
        run.firmwareAnswered() || !run.programModeSent()
            ? QString()
            : QStringLiteral(
                  "\nR/Wのファームウェアが応答しません。R/Wの電源を入れ直してください。");
    if (!run.readWhole()) {
        outcome.message =
            FailureText(run) +
            QStringLiteral("\nファイルは作成していません。R/Wは書き換えていません。") + afterwards;
        return outcome;
    }
    // Every byte of the user area is certain: the file is written, also when
    // the R/W's firmware did not answer after it.
    QString saveError;
    const QByteArray bytes = WriteFirmwareFile(*format, run.data(), run.startAddress(), header);
    if (!SaveImageFile(QFile::encodeName(path), bytes, &saveError)) {
        log_.AddLog(QStringLiteral("ファイル保存 : NG"), 1);
        outcome.message =
            QStringLiteral("ファイルを保存できませんでした。\n%1").arg(saveError) + afterwards;
        return outcome;
    }
    log_.AddLog(QStringLiteral("ファイル保存 : OK  ") + path, 1);
    outcome.ok = ok;
    outcome.message = QStringLiteral("ファームウェアを保存しました。\n%1").arg(path) + afterwards;
    return outcome;
}
