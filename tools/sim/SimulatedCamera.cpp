/*
 * Serves a rendered JPEG snapshot over a small HTTP server, showing a vehicle while one is in
 * view. The constructor takes host, port and path from the URL pattern filled with the address,
 * and prepares the expected Basic credentials. sendFrame() tracks whether a vehicle is in view and
 * marks the picture stale on each change. serve() and answer() collect each request and reply once
 * per connection. picture() renders again only when the picture is stale.
 */
#include "SimulatedCamera.h"

#include "engine/render/JpegWriter.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPolygon>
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
    // Port 80 is used when the URL names none, and an empty path becomes the root.
    m_port = quint16(url.port(80));
    m_path = url.path().isEmpty() ? QStringLiteral("/") : url.path();
    // Without a password the account stays empty and no authorization is checked.
    if (!password.isEmpty())
        m_account = "Basic " + (user.toUtf8() + ':' + password.toUtf8()).toBase64();
    connect(&m_server, &QTcpServer::newConnection, this, &SimulatedCamera::serve);
}

bool SimulatedCamera::start(QString &error)
{
    // A host that does not parse as an address fails before any listen.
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
    // Counts frames since the last vehicle frame; a vehicle already in view stays for
    // VehicleHoldFrames empty frames, e.g. with a hold of 3 the fourth empty frame clears it.
    m_framesSinceVehicle = frame.vehicle ? 0 : m_framesSinceVehicle + 1;
    const bool inView = frame.vehicle || (m_vehicle && m_framesSinceVehicle <= VehicleHoldFrames);
    if (inView != m_vehicle) {
        m_vehicle = inView;
        m_stale = true;
    }
}

void SimulatedCamera::serve()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The request accumulates in a socket property across reads; the socket is aborted once it
        // exceeds 16384 bytes before a blank line ends the headers.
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
        // The header name is matched in any case, and the value after its 14 characters is
        // compared byte for byte with the expected credentials.
        if (line.toLower().startsWith("authorization:"))
            authorization = line.mid(14).trimmed();
    }
    QByteArray status = "200 OK";
    QByteArray type = "image/jpeg";
    QByteArray body;
    QByteArray extra;
    // Only GET of the configured path is served; a query string does not matter because only the
    // URL path is compared.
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
    // Every reply announces Connection: close, and the socket disconnects after writing it.
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\n" + extra
        + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n"
        + body);
    socket->disconnectFromHost();
}

// The lane as the camera sees it: the road running away between its edge
// lines and, while a vehicle is in view, its front (camera 1) or its rear
// (camera 2): body, windscreen or doors, lights, plate and wheels.
QImage SimulatedCamera::render(int number, bool vehicle)
{
    QImage image(640, 360, QImage::Format_RGB888);
    image.fill(QColor(150, 190, 225)); // sky
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 75, 80));
    p.drawPolygon(QPolygon({ { 0, 360 }, { 640, 360 }, { 390, 140 }, { 250, 140 } }));
    p.setBrush(QColor(90, 140, 70));
    p.drawPolygon(QPolygon({ { 0, 140 }, { 250, 140 }, { 0, 360 } }));
    p.drawPolygon(QPolygon({ { 640, 140 }, { 390, 140 }, { 640, 360 } }));
    p.setPen(QPen(QColor(235, 235, 235), 6));
    p.drawLine(40, 360, 262, 140);
    p.drawLine(600, 360, 378, 140);
    p.setPen(Qt::NoPen);
    if (vehicle) {
        // The same rectangle is the cab for camera 1 and the cargo box otherwise.
        const QRect body(170, 60, 300, 250);
        // Wheels under the body.
        p.setBrush(QColor(25, 25, 25));
        p.drawRoundedRect(QRect(185, 290, 60, 55), 8, 8);
        p.drawRoundedRect(QRect(395, 290, 60, 55), 8, 8);
        if (number == 1) {
            p.setBrush(QColor(30, 90, 170)); // cab
            p.drawRoundedRect(body, 14, 14);
            p.setBrush(QColor(170, 215, 240)); // windscreen
            p.drawRoundedRect(QRect(190, 80, 260, 95), 8, 8);
            p.setBrush(QColor(50, 50, 55)); // grille
            p.drawRect(QRect(230, 200, 180, 55));
            p.setBrush(QColor(255, 240, 150)); // headlights
            p.drawEllipse(QRect(185, 210, 34, 30));
            p.drawEllipse(QRect(421, 210, 34, 30));
        } else {
            p.setBrush(QColor(215, 215, 210)); // cargo box
            p.drawRect(body);
            p.setPen(QPen(QColor(120, 120, 120), 3)); // doors
            p.drawLine(320, 66, 320, 270);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(210, 30, 30)); // tail lights
            p.drawRect(QRect(178, 275, 36, 18));
            p.drawRect(QRect(426, 275, 36, 18));
        }
        p.setBrush(QColor(240, 200, 0)); // plate
        p.drawRect(QRect(280, 268, 80, 26));
        p.setBrush(QColor(20, 20, 20)); // its characters, as bars (no fonts here)
        // Six bars at x 288, 300, ..., 348.
        for (int x = 288; x < 352; x += 12)
            p.drawRect(QRect(x, 273, 6, 16));
    }
    p.end();
    return image;
}

QByteArray SimulatedCamera::picture()
{
    // The cached picture is reused until sendFrame() flips the vehicle state.
    if (!m_stale && !m_picture.isEmpty())
        return m_picture;
    const QImage image = render(m_number, m_vehicle);
    // The JPEG goes through a file in a temporary directory, removed when dir leaves scope; a
    // failed write or read caches an empty body, which is rendered again on the next request.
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
