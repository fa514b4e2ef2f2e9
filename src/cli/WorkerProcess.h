#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <memory>

// What a gang worker's process needs of the platform: the progress channel
// (a pipe whose write end the child keeps; its number is the child's
// --progress-fd), the tie between child and parent, and the forwarding of a
// signal. On Linux (WorkerProcessPosix.cpp) the child runs in a process
// group of its own and gets SIGTERM should the parent die; on Windows
// (WorkerProcessWin.cpp) it runs in a process group of its own, inside a
// Job Object that ends it with the parent, and a forwarded signal is the
// console's Ctrl-Break.
class WorkerProcess : public QObject {
    Q_OBJECT
  public:
    explicit WorkerProcess(QObject* parent = nullptr);
    ~WorkerProcess() override;
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;

    // Makes the progress channel; false with the system's reason, and
    // outOfDescriptors set when the process may open no more files (the
    // worker can start later, once another has ended).
    bool OpenProgressChannel(QString* why, bool* outOfDescriptors);
    // The child's --progress-fd value.
    QString ChildProgressArgument() const;
    // Starts the process with the program and arguments, the child tied to
    // the parent as described above. The parent's copy of the write end is
    // closed afterwards, so that the channel ends with the child.
    void Start(QProcess& process, const QString& program, const QStringList& arguments);

    // Takes what the channel holds without waiting (a bounded amount; call
    // again until it is empty).
    QByteArray ReadProgress();
    void CloseProgressChannel();

    // Forwards a signal (as SignalWatch numbers it) to the running child.
    void Forward(QProcess& process, int signalNumber);
    // Asks the child to stop the way a signal stops it (the parent ends
    // early).
    void AskToStop(QProcess& process);
    // True when an exit status of a crashed child is a signal that stops a
    // run (it came before the child had its handlers).
    static bool IsStopSignal(int exitCode);
    // The name of a signal for a report: SignalWatch's, else the system's.
    static QString SignalText(int signalNumber);

    // Whether the process may open the files a worker's start needs (the
    // progress channel and QProcess's own); a gang queues ports while not.
    static bool HasDescriptorsToStart();
    // The limit of open files, 0 when there is none to tell.
    static unsigned long long DescriptorLimit();
    // Raises the soft limit of open files to the hard one: a gang's parent
    // holds three channels of every worker.
    static void RaiseDescriptorLimit();

  signals:
    // The progress channel has bytes to read, or has ended.
    void progressReadable();

  private:
    struct Channel;  // the platform's pipe and its watch
    std::unique_ptr<Channel> channel_;
};
