#pragma once

#include <QObject>

class QSocketNotifier;

// A stop of the headless station from outside (SIGTERM, as systemctl stop
// sends it, or SIGINT from the terminal) ends its event loop with exit status
// 0, so that it leaves as the lane host's close command does: the sign shows
// its goodbye and the devices are shut down. The signal handler only writes a
// byte to a socket pair; the rest runs on the event loop. One at a time.
class LiveStopSignal : public QObject
{
public:
    LiveStopSignal();
    ~LiveStopSignal() override;

private:
    void stop();

    QSocketNotifier *m_notifier = nullptr;
};
