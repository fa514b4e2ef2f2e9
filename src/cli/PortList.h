#pragma once

#include <QString>
#include <QStringList>

#include "platform/ComMap.h"

// --list-ports: one line per port of the COM map, fields separated by a tab
// so that scripts can cut them: COM name, device path, by-id link, USB
// vendor:product id, serial number, description ("-" where unknown).
QString PortListLine(const ComMapEntry& entry);
QStringList PortListLines(const ComMap& map);
// The header line over them, for a person at a terminal.
QString PortListHeader();
// --list-ports --json -: an array of one object per port, the same fields
// (null where unknown; the USB ids as numbers).
QByteArray PortListJson(const ComMap& map);
