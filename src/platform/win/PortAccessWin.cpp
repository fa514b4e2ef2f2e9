#include "platform/PortAccess.h"

// Every user may open a COM port on Windows; a port another program holds
// says so in the reason itself ("Access is denied").
QString PortAccessHint(const QString&) { return {}; }
