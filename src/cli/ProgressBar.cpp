#include "cli/ProgressBar.h"

#include <unistd.h>

namespace {
constexpr int kBarWidth = 30;
}  // namespace

ProgressBar::ProgressBar(std::FILE* out) : out_(out), enabled_(isatty(fileno(out)) != 0) {}

int ProgressBar::SecondsLeft(qint64 elapsedMs, int percent) {
    if (percent <= 0 || percent >= 100 || elapsedMs <= 0) return percent >= 100 ? 0 : -1;
    const qint64 totalMs = elapsedMs * 100 / percent;
    return static_cast<int>((totalMs - elapsedMs + 999) / 1000);
}

void ProgressBar::SetStep(const QString& step) {
    if (step == step_) return;
    step_ = step;
    percent_ = 0;
    stepClock_.start();
    Draw();
}

void ProgressBar::SetPercent(int percent) {
    if (percent == percent_) return;
    if (percent_ == 0 && percent > 0 && !stepClock_.isValid()) stepClock_.start();
    percent_ = percent;
    Draw();
}

void ProgressBar::Clear() {
    if (!enabled_ || !drawn_) return;
    std::fputs("\r\033[K", out_);
    std::fflush(out_);
    drawn_ = false;
}

void ProgressBar::Draw() {
    if (!enabled_ || step_.isEmpty()) return;
    const int filled = percent_ * kBarWidth / 100;
    QString bar = QString(filled, QLatin1Char('#')) + QString(kBarWidth - filled, QLatin1Char('-'));
    QString line = QStringLiteral("\r\033[K%1 [%2] %3%").arg(step_, bar).arg(percent_, 3);
    const int left = SecondsLeft(stepClock_.isValid() ? stepClock_.elapsed() : 0, percent_);
    if (left >= 0 && percent_ > 0 && percent_ < 100)
        line += QStringLiteral("  %1 s left").arg(left);
    const QByteArray utf8 = line.toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), out_);
    std::fflush(out_);
    drawn_ = true;
}
