#include "cli/GangDisplay.h"

#include <QByteArray>
#include <QJsonObject>

#include "cli/GangReport.h"
#include "cli/GangWorker.h"
#include "cli/ProgressBar.h"
#include "core/PrintableText.h"
#include "platform/Terminal.h"

namespace {

constexpr int kGangBarWidth = 20;
constexpr int kGangLineStep = 10;  // percent between two progress lines
constexpr int kRedrawMs = 250;
constexpr int kDefaultRows = 24;
constexpr int kDefaultColumns = 80;
constexpr int kStageWidth = 12;

bool HasPass(RunStage stage) { return stage == RunStage::Erase || stage == RunStage::Write; }

void Write(std::FILE* stream, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stream);
}

}  // namespace

GangDisplay::GangDisplay(std::FILE* err, Style style) : err_(err), style_(style) {
    redrawTimer_.setInterval(kRedrawMs);
    connect(&redrawTimer_, &QTimer::timeout, this, &GangDisplay::Redraw);
}

GangDisplay::~GangDisplay() { Close(); }

GangDisplay::Style GangDisplay::StyleFor(std::FILE* err) {
    return ProgressBar::StyleFor(err) == ProgressBar::Style::Bar ? Style::Live : Style::Lines;
}

void GangDisplay::SetWorkers(const QList<GangWorker*>& workers) {
    workers_ = workers;
    tenthsPrinted_ = QList<int>(workers.size(), 0);
    stageShown_ = QList<RunStage>(workers.size(), RunStage::None);
    if (style_ == Style::Live) {
        Draw();
        redrawTimer_.start();
    }
}

void GangDisplay::Started(GangWorker* worker) {
    if (style_ == Style::Live) return Redraw();
    const ComMapEntry& port = worker->port().entry;
    Print(err_,
          {QStringLiteral("%1: started on %2")
               .arg(port.name(), port.devicePath.isEmpty() ? QStringLiteral("no device")
                                                           : PrintableText(port.devicePath))});
}

void GangDisplay::Progressed(GangWorker* worker) {
    // Live lines follow on the next tick of the redraw timer.
    if (style_ == Style::Live) return;
    const qsizetype index = workers_.indexOf(worker);
    if (index < 0) return;
    const QString com = worker->port().entry.name();
    int& tenths = tenthsPrinted_[index];
    QStringList lines;
    if (worker->stage() != stageShown_[index]) {
        stageShown_[index] = worker->stage();
        tenths = 0;
        lines << QStringLiteral("%1: %2").arg(com, ProgressRecord::TextOf(worker->stage()));
    }
    if (HasPass(worker->stage()) && worker->percent() / kGangLineStep > tenths) {
        tenths = worker->percent() / kGangLineStep;
        lines << com + QStringLiteral(": ") +
                     ProgressBar::LineText(
                         ProgressRecord::TextOf(worker->stage()), tenths * kGangLineStep,
                         ProgressBar::SecondsLeft(worker->stageElapsedMs(), worker->percent()));
    }
    if (!lines.isEmpty()) Print(err_, lines);
}

void GangDisplay::Finished(GangWorker* worker) {
    if (style_ == Style::Live) return Redraw();
    Print(err_, {worker->report().value(QStringLiteral("message")).toString()});
}

void GangDisplay::Print(std::FILE* stream, const QStringList& lines) {
    Erase();
    for (const QString& line : lines) Write(stream, line + QLatin1Char('\n'));
    std::fflush(stream);
    Draw();
}

void GangDisplay::Close() {
    redrawTimer_.stop();
    Erase();
    closed_ = true;
}

void GangDisplay::Erase() {
    if (style_ != Style::Live || drawnLines_ == 0) return;
    // Back to the first live line, and everything below it away.
    std::fprintf(err_, "\r\033[%dA\033[J", drawnLines_);
    std::fflush(err_);
    drawnLines_ = 0;
}

void GangDisplay::Redraw() {
    if (style_ != Style::Live || closed_) return;
    Erase();
    Draw();
}

void GangDisplay::Draw() {
    if (style_ != Style::Live || closed_ || workers_.isEmpty()) return;
    const std::optional<TerminalSize> size = TerminalSizeOf(err_);
    const int rows = size && size->rows > 0 ? size->rows : kDefaultRows;
    const int columns = size && size->columns > 0 ? size->columns : kDefaultColumns;
    // A line that wrapped would take two rows, and the next erase one too few.
    QString text;
    const QStringList lines = LiveLines(std::max(1, rows - 1));
    for (const QString& line : lines) text += line.left(columns - 1) + QLatin1Char('\n');
    Write(err_, text);
    std::fflush(err_);
    drawnLines_ = static_cast<int>(lines.size());
}

QStringList GangDisplay::LiveLines(int maxLines) const {
    int comWidth = 0;
    int pathWidth = 0;
    for (const GangWorker* worker : workers_) {
        comWidth = std::max(comWidth, static_cast<int>(worker->port().entry.name().size()));
        pathWidth = std::max(
            pathWidth, static_cast<int>(PrintableText(worker->port().entry.devicePath).size()));
    }
    QList<const GangWorker*> shown(workers_.begin(), workers_.end());
    if (shown.size() > maxLines) {
        // What runs first, then what waits, then what ended.
        const auto rank = [](const GangWorker* worker) {
            switch (worker->state()) {
                case GangWorker::State::Running:
                    return 0;
                case GangWorker::State::Waiting:
                    return 1;
                case GangWorker::State::Finished:
                    break;
            }
            return 2;
        };
        std::stable_sort(shown.begin(), shown.end(), [&](const GangWorker* a, const GangWorker* b) {
            return rank(a) < rank(b);
        });
    }
    QStringList lines;
    int running = 0;
    int waiting = 0;
    int finished = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const GangWorker* worker = shown[i];
        if (shown.size() <= maxLines || i < maxLines - 1) {
            lines << LiveLine(*worker, comWidth, pathWidth);
            continue;
        }
        switch (worker->state()) {
            case GangWorker::State::Running:
                ++running;
                break;
            case GangWorker::State::Waiting:
                ++waiting;
                break;
            case GangWorker::State::Finished:
                ++finished;
                break;
        }
    }
    if (running + waiting + finished > 0) {
        lines << QStringLiteral("... %1 more ports: %2 running, %3 waiting, %4 ended")
                     .arg(running + waiting + finished)
                     .arg(running)
                     .arg(waiting)
                     .arg(finished);
    }
    return lines;
}

QString GangDisplay::LiveLine(const GangWorker& worker, int comWidth, int pathWidth) {
    QString line = worker.port().entry.name().leftJustified(comWidth + 2) +
                   PrintableText(worker.port().entry.devicePath).leftJustified(pathWidth + 2);
    const QString stage = ProgressRecord::TextOf(worker.stage());
    switch (worker.state()) {
        case GangWorker::State::Waiting:
            return line + QStringLiteral("waiting");
        case GangWorker::State::Finished: {
            const QJsonObject& report = worker.report();
            const QString result = report.value(QStringLiteral("result")).toString();
            const QString seconds =
                QString::number(report.value(QStringLiteral("durationSeconds")).toDouble(), 'f',
                                1) +
                QStringLiteral(" s");
            if (result == QLatin1String("ok")) {
                return line + QStringLiteral("OK  %1 in %2")
                                  .arg(report.value(QStringLiteral("romVersionAfter")).toString(),
                                       seconds);
            }
            line += GangReport::ResultText(result) + QStringLiteral(" at ") + stage;
            if (report.value(QStringLiteral("needsRewrite")).toBool())
                line += QStringLiteral(": needs --rewrite");
            return line;
        }
        case GangWorker::State::Running:
            break;
    }
    line += stage.leftJustified(kStageWidth);
    if (!HasPass(worker.stage())) return line.trimmed();
    const int percent = worker.percent();
    const int filled = percent * kGangBarWidth / 100;
    line += QLatin1Char('[') + QString(filled, QLatin1Char('#')) +
            QString(kGangBarWidth - filled, QLatin1Char('-')) + QStringLiteral("] ") +
            QStringLiteral("%1 %").arg(percent, 3);
    const int left = ProgressBar::SecondsLeft(worker.stageElapsedMs(), percent);
    if (left > 0 && percent < 100) line += QStringLiteral("  %1 s left").arg(left);
    return line;
}
