/*
 * Runs one outside call on a detached thread and waits up to a limit; on the application thread it
 * keeps the event loop turning meanwhile. A per-kind counter in callsOf admits one call at a time:
 * call claims it, and the worker frees it when work returns. A later call of the same kind waits
 * for that within its own limit. BoundedCallState is shared by caller and worker, so the worker
 * can still mark its end after the caller has given up.
 */
#include "platform/BoundedCall.h"

#include "foundation/LoggingCategories.h"
#include "foundation/UserSettings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct BoundedCallState {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;

    bool isDone()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return done;
    }
};

// Keeps the caller's events flowing (user input held back) until done says
// so or the deadline passes; off the window's thread it only waits.
void waitUntil(const std::function<bool()> &done, QDeadlineTimer deadline)
{
    if (done())
        return;
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object, or off its thread, there is no loop to keep alive, so this
    // only polls every 5 ms.
    if (!app || QThread::currentThread() != app->thread()) {
        while (!done() && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return;
    }
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    poll.start();
    // The timer polls every 5 ms because nothing wakes this loop when done becomes true. User
    // input stays queued until the loop exits.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void waitForBoundedCall(BoundedCallState &state, QDeadlineTimer deadline)
{
    waitUntil([&state] { return state.isDone(); }, deadline);
}

std::atomic<int> &callsOf(BoundedCall::Kind kind)
{
    static std::atomic<int> platform { 0 };
    static std::atomic<int> resultDatabase { 0 };
    return kind == BoundedCall::Kind::Platform ? platform : resultDatabase;
}

} // namespace

int BoundedCall::inFlight(Kind kind)
{
    return callsOf(kind).load();
}

int BoundedCall::configuredLimitMs()
{
    // The setting is text in seconds. "0", a negative number or non-numeric text give the 1 s
    // minimum; the default gives 15000 ms.
    const int seconds = UserSettings::value(
        QStringLiteral("V1.0/PlatformTimeout"), QString::number(DefaultLimitSeconds))
                            .toInt();
    return qMax(1, seconds) * 1000;
}

bool BoundedCall::run(
    Kind kind, std::function<void()> work, int limitMs, std::function<void()> cancel)
{
    return call(kind, std::move(work), limitMs, std::move(cancel)) == Outcome::Finished;
}

BoundedCall::Outcome BoundedCall::call(
    Kind kind, std::function<void()> work, int limitMs, std::function<void()> cancel)
{
    std::atomic<int> &calls = callsOf(kind);
    const QDeadlineTimer limit(limitMs);
    // A call of the kind still finishing is waited for, within this call's limit.
    const auto claim = [&calls] {
        int none = 0;
        return calls.compare_exchange_strong(none, 1);
    };
    bool claimed = claim();
    if (!claimed) {
        // Short-circuits once claimed, so a success is not followed by another attempt that would
        // fail against its own claim.
        waitUntil([&] { return claimed || (claimed = claim()); }, limit);
        if (!claimed) {
            qCWarning(lcPlatform) << "the previous call of its kind is still being ended;"
                                  << "this one is not made";
            return Outcome::Refused;
        }
    }
    auto state = std::make_shared<BoundedCallState>();
    // calls names a function-local static and state is shared, so both outlive this caller even
    // when it returns before work ends.
    std::thread([work = std::move(work), state, &calls] {
        work();
        // Free for the next call before the caller hears of this one's end.
        calls.store(0);
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->done = true;
        }
        state->finished.notify_all();
    }).detach();

    const auto wait = [&state](QDeadlineTimer deadline) {
        QCoreApplication *app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread()) {
            waitForBoundedCall(*state, deadline);
        } else {
            std::unique_lock<std::mutex> lock(state->mutex);
            // Off the application thread a condition wait replaces polling. done is read under the
            // same mutex the worker sets it with.
            state->finished.wait_for(lock, std::chrono::milliseconds(deadline.remainingTime()),
                [&] { return state->done; });
        }
    };
    wait(limit);
    if (state->isDone())
        return Outcome::Finished;
    // Over its limit: its connection is closed, so that its thread ends too;
    // a moment is given for that, so that the next call finds the way free.
    if (cancel) {
        const QDeadlineTimer grace(EndingGraceMs);
        do {
            cancel();
            // Each round waits at most 50 ms, or what is left of the 1000 ms grace. cancel is
            // repeated until the worker ends or the grace runs out.
            wait(QDeadlineTimer(qMin<qint64>(CancelRepeatMs, grace.remainingTime())));
        } while (!state->isDone() && !grace.hasExpired());
    }
    // Returned even when the worker ended during the grace; the counter it freed lets the next
    // call start at once.
    return Outcome::OverLimit;
}

QString BoundedCall::excerpt(const QString &text, int maxChars)
{
    if (text.size() <= maxChars)
        return text;
    // A 250-character text with the default 200 gives its first 200 characters plus an ellipsis,
    // 201 in all.
    return text.left(maxChars) + QStringLiteral("…");
}
