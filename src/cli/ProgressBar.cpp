#include "cli/ProgressBar.h"

#include <QByteArray>
#include <QList>
#include <algorithm>

#include "platform/Terminal.h"

namespace {
constexpr int kBarWidth = 30;
constexpr int kMinBarWidth = 5;  // narrower than this, the bar is left out
constexpr int kLineStep = 10;    // percent between two progress lines

// East Asian wide and full-width characters take two terminal columns.
bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6);
}

// The terminal's width, 0 when it is not known.
int TerminalColumns(std::FILE* out) {
    const std::optional<TerminalSize> size = TerminalSizeOf(out);
    if (size && size->columns > 0) return size->columns;
    return qEnvironmentVariableIntValue("COLUMNS");
}
}  // namespace

int ProgressBar::ColumnsOf(const QString& text) {
    int columns = 0;
    for (const char32_t c : text.toUcs4()) columns += IsWide(c) ? 2 : 1;
    return columns;
}

QString ProgressBar::BarText(const QString& step, int percent, int secondsLeft, int columns) {
    const QString percentText = QStringLiteral(" %1%").arg(percent, 3);
    const QString estimate = secondsLeft >= 0 && percent > 0 && percent < 100
                                 ? QStringLiteral("  %1 s left").arg(secondsLeft)
                                 : QString();
    const auto bar = [&](int width) {
        const int filled = percent * width / 100;
        return QStringLiteral(" [") + QString(filled, QLatin1Char('#')) +
               QString(width - filled, QLatin1Char('-')) + QLatin1Char(']');
    };
    // The last column stays free: a line that fills it leaves the cursor
    // waiting to wrap, and the next redraw starts a new row.
    const int room = columns > 0 ? columns - 1 : 1 << 20;
    for (const QString& tail : {estimate, QString()}) {
        const int fixed = ColumnsOf(step) + ColumnsOf(percentText) + ColumnsOf(tail);
        const int barWidth = std::min(kBarWidth, room - fixed - 3);
        if (barWidth >= kMinBarWidth) return step + bar(barWidth) + percentText + tail;
    }
    // No room for a bar: the step, cut to what is left, and the percent.
    QString cut;
    int used = ColumnsOf(percentText);
    for (const char32_t c : step.toUcs4()) {
        used += IsWide(c) ? 2 : 1;
        if (used > room) break;
        cut += QString::fromUcs4(&c, 1);
    }
    return ColumnsOf(percentText) <= room ? cut + percentText : QString();
}

ProgressBar::ProgressBar(std::FILE* out, Style style) : out_(out), style_(style) {}

ProgressBar::Style ProgressBar::StyleFor(std::FILE* out) {
    if (!IsTerminal(out)) return Style::Lines;
    return qgetenv("TERM") == "dumb" ? Style::Lines : Style::Bar;
}

int ProgressBar::SecondsLeft(qint64 elapsedMs, int percent) {
    if (percent <= 0 || percent >= 100 || elapsedMs <= 0) return percent >= 100 ? 0 : -1;
    const qint64 totalMs = elapsedMs * 100 / percent;
    return static_cast<int>((totalMs - elapsedMs + 999) / 1000);
}

QString ProgressBar::LineText(const QString& pass, int percent, int secondsLeft) {
    QString line = QStringLiteral("%1: %2 %").arg(pass).arg(percent);
    if (secondsLeft > 0) line += QStringLiteral(" (%1 s left)").arg(secondsLeft);
    return line;
}

void ProgressBar::SetStep(const QString& step, const QString& pass) {
    if (step == step_) return;
    step_ = step;
    pass_ = pass;
    percent_ = 0;
    linesPrinted_ = 0;
    stepClock_.start();
    if (style_ == Style::Bar) Draw();
}

void ProgressBar::SetPercent(int percent) {
    if (percent == percent_) return;
    percent_ = percent;
    if (style_ == Style::Bar) {
        Draw();
    } else if (style_ == Style::Lines) {
        PrintLine();
    }
}

qint64 ProgressBar::StepElapsedMs() const {
    return stepClock_.isValid() ? stepClock_.elapsed() : 0;
}

void ProgressBar::Clear() {
    if (style_ != Style::Bar || !drawn_) return;
    std::fputs("\r\033[K", out_);
    std::fflush(out_);
    drawn_ = false;
}

void ProgressBar::PrintLine() {
    if (pass_.isEmpty() || percent_ / kLineStep <= linesPrinted_) return;
    linesPrinted_ = percent_ / kLineStep;
    const QByteArray utf8 =
        LineText(pass_, linesPrinted_ * kLineStep, SecondsLeft(StepElapsedMs(), percent_)).toUtf8();
    std::fprintf(out_, "%s\n", utf8.constData());
    std::fflush(out_);
}

void ProgressBar::Draw() {
    if (step_.isEmpty()) return;
    const QString line =
        QStringLiteral("\r\033[K") +
        BarText(step_, percent_, SecondsLeft(StepElapsedMs(), percent_), TerminalColumns(out_));
    const QByteArray utf8 = line.toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), out_);
    std::fflush(out_);
    drawn_ = true;
}
