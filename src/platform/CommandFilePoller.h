#pragma once

#include "platform/PlatformMessage.h"

#include <QObject>
#include <QString>
#include <QTimer>

// The automatic command-file cycle: every 500 ms, while not busy and in
// command-file mode, looks for "TestCmd.flag" in the command folder and
// announces it. The window answers commandFileArrived by starting a new
// measurement and querying the job; when the query accepts, it marks the
// poller busy and starts measuring. The busy mark is cleared after the result
// file has been written and the result saved.
class CommandFilePoller : public QObject
{
    Q_OBJECT

public:
    static constexpr int IntervalMs = 500;

    explicit CommandFilePoller(QObject *parent = nullptr);

    void setCommandFolder(const QString &folder) { m_folder = folder; }
    QString commandFolder() const { return m_folder; }
    void setCommandFileMode(bool on) { m_commandFileMode = on; }
    bool isBusy() const { return m_busy; }
    bool isActive() const { return m_timer.isActive(); }

public slots:
    // Both backgrounds are ready and automatic checking is on: announces the
    // listening, clears the busy mark and starts polling.
    void start();
    void stop();
    void setBusy(bool busy) { m_busy = busy; }
    // One poll.
    void AutoCheckTimer();

signals:
    void commandFileArrived();
    void message(const PlatformMessage &message);

private:
    QTimer m_timer;
    QString m_folder;
    bool m_commandFileMode = true;
    bool m_busy = false;
};
