#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// One network camera reached by HTTP snapshots: every picture is one GET of
// the camera's snapshot address, answered with a JPEG body. The camera lives
// on a thread of its own; fetch() may be called from any other thread and
// waits for the picture. While the live view runs, a snapshot is fetched every
// interval and handed out through liveFrame().
//
// The account is given only when the camera asks for it (Basic or Digest
// authentication), once per request; it never appears in the address or in a
// log line.
class SnapshotCamera : public QObject
{
    Q_OBJECT
public:
    // A body larger than this is no snapshot.
    static constexpr qint64 MaxPictureBytes = 16 * 1024 * 1024;

    struct Settings {
        QUrl url;
        QString user;
        QString password;
        int timeoutMs = 3000;
        int liveIntervalMs = 500;
    };

    struct Picture {
        bool ok = false;
        QByteArray jpeg;
        QString error; // for the log; never holds the account
    };

    SnapshotCamera();
    ~SnapshotCamera() override;

    // Before the camera is moved to its thread, or from its thread.
    void setSettings(const Settings &settings) { m_settings = settings; }
    const Settings &settings() const { return m_settings; }

    // One snapshot, fetched on the camera's thread; waits at most the time-out.
    Picture fetch();
    // From any thread: every fetch waiting now or later returns at once (the
    // camera is being released).
    void cancel() { m_cancelled.store(true); }

public slots:
    // On the camera's thread.
    void startLive();
    void stopLive();

signals:
    void liveFrame(const QByteArray &jpeg);
    // The live view gets no picture, once per outage; the next liveFrame ends it.
    void liveFailed();

private:
    using Answer = std::function<void(Picture)>;
    QNetworkAccessManager *network();
    void request(const Answer &answer);
    Picture finish(QNetworkReply *reply) const;
    void pollLive();

    Settings m_settings;
    std::atomic<bool> m_cancelled { false };
    QNetworkAccessManager *m_network = nullptr;
    QTimer *m_liveTimer = nullptr;
    bool m_liveBusy = false;
    bool m_liveFailing = false;
};
