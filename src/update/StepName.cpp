/*
 * Turns a RunStage into the text that titles and log lines show for it, through one switch without
 * shared state.
 */
#include "update/StepName.h"

QString StepName(RunStage stage) {
    switch (stage) {
        case RunStage::None:
            return QString();
        case RunStage::Search:
            return QStringLiteral("Search");
        case RunStage::PortOpen:
            return QStringLiteral("Port Open");
        case RunStage::ProgramMode:
            return QStringLiteral("SetProgMode");
        case RunStage::Connect:
            return QStringLiteral("書込設定");
        case RunStage::IdCheck:
            return QStringLiteral("ID照合");
        case RunStage::Erase:
            return QStringLiteral("イレース");
        case RunStage::Write:
            return QStringLiteral("ライト");
        case RunStage::Verify:
            return QStringLiteral("ベリファイ");
        case RunStage::BootExit:
            return QStringLiteral("Boot Exit");
        case RunStage::RomVersion:
            return QStringLiteral("ROM Version");
        case RunStage::Identify:
            return QStringLiteral("問い合わせ");
        case RunStage::Read:
            return QStringLiteral("メモリリード");
    }
    // Reached only by a value outside the cases above. With no default label, a compiler that
    // warns about unhandled enumerators can point out a stage added without a name.
    return QString();
}
