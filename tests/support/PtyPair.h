#pragma once

#include <QByteArray>
#include <QString>

// A pseudo-terminal pair for tests: the test holds the master side and plays
// the device; the code under test opens the slave path as its serial port.
class PtyPair {
  public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    QString slavePath() const { return slavePath_; }
    int masterFd() const { return master_; }

    void write(const QByteArray& bytes);
    // Reads what arrived within timeoutMs (stops early once want bytes are in).
    QByteArray read(int want, int timeoutMs);
    // Closes both sides: the line hangs up.
    void hangUp();

  private:
    int master_ = -1;
    int slave_ = -1;
    QString slavePath_;
};
