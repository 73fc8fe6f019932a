/*
 * Runs a scripted camera snapshot endpoint for tests. The constructor starts a worker thread,
 * moves an anchor object onto it and creates the listening server there, so all sockets and their
 * slots run on that thread. Each accepted socket collects bytes until the header block ends. Then
 * answer() records the request, picks a reply from the current behaviour and writes it, optionally
 * after a delay. The test thread configures and inspects the server through atomics and the
 * mutex-guarded byte arrays, and the destructor deletes the server on its own thread before
 * stopping that thread.
 */
#pragma once

// A network camera's snapshot service on the loopback for the tests: one
// HTTP/1.1 server on a thread of its own, answering every GET as the chosen
// behaviour says, then closing the connection.

#include <QByteArray>
#include <QHostAddress>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

class SnapshotServer
{
public:
    enum Behaviour {
        Jpeg, // 200 with the picture
        NotJpeg, // 200 with an HTML page
        NotFound, // 404
        Silent, // reads the request and never answers
        Account, // the picture only with the account (Basic), 401 otherwise
        Digest, // 401 offering Digest and Basic; the picture for any Digest answer
        Redirect, // 302 to the location set
    };

    // Blocks until the worker thread has created the server and started listening on an ephemeral
    // loopback port, so port() is already set when the constructor returns.
    explicit SnapshotServer(QByteArray picture)
        : m_picture(std::move(picture))
    {
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_anchor,
            [this] {
                m_server = new QTcpServer;
                // The server is the context, so accepting runs on the worker thread and stops once
                // the server is deleted.
                QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] {
                    while (QTcpSocket *socket = m_server->nextPendingConnection())
                        serve(socket);
                });
                m_server->listen(QHostAddress::LocalHost, 0);
                m_port = m_server->serverPort();
            },
            Qt::BlockingQueuedConnection);
    }

    // Sockets are children of the server, so deleting it on its thread also closes any open
    // connections before the thread stops.
    ~SnapshotServer()
    {
        // Server and connections end on their own thread.
        QMetaObject::invokeMethod(
            &m_anchor, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    quint16 port() const { return m_port; }
    // "127.0.0.1:<port>", the camera address text.
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

    void setBehaviour(Behaviour b) { m_behaviour = b; }
    // Every answer waits this long (a slow camera).
    void setDelay(int milliseconds) { m_delayMs = milliseconds; }
    // Stores the complete header value that answer() compares against; for example, user u and
    // password p give Basic dTpw.
    void setAccount(const QByteArray &user, const QByteArray &password)
    {
        QMutexLocker lock(&m_mutex);
        m_account = "Basic " + (user + ':' + password).toBase64();
    }
    void setLocation(const QByteArray &url)
    {
        QMutexLocker lock(&m_mutex);
        m_location = url;
    }
    // The counters are atomics read without the lock. requests counts every complete header block,
    // Silent ones included, and pictures counts only JPEG replies.
    int requests() const { return m_requests; }
    int pictures() const { return m_pictures; }
    QByteArray lastRequestLine() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lastRequestLine;
    }
    QByteArray lastAuthorization() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lastAuthorization;
    }

private:
    void serve(QTcpSocket *socket)
    {
        socket->setParent(m_server);
        // The buffer is shared with the readyRead lambda, so partial reads accumulate across
        // calls.
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            *request += socket->readAll();
            // Answers as soon as the blank line ending the headers arrives; no body length is
            // considered.
            if (!request->contains("\r\n\r\n"))
                return;
            answer(socket, *request);
            request->clear();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    void answer(QTcpSocket *socket, const QByteArray &request)
    {
        ++m_requests;
        QByteArray authorization;
        for (const QByteArray &line : request.split('\n')) {
            // Header names match case-insensitively. mid(14) skips the 14-character name and its
            // colon, trimmed drops spaces and the trailing carriage return, and the last such
            // header wins.
            if (line.toLower().startsWith("authorization:"))
                authorization = line.mid(14).trimmed();
        }
        bool accepted = false;
        QByteArray location;
        {
            QMutexLocker lock(&m_mutex);
            m_lastRequestLine = request.left(request.indexOf('\r'));
            m_lastAuthorization = authorization;
            accepted = authorization == m_account;
            location = m_location;
        }
        QByteArray reply;
        switch (m_behaviour.load()) {
        // The connection stays open with no reply until the client gives up or the server is
        // deleted.
        case Silent:
            return;
        case Digest:
            // Any value starting with Digest is accepted; nothing checks it against the challenge.
            if (authorization.startsWith("Digest ")) {
                ++m_pictures;
                reply = response("200 OK", "image/jpeg", m_picture);
                break;
            }
            reply = "HTTP/1.1 401 Unauthorized\r\n"
                    "WWW-Authenticate: Digest realm=\"camera\", qop=\"auth\", "
                    "nonce=\"4f2a9c1e\", algorithm=MD5\r\n"
                    "WWW-Authenticate: Basic realm=\"camera\"\r\n"
                    "Content-Length: 0\r\nConnection: close\r\n\r\n";
            break;
        case Redirect:
            reply = "HTTP/1.1 302 Found\r\nLocation: " + location
                + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            break;
        case NotFound:
            reply = response("404 Not Found", "text/plain", "no such picture");
            break;
        case NotJpeg:
            reply = response("200 OK", "text/html", "<html><body>login</body></html>");
            break;
        case Account:
            if (!accepted) {
                reply = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"camera\"\r\n"
                        "Content-Length: 0\r\nConnection: close\r\n\r\n";
                break;
            }
            [[fallthrough]];
        case Jpeg:
            ++m_pictures;
            reply = response("200 OK", "image/jpeg", m_picture);
            break;
        }
        if (const int delay = m_delayMs.load(); delay > 0) {
            // The socket is the timer's context, so a connection that is already gone is not
            // written to.
            QTimer::singleShot(delay, socket, [socket, reply] {
                socket->write(reply);
                socket->disconnectFromHost();
            });
            return;
        }
        socket->write(reply);
        socket->disconnectFromHost();
    }

    // Content-Length is the body's byte count, for example 15 for the 404 text.
    static QByteArray response(const char *status, const char *type, const QByteArray &body)
    {
        return QByteArray("HTTP/1.1 ") + status + "\r\nContent-Type: " + type
            + "\r\nContent-Length: " + QByteArray::number(body.size())
            + "\r\nConnection: close\r\n\r\n" + body;
    }

    QThread m_thread;
    QObject m_anchor; // lives on the server's thread
    QTcpServer *m_server = nullptr;
    std::atomic<quint16> m_port { 0 };
    QByteArray m_picture;
    std::atomic<Behaviour> m_behaviour { Jpeg };
    std::atomic<int> m_delayMs { 0 };
    std::atomic<int> m_requests { 0 };
    std::atomic<int> m_pictures { 0 };
    // Guards the four byte arrays below, which the test thread and the server thread share.
    mutable QMutex m_mutex;
    QByteArray m_account;
    QByteArray m_location;
    QByteArray m_lastRequestLine;
    QByteArray m_lastAuthorization;
};
