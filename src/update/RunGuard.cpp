/*
 * Runs a step function and turns its outcome into a RunEnd, writing a log line when an exception
 * cut it short. On either caught exception ok stays false, because the assignment from steps()
 * never completes.
 */
#include "update/RunGuard.h"

#include <exception>

#include "core/PrintableText.h"
#include "serial/SerialLink.h"

QString InterruptionLine(bool programModeSent, const QString& step) {
    return programModeSent ? QStringLiteral(
                                 "Interrupted during %1: the exchange under way was "
                                 "finished, nothing more was sent to the R/W")
                                 .arg(step)
                           : QStringLiteral(
                                 "Interrupted before the program-mode command: the "
                                 "R/W was not changed");
}

RunEnd RunGuarded(Log& log, const std::function<bool()>& steps,
                  const std::function<bool()>& programModeSent,
                  const std::function<QString()>& step) {
    RunEnd end;
    try {
        end.ok = steps();
    } catch (const LineStopped&) {
        // With this handler first, a requested stop is told as an interruption and lineError stays
        // empty.
        end.interrupted = true;
        log.AddLog(InterruptionLine(programModeSent(), step()), 1);
    } catch (const std::exception& error) {
        // The line went away (hung up, unplugged): where it happened.
        end.lineError = PrintableText(QString::fromLocal8Bit(error.what()));
        log.AddLog(step() + QStringLiteral(": ") + end.lineError, 1);
    }
    // An exception not derived from std::exception is not turned into a RunEnd; it passes on to
    // the caller.
    return end;
}
