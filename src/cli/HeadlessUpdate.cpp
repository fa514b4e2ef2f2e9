#include "cli/HeadlessUpdate.h"

#include "cli/ProgressBar.h"
#include "cli/TerminalMemo.h"
#include "cli/TerminalView.h"
#include "controller/TFlashWrRXCont.h"
#include "core/AccessCodes.h"
#include "detect/RWDetection.h"
#include "image/ImageFileError.h"
#include "resources/Resources.h"
#include "update/UpdateRun.h"

namespace {

void ApplyDisplayFlags(const CliOptions& options, Log& log) {
    log.flags().fDispDebugInfo = options.debug ? 1 : 0;
    log.flags().fDispTxInfo = options.tx ? 1 : 0;
    log.flags().fDispRecInfo = options.rx ? 1 : 0;
}

}  // namespace

int RunHeadlessUpdate(const CliOptions& options, std::FILE* out, std::FILE* err) {
    ProgressBar progress(err);
    TerminalMemo memo(out);
    memo.setBeforeLine([](void* bar) { static_cast<ProgressBar*>(bar)->Clear(); }, &progress);

    OPTION_DATA windowOption;
    windowOption.fCPUType = options.cpuType;
    MainSettings settings;
    Log windowLog(&memo);
    ApplyDisplayFlags(options, windowLog);

    TFlashWrRXCont cont(nullptr, &memo, windowOption, AccessCodes::FromEnvironment());
    ApplyDisplayFlags(options, cont.log);
    TerminalView view(options, cont, progress, err);
    cont.SetMessageBox([&view](const QString& text) { view.ShowMessage(text); });
    cont.image.LoadEmbedded(LoadResource(kHexData1));

    if (!options.image.isEmpty()) {
        try {
            if (cont.files.LoadImageFile(options.image)) {
                windowLog.AddLog(QString::fromUtf8(RomImageFiles::kReadOkLine), 1);
            } else {
                windowLog.AddLog(QString::fromUtf8(RomImageFiles::kReadNgLine), 1);
                // Never fall back to another firmware than the one asked for.
                return 1;
            }
        } catch (const ImageFileError& error) {
            view.ShowMessage(QString::fromUtf8(error.what()));
            return 1;
        }
    }

    RWDetection detection(cont, windowOption, view);
    const int found = detection.SelectPortAtStartup(windowOption.BpsMode);
    detection.FinishRWDetection(found);

    UpdateRun run(cont, windowLog, windowOption, settings, view);
    if (cont.RWReady != 1) {
        run.TB_WriteClick();  // shows why the update is refused
        return 1;
    }
    return run.RunUpdate() ? 0 : 1;
}
