#include "cli/ProgressBar.h"

#include <QByteArray>

#include "platform/Terminal.h"

namespace {
constexpr int kBarWidth = 30;
constexpr int kLineStep = 10;  // percent between two progress lines
}  // namespace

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
    const int filled = percent_ * kBarWidth / 100;
    QString bar = QString(filled, QLatin1Char('#')) + QString(kBarWidth - filled, QLatin1Char('-'));
    QString line = QStringLiteral("\r\033[K%1 [%2] %3%").arg(step_, bar).arg(percent_, 3);
    const int left = SecondsLeft(StepElapsedMs(), percent_);
    if (left >= 0 && percent_ > 0 && percent_ < 100)
        line += QStringLiteral("  %1 s left").arg(left);
    const QByteArray utf8 = line.toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), out_);
    std::fflush(out_);
    drawn_ = true;
}
