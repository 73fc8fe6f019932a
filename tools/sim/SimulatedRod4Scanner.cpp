/*
 * Plays a ROD4 scanner behind a TCP server that keeps one station connection at a time. The
 * connection's bytes are split into commands, and each command advances a small start-up state:
 * stopped, data sets counted, window configured, streaming. Once streaming, every lane frame
 * becomes one polar telegram built from the scene's ranges for the configured beam window.
 * isReady() follows the streaming flag, so the lane starts playing only after the station has
 * completed the sequence.
 */
#include "SimulatedRod4Scanner.h"

#include "Rod4Telegram.h"
#include "TcpDeviceDrop.h"

#include <QRegularExpression>

SimulatedRod4Scanner::SimulatedRod4Scanner(const QString &name, const QHostAddress &address,
    quint16 port, std::unique_ptr<Rod4Scene> scene, int stage, QObject *parent)
    : SimulatedDevice(parent)
    , m_name(name)
    , m_address(address)
    , m_port(port)
    , m_scene(std::move(scene))
    , m_stage(stage)
{
    connect(&m_server, &QTcpServer::newConnection, this, &SimulatedRod4Scanner::acceptConnection);
}

SimulatedRod4Scanner::~SimulatedRod4Scanner()
{
    // The station's socket belongs to the server; it must not call back into a
    // scanner that is half gone.
    if (m_client) {
        QObject::disconnect(m_client, nullptr, this, nullptr);
        m_client->abort();
    }
    m_server.close();
}

bool SimulatedRod4Scanner::start(QString &error)
{
    if (!m_server.listen(m_address, m_port)) {
        error = QStringLiteral("%1 scanner cannot listen on %2:%3: %4")
                    .arg(m_name, m_address.toString())
                    .arg(m_port)
                    .arg(m_server.errorString());
        return false;
    }
    return true;
}

QString SimulatedRod4Scanner::description() const
{
    return QStringLiteral("%1 %2:%3").arg(m_name, m_address.toString()).arg(m_port);
}

void SimulatedRod4Scanner::log(const QString &text) const
{
    if (m_log)
        m_log(m_name + ": " + text);
}

void SimulatedRod4Scanner::acceptConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // A newer connection wins. Resetting the start-up state below makes the station repeat M-,
        // DS 1..12, CS and M+ on it.
        if (m_client) {
            log(QStringLiteral("new station connection replaces the old one"));
            m_client->abort();
            m_client->deleteLater();
        }
        m_client = socket;
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_pending.clear();
        m_stopped = false;
        m_dataSets = 0;
        m_configured = false;
        m_streaming = false;
        connect(socket, &QTcpSocket::readyRead, this, &SimulatedRod4Scanner::readCommands);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // A replaced socket also reports its disconnect; this check keeps it from stopping the
            // stream of the socket that replaced it.
            if (socket == m_client) {
                m_streaming = false;
                log(QStringLiteral("station disconnected"));
            }
            socket->deleteLater();
        });
        log(QStringLiteral("station connected"));
    }
}

void SimulatedRod4Scanner::readCommands()
{
    if (!m_client)
        return;
    // Bytes stay in m_pending across reads, and handleCommand runs for every command that
    // takeCommand yields from them.
    m_pending += m_client->readAll();
    QByteArray command;
    while (Rod4Telegram::takeCommand(m_pending, command))
        handleCommand(command);
}

void SimulatedRod4Scanner::handleCommand(const QByteArray &command)
{
    static const QRegularExpression dataSet(QStringLiteral("^DS ([0-9]{1,2})$"));
    static const QRegularExpression configuration(
        QStringLiteral("^CS ([0-9]{1,3}) ([0-9]{1,3}) ([0-9]{1,3}) ([0-9]{1,3}) ([0-9]{1,3})$"));
    const QString text = QString::fromLatin1(command);
    auto ignored = [&](const char *why) {
        log(QStringLiteral("ignored \"%1\" (%2)").arg(text, QLatin1String(why)));
    };

    // M- clears streaming and the data set count but keeps m_configured and the window, so a later
    // M+ restarts the stream without a new CS.
    if (text == "M-") {
        m_stopped = true;
        m_streaming = false;
        m_dataSets = 0;
        log(text);
        return;
    }
    if (text == "V") {
        if (m_client)
            m_client->write(Rod4Telegram::framed("ROD4 simulated lane scanner"));
        log(text);
        return;
    }
    if (const auto m = dataSet.match(text); m.hasMatch()) {
        const int n = m.captured(1).toInt();
        // Data sets must follow M- one by one: after DS 1 only DS 2 is taken, and nothing above
        // 12.
        if (!m_stopped || n != m_dataSets + 1 || n > 12)
            return ignored("out of order");
        m_dataSets = n;
        log(text);
        return;
    }
    if (const auto m = configuration.match(text); m.hasMatch()) {
        const int a = m.captured(1).toInt(), b = m.captured(2).toInt(), c = m.captured(3).toInt(),
                  d = m.captured(4).toInt(), e = m.captured(5).toInt();
        // Ranges are checked before order. For "CS 1 265 500 0 0" the window is beams 265 to 499,
        // since m_last is one past the last beam, as the M+ log shows.
        if (!(a >= 1 && a <= 12 && b <= 528 && b < c && c <= 528 && d <= 7 && e <= 11))
            return ignored("values out of range");
        if (!m_stopped || m_dataSets != 12)
            return ignored("out of order");
        m_first = b;
        m_last = c;
        m_configured = true;
        log(text);
        return;
    }
    if (text == "M+") {
        if (!m_configured)
            return ignored("no window configured");
        m_streaming = true;
        log(QStringLiteral("M+ (beams %1..%2)").arg(m_first).arg(m_last - 1));
        return;
    }
    ignored("unknown command");
}

void SimulatedRod4Scanner::sendFrame(const LaneFrame &frame)
{
    if (!m_streaming || !m_client)
        return;
    // Scan numbers start at 1 with the first telegram and keep counting across connections.
    m_client->write(Rod4Telegram::polar(++m_scanNumber, m_scene->ranges(frame, m_first, m_last)));
}

void SimulatedRod4Scanner::setDropped(bool dropped)
{
    // A dropped scanner is no longer ready; once it is back, it streams again only after another
    // M+.
    if (dropped)
        m_streaming = false;
    const QString what = TcpDeviceDrop::apply(dropped, m_server, m_client, this, m_address, m_port);
    if (!what.isEmpty())
        log(what);
}

bool SimulatedRod4Scanner::isFlushed() const
{
    // The scanner counts as flushed when there is no station or the station's socket has nothing
    // left to write.
    return !m_client || m_client->bytesToWrite() == 0;
}
