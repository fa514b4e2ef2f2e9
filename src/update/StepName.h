#pragma once

#include <QString>

#include "core/RunStage.h"

// A stage as the run's own lines name it: the title of a flash step
// ("ライト", "ベリファイ"), the connection ("書込設定"), or the name of the
// routine ("SetProgMode", "Boot Exit", "ROM Version"). Only ever shown: in
// the log's interruption line, the JSON's "step" and the summary line.
QString StepName(RunStage stage);
