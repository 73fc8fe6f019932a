/*
 * Fetches JPEG snapshots over HTTP on the camera object's own thread. fetch() posts request() to
 * that thread as a queued call and polls a future until the answer, a cancel or a deadline comes.
 * request() sends one GET, and its finished handler turns the reply into a Picture through
 * finish(), which checks the status and probes the body. The live view calls pollLive() on a
 * timer: m_liveBusy keeps at most one request outstanding, and m_liveFailing reports each outage
 * once.
 */
#include "acquisition/camera/SnapshotCamera.h"

#include "acquisition/camera/JpegProbe.h"
#include "foundation/LoggingCategories.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

#include <chrono>
#include <future>

SnapshotCamera::SnapshotCamera() = default;

SnapshotCamera::~SnapshotCamera() = default;

SnapshotCamera::Picture SnapshotCamera::fetch()
{
    if (m_cancelled.load())
        return { false, {}, QStringLiteral("the camera was released") };
    // thread() is the thread the object lives on; if fetch ran there, the queued call could not
    // run while this call blocks in the wait loop.
    if (thread() == QThread::currentThread()) {
        // The answer comes through this thread's event loop, which would have to run.
        return { false, {}, QStringLiteral("fetch called on the camera's own thread") };
    }
    // The promise is shared, so the answer callback can still set a value after fetch has returned
    // on a cancel or the deadline.
    auto promise = std::make_shared<std::promise<Picture>>();
    std::future<Picture> future = promise->get_future();
    QMetaObject::invokeMethod(
        this,
        [this, promise] { request([promise](Picture p) { promise->set_value(std::move(p)); }); },
        Qt::QueuedConnection);
    // The camera's thread answers within the time-out; the margin covers a
    // thread that is slow to be scheduled.
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_settings.timeoutMs + 2000);
    // Waiting in 50 ms slices lets a cancel() from another thread end the wait quickly; with the
    // default 3000 ms time-out the wait gives up after 5000 ms.
    while (future.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        if (m_cancelled.load())
            return { false, {}, QStringLiteral("the camera was released") };
        if (std::chrono::steady_clock::now() >= deadline)
            return { false, {}, QStringLiteral("no answer in time") };
    }
    try {
        return future.get();
    } catch (const std::future_error &) {
        // The camera went away before it answered.
        return { false, {}, QStringLiteral("the camera was closed") };
    }
}

QNetworkAccessManager *SnapshotCamera::network()
{
    if (m_network)
        return m_network;
    // Created on first use by request(), which runs on the camera's thread, and parented to the
    // camera.
    m_network = new QNetworkAccessManager(this);
    // The accountGiven property marks a reply that has already been offered the account; a second
    // challenge on that reply gets no credentials, so the reply ends with an error.
    connect(m_network, &QNetworkAccessManager::authenticationRequired, this,
        [this](QNetworkReply *reply, QAuthenticator *auth) {
            // One try with the account; a camera that refuses it gets nothing more.
            if (reply->property("accountGiven").toBool())
                return;
            // Only the configured camera is given the account (redirects are
            // not followed; this holds whatever asks). The toolkit answers a
            // Digest challenge when one is offered, Basic only otherwise.
            const QUrl &asking = reply->url();
            if (asking.host() != m_settings.url.host()
                || asking.port(80) != m_settings.url.port(80)) {
                qCWarning(lcAcquisition).noquote()
                    << "camera account not given to" << asking.host();
                return;
            }
            reply->setProperty("accountGiven", true);
            auth->setUser(m_settings.user);
            auth->setPassword(m_settings.password);
        });
    return m_network;
}

void SnapshotCamera::request(const Answer &answer)
{
    const QUrl &url = m_settings.url;
    // Only plain http with a host is requested; anything else is answered at once with no network
    // traffic.
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty()) {
        answer({ false, {}, QStringLiteral("no valid snapshot address") });
        return;
    }
    QNetworkRequest req(url);
    // With the manual policy a 3xx answer comes back as the reply itself, and finish() reports it
    // as a status other than 200.
    req.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The transfer time-out only fires when no data moves; the single-shot timer below caps the
    // whole transfer and does nothing once the reply is gone.
    req.setTransferTimeout(m_settings.timeoutMs);
    QNetworkReply *reply = network()->get(req);
    // The whole answer must be there within the time-out, however slowly it trickles.
    QTimer::singleShot(m_settings.timeoutMs, reply, [reply] {
        if (reply->isRunning())
            reply->abort();
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply] {
        // Nothing reads the body before finished, so bytesAvailable is everything received so far;
        // past 16 MiB the reply is aborted and finish() reports the error.
        if (reply->bytesAvailable() > MaxPictureBytes)
            reply->abort();
    });
    // The answer runs on the camera's thread; deleteLater defers the deletion, so finish() can
    // still read the reply.
    connect(reply, &QNetworkReply::finished, this, [this, reply, answer] {
        reply->deleteLater();
        answer(finish(reply));
    });
}

SnapshotCamera::Picture SnapshotCamera::finish(QNetworkReply *reply) const
{
    const QString where = m_settings.url.toDisplayString(QUrl::RemoveUserInfo);
    Picture picture;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A failure with no HTTP status (e.g. connection refused) reports the network error. Any
    // status other than 200 reports the status. A 200 that was then aborted (time-out or size cap)
    // reports the error string.
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        picture.error = QStringLiteral("%1: %2").arg(where, reply->errorString());
    } else if (status != 200) {
        picture.error = QStringLiteral("%1: HTTP status %2").arg(where).arg(status);
    } else if (reply->error() != QNetworkReply::NoError) {
        picture.error = QStringLiteral("%1: %2").arg(where, reply->errorString());
    } else {
        picture.jpeg = reply->readAll();
        if (JpegProbe::isJpeg(picture.jpeg)) {
            picture.ok = true;
        } else {
            picture.error = QStringLiteral("%1: the answer is no JPEG picture (%2 bytes)")
                                .arg(where)
                                .arg(picture.jpeg.size());
            // A body that fails the probe is dropped, so a Picture with ok false carries no bytes.
            picture.jpeg.clear();
        }
    }
    return picture;
}

void SnapshotCamera::startLive()
{
    if (!m_liveTimer) {
        m_liveTimer = new QTimer(this);
        connect(m_liveTimer, &QTimer::timeout, this, &SnapshotCamera::pollLive);
    }
    // Starting a running timer restarts its interval. The interval is at least 50 ms, so 20 gives
    // 50. The immediate poll means the first frame does not wait a whole interval.
    m_liveTimer->start(qMax(50, m_settings.liveIntervalMs));
    pollLive();
}

void SnapshotCamera::stopLive()
{
    if (m_liveTimer)
        m_liveTimer->stop();
}

void SnapshotCamera::pollLive()
{
    // Ticks that come while a request is outstanding are skipped, not queued, so a slow camera has
    // at most one request at a time.
    if (m_liveBusy)
        return;
    m_liveBusy = true;
    request([this](Picture p) {
        m_liveBusy = false;
        if (p.ok) {
            // Any good picture ends the outage, so the next failure is logged and signalled again.
            m_liveFailing = false;
            emit liveFrame(p.jpeg);
        } else if (!m_liveFailing) {
            // Said once per outage, not at every poll.
            m_liveFailing = true;
            qCWarning(lcAcquisition).noquote() << "camera live view:" << p.error;
            emit liveFailed();
        }
    });
}
