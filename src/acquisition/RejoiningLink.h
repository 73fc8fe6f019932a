#pragma once

#include "acquisition/LinkWatch.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace Leuze {
class Connection;
namespace ROD4 {
class AsciiRemoteProtocol;
} // namespace ROD4
} // namespace Leuze

// The link of a ROD4 acquisition thread, kept up by itself. It hands the thread
// one telegram after another; when the link closes, or brings no frame for the
// silence limit, it closes it, reports the loss once, and every retry period
// opens the same connection again with a fresh protocol (no byte of the lost
// link is kept) and replays the device's start-up commands. The first frame
// after that reports the device back.
//
// Used by the acquisition thread of its device only; isLost() may be read from
// anywhere.
class RejoiningLink
{
public:
    struct Steps {
        // Sends the device's start-up commands; true when all were taken.
        std::function<bool()> startUp;
        // Once per fault, with the reason in a few words.
        std::function<void(const QString &reason)> lost;
        // The device streams again.
        std::function<void()> restored;
    };

    RejoiningLink(std::unique_ptr<Leuze::Connection> &connection,
        std::unique_ptr<Leuze::ROD4::AsciiRemoteProtocol> &protocol,
        const std::atomic<bool> &running);

    void setSteps(Steps steps) { m_steps = std::move(steps); }
    void setTimes(int silenceMs, int retryMs) { m_watch.setTimes(silenceMs, retryMs); }
    // True from a reported loss until the device is back.
    bool isLost() const { return m_lost.load(); }

    // A new acquisition run whose first start-up went through (or not, for
    // the reason given): frames are due from now on.
    void begin(bool startedUp, const QString &failure);
    // The next telegram of the link (the caller frees it), or false when none
    // is complete yet or the link is being brought back.
    bool nextTelegram(char **text, int *length);
    // What the telegram handed out last turned out to be.
    void telegramHandled(bool frame);

private:
    // How long one receive waits for a telegram before the watch looks at the
    // link (a telegram cut off in the middle stays in the protocol's buffer).
    static constexpr int LookMs = 20;

    void linkDown(const QString &reason);
    bool rejoin();
    bool pause(int milliseconds) const;

    std::unique_ptr<Leuze::Connection> &m_connection;
    std::unique_ptr<Leuze::ROD4::AsciiRemoteProtocol> &m_protocol;
    const std::atomic<bool> &m_running;
    Steps m_steps;
    LinkWatch m_watch;
    std::atomic<bool> m_lost { false };
};
