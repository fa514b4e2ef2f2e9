#include "resources/Resources.h"

#include <QFile>
#include <QString>

#include "resources/MissingResourceError.h"

// Outside any namespace: Q_INIT_RESOURCE declares the generated initialiser.
// Calling it also keeps the linker from dropping the resource data, which
// lives in a static library that nothing else refers to.
static void InitResources() { Q_INIT_RESOURCE(nvq_resources); }

QByteArray LoadResource(const char* name) {
    static const bool initialised = (InitResources(), true);
    (void)initialised;
    QFile file(QStringLiteral(":/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly)) throw MissingResourceError(name);
    return file.readAll();
}
