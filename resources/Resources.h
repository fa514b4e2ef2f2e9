#pragma once

#include <QByteArray>

// The data the program carries inside itself (Qt resources generated at
// build time, see resources/CMakeLists.txt).
inline constexpr char kHexData1[] = "HexData1";         // raw firmware image of the user area
inline constexpr char kSoundRing5[] = "Sound_ring5";    // WAVE, played when an update succeeded
inline constexpr char kSoundAlarm1[] = "Sound_alarm1";  // WAVE, played when an update failed
inline constexpr char kProgramIcon[] = "ProgramIcon";   // PNG, the program's picture

// The whole content of an embedded resource. A missing one throws
// MissingResourceError: the resources are part of the program, so this
// means a broken build.
QByteArray LoadResource(const char* name);
