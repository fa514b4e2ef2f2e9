#include "serial/PortTuning.h"

QString PortTuning::Describe() const {
    QString text;
    switch (lowLatency) {
        case LowLatency::On:
            text = QStringLiteral("low-latency mode on");
            break;
        case LowLatency::NotOffered:
            text = QStringLiteral("no low-latency mode (%1)").arg(lowLatencyWhy);
            break;
        case LowLatency::Refused:
            text = QStringLiteral(
                       "low-latency mode refused (%1): answers may wait for the "
                       "adapter's latency timer")
                       .arg(lowLatencyWhy);
            break;
    }
    text +=
        flowControlOff
            ? QStringLiteral(", flow control off (XON/XOFF, RTS/CTS)")
            : QStringLiteral(", flow control could not be switched off (%1)").arg(flowControlWhy);
    return text;
}
