#pragma once

#include <QString>

// What a technician must do when this user may not open the device, as an
// English sentence that follows the reason (". Opening it needs ..."); empty
// when access is not the problem or nothing can be said (Windows grants COM
// ports to every user).
QString PortAccessHint(const QString& devicePath);

#ifndef _WIN32
// The sentence for a device owned by this group with this mode: the group
// to join only when it may read and write the device and is not the
// superuser's, else to ask the administrator for access.
QString GroupAccessHint(unsigned groupId, unsigned mode);
#endif
