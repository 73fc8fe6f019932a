#pragma once

#include <QString>

#include <functional>

// Runs one call to an outside party (the platform, the line's result
// database) on a thread of its own and waits for it at most a time limit.
// Meanwhile the caller's event loop keeps running without user input, so a
// window keeps painting, its timers and sockets keep working, and a click is
// handled after the call. A call that overruns the limit is ended: its
// cancel step closes its connection, so that its thread finishes soon, and
// whatever it brings back is dropped, so work must own everything it touches.
// The cancel step is repeated while the call is ending, for a library that
// opens another connection when one fails.
// At most one call of a kind is in flight: while one that overran is still
// finishing, a new call of its kind waits for it within its own limit, and
// fails when it is not over by then, instead of piling up connections.
class BoundedCall
{
public:
    enum class Kind { Platform, ResultDatabase };
    enum class Outcome {
        Finished, // within the limit
        OverLimit, // ended at the limit
        Refused, // not made: the previous call of its kind is still being ended
    };

    // "V1.0/PlatformTimeout": seconds one call may take in all.
    static constexpr int DefaultLimitSeconds = 15;
    // How long a call ended at its limit is given to finish its thread, and
    // how often its cancel step is repeated meanwhile.
    static constexpr int EndingGraceMs = 1000;
    static constexpr int CancelRepeatMs = 50;
    // The largest answer taken from a peer.
    static constexpr qint64 AnswerLimitBytes = 1024 * 1024;

    // The configured limit in milliseconds (at least 1 s).
    static int configuredLimitMs();

    // Runs work; true when it finished within limitMs. Otherwise cancel (from
    // the caller's thread) ends it. A call of the kind still in flight is
    // waited for first, within the same limit.
    static Outcome call(
        Kind kind, std::function<void()> work, int limitMs, std::function<void()> cancel = {});
    // The same; true when it finished within limitMs.
    static bool run(
        Kind kind, std::function<void()> work, int limitMs, std::function<void()> cancel = {});
    // Calls of the kind whose threads have not finished (0 or 1).
    static int inFlight(Kind kind);

    // At most maxChars characters of an outside text, marked when cut.
    static QString excerpt(const QString &text, int maxChars = 200);
};
