#include "app/UpdateSounds.h"

#include <QSoundEffect>
#include <QUrl>

#include "resources/Resources.h"

namespace {
QUrl ResourceUrl(const char* name) { return QUrl(QStringLiteral("qrc:/") + QLatin1String(name)); }
}  // namespace

UpdateSounds::UpdateSounds(QObject* parent)
    : QObject(parent), RingSound(new QSoundEffect(this)), AlarmSound(new QSoundEffect(this)) {
    RingSound->setSource(ResourceUrl(kSoundRing5));
    AlarmSound->setSource(ResourceUrl(kSoundAlarm1));
}

void UpdateSounds::PlayRing() {
    AlarmSound->stop();
    RingSound->play();
}

void UpdateSounds::PlayAlarm() {
    RingSound->stop();
    AlarmSound->play();
}
