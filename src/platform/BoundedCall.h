#pragma once

#include <QString>

#include <functional>

// Runs one call to an outside party (the platform, the line's result
// database) on a thread of its own and waits for it at most a time limit.
// Meanwhile the caller's event loop keeps running without user input, so a
// window keeps painting, its timers and sockets keep working, and a click is
// handled after the call. A call that overruns the limit is abandoned: it
// ends on its own thread (the call's own limits see to that) and whatever it
// brings back is dropped, so work must own everything it touches.
class BoundedCall
{
public:
    // "V1.0/PlatformTimeout": seconds one call may take in all.
    static constexpr int DefaultLimitSeconds = 15;
    // The largest answer taken from a peer.
    static constexpr qint64 AnswerLimitBytes = 1024 * 1024;

    // The configured limit in milliseconds (at least 1 s).
    static int configuredLimitMs();

    // Runs work; true when it finished within limitMs.
    static bool run(std::function<void()> work, int limitMs);

    // At most maxChars characters of an outside text, marked when cut.
    static QString excerpt(const QString &text, int maxChars = 200);
};
