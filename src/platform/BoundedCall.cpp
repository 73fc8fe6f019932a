#include "platform/BoundedCall.h"

#include "foundation/UserSettings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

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

} // namespace

int BoundedCall::configuredLimitMs()
{
    const int seconds = UserSettings::value(
        QStringLiteral("V1.0/PlatformTimeout"), QString::number(DefaultLimitSeconds))
                            .toInt();
    return qMax(1, seconds) * 1000;
}

bool BoundedCall::run(std::function<void()> work, int limitMs)
{
    auto state = std::make_shared<BoundedCallState>();
    std::thread([work = std::move(work), state] {
        work();
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->done = true;
        }
        state->finished.notify_all();
    }).detach();

    const QDeadlineTimer deadline(limitMs);
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        waitForBoundedCall(*state, deadline);
    } else {
        std::unique_lock<std::mutex> lock(state->mutex);
        state->finished.wait_for(
            lock, std::chrono::milliseconds(deadline.remainingTime()), [&] { return state->done; });
    }
    return state->isDone();
}

QString BoundedCall::excerpt(const QString &text, int maxChars)
{
    if (text.size() <= maxChars)
        return text;
    return text.left(maxChars) + QStringLiteral("…");
}
