#include "serial/ComErrors.h"

namespace {
struct ErrorName {
    ComError error;
    const char* name;
};
constexpr ErrorName kNames[] = {
    {kComErrFrame, "Frame"},   {kComErrParity, "Parity"}, {kComErrOverrun, "Overrun"},
    {kComErrBreak, "Break"},   {kComErrIO, "IO"},         {kComErrMode, "Mode"},
    {kComErrRxOver, "RxOver"}, {kComErrTxFull, "TxFull"},
};
}  // namespace

QString ComErrorsText(ComErrors errors) {
    if (errors == 0) return QStringLiteral("<Ok>");
    QString text = QStringLiteral("<ComError:");
    bool first = true;
    for (const auto& entry : kNames) {
        if ((errors & entry.error) == 0) continue;
        if (!first) text += QLatin1Char(',');
        text += QLatin1String(entry.name);
        first = false;
    }
    return text + QLatin1Char('>');
}
