#include "cli/VersionCheck.h"

#include <QRegularExpression>

std::optional<std::array<int, 3>> VersionCheck::Numbers(const QString& version) {
    static const QRegularExpression kVersion(QStringLiteral("^V(\\d{2})\\.(\\d{2})\\.(\\d{2}) *$"));
    const QRegularExpressionMatch match = kVersion.match(version);
    if (!match.hasMatch()) return std::nullopt;
    return std::array<int, 3>{match.captured(1).toInt(), match.captured(2).toInt(),
                              match.captured(3).toInt()};
}

VersionCheck::Outcome VersionCheck::Compare(const QString& romVersion,
                                            const QString& imageVersion) {
    const auto rom = Numbers(romVersion);
    const auto image = Numbers(imageVersion);
    if (!rom || !image) return Outcome::Unknown;
    if (*image == *rom) return Outcome::Current;
    return *image > *rom ? Outcome::Newer : Outcome::Older;
}

QString VersionCheck::NameOf(Outcome outcome) {
    switch (outcome) {
        case Outcome::Unknown:
            return QStringLiteral("unknown");
        case Outcome::Newer:
            return QStringLiteral("newer");
        case Outcome::Current:
            return QStringLiteral("current");
        case Outcome::Older:
            return QStringLiteral("older");
    }
    return QString();
}
