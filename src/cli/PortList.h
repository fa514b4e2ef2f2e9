#pragma once

#include <QString>
#include <QStringList>

#include "platform/ComMap.h"

// --list-ports: one line per port of the COM map, fields separated by a tab
// so that scripts can cut them: COM name, device path, by-id link, USB
// vendor:product id, serial number, description ("-" where unknown).
QString PortListLine(const ComMapEntry& entry);
QStringList PortListLines(const ComMap& map);
