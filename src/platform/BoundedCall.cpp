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

// Keeps the caller's events flowing (user input held back) until the state
// is done or the deadline passes.
void waitForBoundedCall(BoundedCallState &state, QDeadlineTimer deadline)
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (state.isDone() || deadline.hasExpired())
            loop.quit();
    });
    poll.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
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
    const int seconds = UserSettings::value(
        QStringLiteral("V1.0/PlatformTimeout"), QString::number(DefaultLimitSeconds))
                            .toInt();
    return qMax(1, seconds) * 1000;
}

bool BoundedCall::run(
    Kind kind, std::function<void()> work, int limitMs, std::function<void()> cancel)
{
    std::atomic<int> &calls = callsOf(kind);
    int none = 0;
    if (!calls.compare_exchange_strong(none, 1)) {
        qCWarning(lcPlatform) << "the previous call of its kind is still being ended;"
                              << "this one is not made";
        return false;
    }
    auto state = std::make_shared<BoundedCallState>();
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
            state->finished.wait_for(lock, std::chrono::milliseconds(deadline.remainingTime()),
                [&] { return state->done; });
        }
    };
    wait(QDeadlineTimer(limitMs));
    if (state->isDone())
        return true;
    // Over its limit: its connection is closed, so that its thread ends too;
    // a moment is given for that, so that the next call finds the way free.
    if (cancel) {
        cancel();
        wait(QDeadlineTimer(EndingGraceMs));
    }
    return false;
}

QString BoundedCall::excerpt(const QString &text, int maxChars)
{
    if (text.size() <= maxChars)
        return text;
    return text.left(maxChars) + QStringLiteral("…");
}
