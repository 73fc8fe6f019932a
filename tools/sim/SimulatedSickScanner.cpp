/*
 * Serves a simulated front laser scanner over TCP to one client at a time. The client's bytes are
 * cut into STX..ETX commands, and each command gets a fixed reply. A data subscription switches
 * streaming on, and then every lane frame becomes one scan telegram with a rising counter. A drop
 * clears streaming and closes the server, so the station must reconnect and subscribe again.
 */
#include "SimulatedSickScanner.h"

#include "TcpDeviceDrop.h"

#include "acquisition/pacpus/LmsAngleTables.h"

#include <cmath>

namespace {

constexpr int SickScanValues = 571; // 90 .. 185 deg in 1/6 deg steps
constexpr qsizetype MaxCommandBytes = 4096;

FrontFaceScan::Geometry lmsGeometry(int x, int y)
{
    FrontFaceScan::Geometry g;
    g.x = x;
    g.y = y;
    g.sinOf = [](int i) { return i < LmsSinTableSize ? LmsSinTable[size_t(i)] : 0.0; };
    g.cosOf = [](int i) { return LmsCosTable[size_t(i)]; };
    g.cosCount = LmsCosTableSize;
    g.split = int(std::atan(double(x) / double(y)) * 343.77);
    return g;
}

QByteArray hex(unsigned value)
{
    // Uppercase hex without padding: 255 gives "FF" and 0 gives "0".
    return QByteArray::number(value, 16).toUpper();
}

} // namespace

SimulatedSickScanner::SimulatedSickScanner(const QHostAddress &address, quint16 port, int x, int y,
    const QString &password, QObject *parent)
    : SimulatedDevice(parent)
    , m_address(address)
    , m_port(port)
    , m_scene(lmsGeometry(x, y), SickScanValues)
    , m_password(password)
{
    // The station looks at the first 510 values (90 to 175 deg).
    m_scene.setStationWindow(510);
    connect(&m_server, &QTcpServer::newConnection, this, &SimulatedSickScanner::acceptConnection);
}

SimulatedSickScanner::~SimulatedSickScanner()
{
    // The accepted sockets die with the server; none may call back into this object.
    for (QTcpSocket *socket : m_server.findChildren<QTcpSocket *>())
        QObject::disconnect(socket, nullptr, this, nullptr);
    // m_client is a QPointer, so it is null here if the socket has already been deleted.
    if (m_client)
        m_client->abort();
}

bool SimulatedSickScanner::start(QString &error)
{
    if (!m_server.listen(m_address, m_port)) {
        error = QStringLiteral("front SICK LMS: cannot listen on %1:%2: %3")
                    .arg(m_address.toString())
                    .arg(m_port)
                    .arg(m_server.errorString());
        return false;
    }
    // With port 0 the system picks a port; keeping the bound one lets a re-listen after a drop
    // reuse it.
    m_port = m_server.serverPort();
    return true;
}

void SimulatedSickScanner::setDropped(bool dropped)
{
    // Streaming is not restored when the device comes back, so the station has to subscribe again.
    if (dropped)
        m_streaming = false;
    const QString what = TcpDeviceDrop::apply(dropped, m_server, m_client, this, m_address, m_port);
    if (!what.isEmpty())
        log(what);
}

QString SimulatedSickScanner::description() const
{
    return QStringLiteral("front SICK LMS %1:%2").arg(m_address.toString()).arg(port());
}

void SimulatedSickScanner::acceptConnection()
{
    // Drains every pending connection, so the last one accepted ends up as the client.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        if (m_client) {
            // One station at a time: the newer connection replaces the older.
            m_client->disconnect(this);
            m_client->close();
            m_client->deleteLater();
        }
        m_client = socket;
        // A new station starts with no partial command and no subscription.
        m_pending.clear();
        m_streaming = false;
        connect(socket, &QTcpSocket::readyRead, this, &SimulatedSickScanner::readCommands);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Only the current client stops the stream, so a replaced socket that disconnects
            // later leaves the newer one streaming.
            if (m_client == socket)
                m_streaming = false;
            socket->deleteLater();
        });
    }
}

void SimulatedSickScanner::readCommands()
{
    if (!m_client)
        return;
    m_pending += m_client->readAll();
    for (;;) {
        // Bytes before the first STX are discarded, and with no STX the whole buffer goes.
        const qsizetype stx = m_pending.indexOf('\x02');
        if (stx < 0) {
            m_pending.clear();
            return;
        }
        const qsizetype etx = m_pending.indexOf('\x03', stx + 1);
        // Keeps the partial command from its STX and waits for more bytes, up to 4096. Example:
        // "x\x02sMN Run\x03\x02sEN" handles "sMN Run" and keeps "\x02sEN".
        if (etx < 0) {
            m_pending.remove(0, stx);
            if (m_pending.size() > MaxCommandBytes) {
                log(QStringLiteral("front SICK LMS: overlong command dropped"));
                m_pending.clear();
            }
            return;
        }
        const QByteArray command = m_pending.mid(stx + 1, etx - stx - 1);
        m_pending.remove(0, etx + 1);
        handleCommand(command);
    }
}

void SimulatedSickScanner::handleCommand(const QByteArray &command)
{
    // value() yields an empty array for a missing token, so short commands match nothing instead
    // of indexing out of range.
    const QList<QByteArray> t = command.split(' ');
    const QByteArray kind = t.value(0), name = t.value(1);
    QString shown = QString::fromLatin1(command);
    if (kind == "sMN" && name == "SetAccessMode") {
        // Accepted only with exactly four tokens, level 03 and the matching password; the log
        // shows the password masked.
        const bool accepted
            = t.size() == 4 && t[2] == "03" && QString::fromLatin1(t[3]) == m_password;
        shown
            = QStringLiteral("sMN SetAccessMode %1 ********").arg(QString::fromLatin1(t.value(2)));
        answer(accepted ? "sAN SetAccessMode 1" : "sAN SetAccessMode 0");
        log(QStringLiteral("front SICK LMS: %1 (%2)")
                .arg(shown, accepted ? "accepted" : "refused"));
        return;
    }
    // The other commands are answered whatever the access mode. An LMDscandata subscription whose
    // argument is neither 1 nor 0 gets the sFA reply, like any unknown command.
    bool taken = true;
    if (kind == "sWN" && name == "LMPoutputRange")
        answer("sWA LMPoutputRange");
    else if (kind == "sMN" && name == "mEEwriteall")
        answer("sAN mEEwriteall 1");
    else if (kind == "sMN" && name == "Run")
        answer("sAN Run 1");
    else if (kind == "sRN" && name == "LMPscancfg")
        answer("sRA LMPscancfg 9C4 1 683 DBBA0 1C3A90");
    else if (kind == "sEN" && name == "LMDscandata" && (t.value(2) == "1" || t.value(2) == "0")) {
        m_streaming = t.value(2) == "1";
        answer("sEA LMDscandata " + t.value(2));
    } else {
        taken = false;
        answer("sFA 0");
    }
    log(QStringLiteral("front SICK LMS: %1%2").arg(shown, taken ? "" : " (unknown)"));
}

void SimulatedSickScanner::answer(const QByteArray &text)
{
    if (m_client)
        m_client->write('\x02' + text + '\x03');
}

void SimulatedSickScanner::log(const QString &text) const
{
    if (m_log)
        m_log(text);
}

QByteArray SimulatedSickScanner::scanTelegram(const std::vector<int> &values, unsigned scanCounter)
{
    // The scan counter appears twice in hex, followed by the value count and each value in hex.
    // Example: values {1000, 0} with counter 26 give "... 1A 1A ... 2 3E8 0" before the six
    // closing zeros.
    QByteArray t = "\x02sRA LMDscandata 1 1 1A2B3C 0 0 " + hex(scanCounter) + " " + hex(scanCounter)
        + " 0 0 0 0 0 0 1 9C4 683 0 1 DIST1 3F800000 00000000 DBBA0 683 "
        + hex(unsigned(values.size()));
    for (const int v : values)
        t += ' ' + hex(unsigned(v));
    t += " 0 0 0 0 0 0\x03";
    return t;
}

void SimulatedSickScanner::sendFrame(const LaneFrame &frame)
{
    if (!m_client || !m_streaming)
        return;
    int shown = 0;
    // Without a vehicle the scene is given distance 0.
    const std::vector<int> values = m_scene.values(frame.vehicle ? frame.frontDistance : 0, &shown);
    // Warns at most once per scanner object, since m_warned is never reset. It warns when a
    // vehicle is present but the scene's shown count is below 3.
    if (frame.vehicle && frame.frontDistance > 0 && shown < 3 && !m_warned && m_warning) {
        m_warned = true;
        m_warning(frame.frontDistance);
    }
    // Pre-increment: the first telegram carries counter 1.
    m_client->write(scanTelegram(values, ++m_scans));
}

bool SimulatedSickScanner::isFlushed() const
{
    // True with no client, or once the socket has no bytes queued.
    return !m_client || m_client->bytesToWrite() == 0;
}
