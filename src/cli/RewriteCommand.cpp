#include "cli/RewriteCommand.h"

#include <QRegularExpression>

#include "cli/NativeName.h"

QString ShellWord(const QString& argument) {
    const QString word = DisplayFileName(argument);
    static const QRegularExpression kPlain(QStringLiteral("^[A-Za-z0-9_./:=+,@%-]+$"));
    if (kPlain.match(word).hasMatch()) return word;
    return QLatin1Char('\'') + QString(word).replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
           QLatin1Char('\'');
}

QString RewriteCommand(const QStringList& runArguments, const QStringList& ports) {
    QStringList words{QStringLiteral("nvq-hx08-update"), QStringLiteral("--rewrite")};
    for (const QString& argument : runArguments) {
        if (argument == QLatin1String("--rewrite") || argument == QLatin1String("--info")) continue;
        words << ShellWord(argument);
    }
    for (const QString& port : ports) words << ShellWord(port);
    return words.join(QLatin1Char(' '));
}
