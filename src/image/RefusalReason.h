#pragma once

#include <QString>

#include "core/CpuInfo.h"
#include "image/ImageFileError.h"
#include "image/ImageFormat.h"
#include "image/LoadReport.h"
#include "image/ParseOutcome.h"

// Why a firmware file is refused, in the two languages of the tool: English
// for the headless front end, Japanese for the window's log. Both are made
// from the same typed outcome; neither names the file or the line (the
// report adds them).
struct RefusalReason {
    ImageRefusal refusal = ImageRefusal::None;
    QString english;
    QString japanese;
};

// The first fault of a record pass that failed.
RefusalReason RecordRefusal(const ParseOutcome& outcome, ImageFormat format, const CpuInfo& cpu);
// A file that cannot be read or is no regular file.
RefusalReason FileRefusal(const ImageFileError& error);
RefusalReason ExtensionRefusal();
RefusalReason NoDataRefusal(const CpuInfo& cpu);
