/*
 * Defines the logging categories; their QtWarningMsg threshold holds back debug and info messages
 * until a filter rule enables them.
 */
#include "core/Diagnostics.h"

Q_LOGGING_CATEGORY(lcSerial, "nvq.serial", QtWarningMsg)
Q_LOGGING_CATEGORY(lcRwProto, "nvq.rwproto", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBootProto, "nvq.bootproto", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUpdate, "nvq.update", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDetect, "nvq.detect", QtWarningMsg)
Q_LOGGING_CATEGORY(lcCli, "nvq.cli", QtWarningMsg)
