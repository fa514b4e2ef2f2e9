#pragma once

#include <QObject>

class QSoundEffect;

// The two sounds of the update run, played from the program's own WAVE
// resources without waiting for their end. A machine without an audio
// device plays nothing and the run goes on.
class UpdateSounds : public QObject {
    Q_OBJECT
  public:
    explicit UpdateSounds(QObject* parent = nullptr);

    void PlayRing();   // success
    void PlayAlarm();  // failure

    QSoundEffect* RingSound;   // "Sound_ring5"
    QSoundEffect* AlarmSound;  // "Sound_alarm1"
};
