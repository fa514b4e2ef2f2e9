#pragma once

#include <QString>
#include <QStringList>

// The command that recovers R/Ws whose firmware may be gone: the run's own
// options (the image, the CPU, the settings, ...) with --rewrite, then the
// ports. A technician copies it as it stands, so it must write the same
// firmware with the same settings as the run that failed.
QString RewriteCommand(const QStringList& runArguments, const QStringList& ports);

// An argument as a shell reads it back: quoted when it holds anything but
// the characters of paths and option names; control characters are shown
// escaped, never written out.
QString ShellWord(const QString& argument);
