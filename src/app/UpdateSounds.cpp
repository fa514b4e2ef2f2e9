#include "app/UpdateSounds.h"

#include <QSoundEffect>
#include <QUrl>

#include "resources/Resources.h"

namespace {
QUrl ResourceUrl(const char* name) { return QUrl(QStringLiteral("qrc:/") + QLatin1String(name)); }
}  // namespace

UpdateSounds::UpdateSounds(QObject* parent)
    : QObject(parent), ring_(new QSoundEffect(this)), alarm_(new QSoundEffect(this)) {
    ring_->setSource(ResourceUrl(kSoundRing5));
    alarm_->setSource(ResourceUrl(kSoundAlarm1));
}

void UpdateSounds::PlayRing() {
    alarm_->stop();
    ring_->play();
}

void UpdateSounds::PlayAlarm() {
    ring_->stop();
    alarm_->play();
}
