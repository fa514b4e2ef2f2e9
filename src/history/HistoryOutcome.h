#pragma once

#include <QString>

// What went wrong with the history, as a kind the caller can act on and a
// clear English message that names the database (never a password).
enum class HistoryError {
    None,
    BadLocation,         // neither a usable file path nor a postgresql:// URL
    PasswordInLocation,  // the URL carries a password
    UnsafePath,          // the database file or a file beside it is a link, or not a file
    NotADatabase,        // the file holds something else: it is left as it is
    NoDriver,            // the Qt SQL driver is not installed
    CannotOpen,          // the file or the server refused the connection
    NewerSchema,         // written by a newer tool: this one does not know its layout
    SchemaFailed,        // the tables could not be created or checked
    BadRecord,           // the record cannot be stored as it is (an access code in it)
    WriteFailed,
    ReadFailed,
};

struct HistoryOutcome {
    HistoryError error = HistoryError::None;
    QString message;

    bool ok() const { return error == HistoryError::None; }

    static HistoryOutcome Ok() { return {}; }
    static HistoryOutcome Fail(HistoryError error, const QString& message) {
        return {error, message};
    }
};
