#include "SimulatedCamera.h"

#include "engine/render/JpegWriter.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdlib>

SimulatedCamera::SimulatedCamera(int number, const QString &address, const QString &urlPattern,
    const QString &user, const QString &password, QObject *parent)
    : SimulatedDevice(parent)
    , m_number(number)
{
    const QUrl url(urlPattern.arg(address));
    m_host = QHostAddress(url.host());
    m_port = quint16(url.port(80));
    m_path = url.path().isEmpty() ? QStringLiteral("/") : url.path();
    if (!password.isEmpty())
        m_account = "Basic " + (user.toUtf8() + ':' + password.toUtf8()).toBase64();
    connect(&m_server, &QTcpServer::newConnection, this, &SimulatedCamera::serve);
}

bool SimulatedCamera::start(QString &error)
{
    if (m_host.isNull() || !m_server.listen(m_host, m_port)) {
        error = QStringLiteral("camera %1 cannot listen on %2:%3 %4")
                    .arg(m_number)
                    .arg(m_host.toString())
                    .arg(m_port)
                    .arg(m_server.errorString());
        return false;
    }
    return true;
}

QString SimulatedCamera::description() const
{
    return QStringLiteral("camera %1 http://%2:%3%4")
        .arg(m_number)
        .arg(m_host.toString())
        .arg(m_server.serverPort())
        .arg(m_path);
}

void SimulatedCamera::sendFrame(const LaneFrame &frame)
{
    if (frame.vehicle != m_vehicle || std::abs(frame.frontDistance - m_distance) > 200) {
        m_vehicle = frame.vehicle;
        m_distance = frame.frontDistance;
        m_stale = true;
    }
}

void SimulatedCamera::serve()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            QByteArray request = socket->property("request").toByteArray() + socket->readAll();
            if (request.size() > 16384) {
                socket->abort();
                return;
            }
            socket->setProperty("request", request);
            if (request.contains("\r\n\r\n"))
                answer(socket, request);
        });
    }
}

void SimulatedCamera::answer(QTcpSocket *socket, const QByteArray &request)
{
    socket->setProperty("request", QByteArray());
    const QList<QByteArray> lines = request.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    QByteArray authorization;
    for (const QByteArray &line : lines) {
        if (line.toLower().startsWith("authorization:"))
            authorization = line.mid(14).trimmed();
    }
    QByteArray status = "200 OK";
    QByteArray type = "image/jpeg";
    QByteArray body;
    QByteArray extra;
    if (first.value(0) != "GET" || QUrl(QString::fromLatin1(first.value(1))).path() != m_path) {
        status = "404 Not Found";
        type = "text/plain";
        body = "no such picture";
    } else if (!m_account.isEmpty() && authorization != m_account) {
        status = "401 Unauthorized";
        type = "text/plain";
        extra = "WWW-Authenticate: Basic realm=\"camera\"\r\n";
    } else {
        body = picture();
        ++m_served;
    }
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\n" + extra
        + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n"
        + body);
    socket->disconnectFromHost();
}

// The lane seen from above: the road, its edges and, while a vehicle passes, a
// block whose front follows the front distance.
QByteArray SimulatedCamera::picture()
{
    if (!m_stale && !m_picture.isEmpty())
        return m_picture;
    QImage image(640, 360, QImage::Format_RGB888);
    image.fill(QColor(70, 75, 80));
    QPainter p(&image);
    p.fillRect(0, 60, 640, 8, QColor(230, 230, 230));
    p.fillRect(0, 292, 640, 8, QColor(230, 230, 230));
    p.fillRect(m_number == 1 ? 20 : 600, 150, 20, 60, QColor(240, 200, 0));
    if (m_vehicle) {
        const int x = std::clamp(40 + (30000 - m_distance) / 50, 0, 600);
        p.fillRect(QRect(x - 300, 110, 300, 140), QColor(30, 90, 170));
    }
    p.end();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("snapshot.jpg"));
    QByteArray jpeg;
    if (JpegWriter::write(image, path, 85)) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            jpeg = f.readAll();
    }
    m_picture = jpeg;
    m_stale = false;
    return m_picture;
}
