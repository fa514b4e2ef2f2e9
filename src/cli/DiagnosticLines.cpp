#include "cli/DiagnosticLines.h"

#include <QLoggingCategory>

#include "core/Diagnostics.h"
#include "core/PrintableText.h"

namespace {

// The one thread of the program writes them; Qt calls the handler there.
DiagnosticLines::Print* gPrint = nullptr;
QtMessageHandler gPrevious = nullptr;

void Route(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QLatin1String category(context.category != nullptr ? context.category : "");
    if (gPrint != nullptr && category.startsWith(QLatin1String("nvq."))) {
        (*gPrint)(category + QStringLiteral(": ") + PrintableText(message));
        return;
    }
    if (gPrevious != nullptr) gPrevious(type, context, message);
}

}  // namespace

DiagnosticLines::DiagnosticLines(bool on, Print print) {
    gPrint = new Print(std::move(print));
    gPrevious = qInstallMessageHandler(Route);
    if (on) QLoggingCategory::setFilterRules(QLatin1String(kDiagnosticsOnRule));
}

DiagnosticLines::~DiagnosticLines() {
    qInstallMessageHandler(gPrevious);
    gPrevious = nullptr;
    delete gPrint;
    gPrint = nullptr;
}
