#pragma once

#include <QByteArray>
#include <QString>

#include "resources/DemoFirmware.h"

// The version text a firmware image carries after its what-string marker
// "@(#)NVQ-HX08 " (nine characters, the text the R/W answers its ROM
// version command with). Empty when the image has no marker or the text is
// cut off by the end of the image.
QString FirmwareVersionOf(const QByteArray& image);
