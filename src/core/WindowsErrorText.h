#pragma once

#include <QString>

// The system's own words for a Win32 error code (GetLastError), in the
// language of the user's Windows, for the messages that name why a file or
// port failed, without Windows' closing full stop; "system error N" when
// Windows has no text for it.
QString WindowsErrorText(unsigned long code);
