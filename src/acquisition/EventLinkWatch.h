#pragma once

#include "acquisition/LinkWatch.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// Watches the link of a streaming device that is read on the event loop (the
// SICK LMS and RSL 430 front scanners): lost when its link closes, or when no
// scan arrives for the silence limit while it should stream; then the link is
// closed, the loss reported once, and every retry period the device's own
// reopening step runs (reconnect and replay its start-up commands). The first
// scan after that reports it back.
//
// Lives on the thread whose event loop reads the device.
class EventLinkWatch : public QObject
{
    Q_OBJECT
public:
    struct Steps {
        // Closes the link after a loss.
        std::function<void()> close;
        // Opens the link again and replays the start-up commands.
        std::function<void()> reopen;
    };

    explicit EventLinkWatch(Steps steps, QObject *parent = nullptr);

    void setTimes(int silenceMs, int retryMs);
    // Scans are due from now on.
    void start();
    void stop();
    bool isLost() const { return m_watch.state() != LinkWatch::State::Streaming; }

public slots:
    void scanArrived();
    void linkClosed(const QString &reason);

signals:
    // Once per fault; and the device streams again.
    void Lost(QString reason);
    void Restored();

private:
    void check();

    Steps m_steps;
    LinkWatch m_watch;
    QTimer m_clock;
    bool m_running = false;
};
