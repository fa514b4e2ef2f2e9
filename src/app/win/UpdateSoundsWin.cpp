// mmsystem.h needs windows.h first.
// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include <QResource>

#include "app/UpdateSounds.h"
#include "resources/Resources.h"

// The sounds as the original played them: PlaySound from the WAVE image in
// memory, asynchronous, one at a time (a new sound ends the one playing).
// Qt Multimedia's sound effects (RingSound, AlarmSound) are not used here.

namespace {

QByteArray WaveResource(const char* name) {
    return QResource(QStringLiteral(":/") + QLatin1String(name)).uncompressedData();
}

// Each WAVE image lives as long as the program: PlaySound reads it while it
// plays, after the call has returned.
void Play(const QByteArray& wave) {
    // A machine without an audio device plays nothing and the run goes on.
    if (wave.isEmpty()) return;
    PlaySoundW(reinterpret_cast<LPCWSTR>(wave.constData()), nullptr,
               SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
}

}  // namespace

UpdateSounds::UpdateSounds(QObject* parent)
    : QObject(parent), RingSound(nullptr), AlarmSound(nullptr) {}

void UpdateSounds::PlayRing() {
    static const QByteArray wave = WaveResource(kSoundRing5);
    Play(wave);
}

void UpdateSounds::PlayAlarm() {
    static const QByteArray wave = WaveResource(kSoundAlarm1);
    Play(wave);
}
