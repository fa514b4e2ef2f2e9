#pragma once

#include <QString>

// What a technician must do when this user may not open the device, as an
// English sentence that follows the reason (". Opening it needs ..."); empty
// when access is not the problem or nothing can be said (Windows grants COM
// ports to every user).
QString PortAccessHint(const QString& devicePath);
