#pragma once

#include <QString>

// The system's own words for an errno value ("Permission denied"), in the
// locale's language, for the messages that name why a file or port failed.
QString SystemErrorText(int error);
