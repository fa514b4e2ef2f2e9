#pragma once

// How GoogleTest shows the history's values when a check fails.
#include <QJsonDocument>
#include <QString>
#include <iterator>
#include <ostream>

#include "history/HistoryOutcome.h"
#include "history/HistoryRecord.h"

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const HistoryRecord& record, std::ostream* os) {
    *os << QJsonDocument(record.ToJson()).toJson(QJsonDocument::Compact).toStdString();
}

inline void PrintTo(HistoryError error, std::ostream* os) {
    static const char* const kNames[] = {
        "None",         "BadLocation", "PasswordInLocation", "UnsafePath",
        "NotADatabase", "NoDriver",    "CannotOpen",         "NewerSchema",
        "SchemaFailed", "BadRecord",   "WriteFailed",        "ReadFailed",
    };
    const auto index = static_cast<size_t>(error);
    *os << (index < std::size(kNames) ? kNames[index] : "?");
}
