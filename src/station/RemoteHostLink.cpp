/*
 * Runs the station's UDP exchange with the lane host. The constructor reads the host's address and
 * port from the user settings and creates the result socket only when Calibration/Orvel is on.
 * listen then creates and binds the command socket, connects its readyRead to
 * readPendingDatagrams, and starts the 100 ms timer that drives sendStatus. Incoming datagrams
 * pass the sender check, then takeDatagram decodes them and emits commandReceived for the valid
 * ones. Status and result datagrams both go to the same host address and port.
 */
#include "station/RemoteHostLink.h"

#include "foundation/LoggingCategories.h"
#include "foundation/StationSettings.h"
#include "foundation/UserSettings.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QVariant>

RemoteHostLink::RemoteHostLink(QObject *parent)
    : QObject(parent)
{
    // m_serverIP is kept as text and serves as both the only accepted sender and the destination.
    // A port text that is not a number gives port 0 through toUInt.
    m_serverIP = UserSettings::optionText("V1.0/ServerIP");
    m_serverPort = quint16(UserSettings::optionText("V1.0/ServerPort").toUInt());
    // The setting is converted through QVariant to a bool, so "0" means off. Without this socket,
    // sendResultDatagram returns at once and sendsResults reports false.
    if (QVariant(StationSettings::value(QStringLiteral("Calibration/Orvel"), "0")).toBool()) {
        m_orvelSocket = new QUdpSocket(this);
        m_orvelSocket->setObjectName(QStringLiteral("orvelSocket"));
    }
}

bool RemoteHostLink::listen(StatusSource status, HoldCheck held)
{
    m_status = std::move(status);
    m_held = std::move(held);
    // From here on isListening reports true, even when the bind below fails.
    m_commandSocket = new QUdpSocket(this);
    m_commandSocket->setObjectName(QStringLiteral("commandSocket"));
    const QHostAddress address(UserSettings::optionText("V1.0/LocalIP"));
    const quint16 port = quint16(UserSettings::optionText("V1.0/LocalPort").toUInt());
    const bool bound = m_commandSocket->bind(address, port);
    if (!bound) {
        qCWarning(lcStation) << "remote control: cannot listen on" << address.toString() << port
                             << m_commandSocket->errorString();
    }
    // The readyRead connection and the timer are set up even when binding failed, so status
    // datagrams keep going out through the unbound socket.
    connect(m_commandSocket, &QUdpSocket::readyRead, this, &RemoteHostLink::readPendingDatagrams);
    m_statusTimer.setInterval(100);
    connect(&m_statusTimer, &QTimer::timeout, this, &RemoteHostLink::sendStatus);
    m_statusTimer.start();
    return bound;
}

QString RemoteHostLink::commandAddress() const
{
    // Empty both before listen and after a failed bind.
    if (!m_commandSocket || m_commandSocket->state() != QAbstractSocket::BoundState)
        return {};
    return m_commandSocket->localAddress().toString() + QLatin1Char(':')
        + QString::number(m_commandSocket->localPort());
}

// Only the configured host (V1.0/ServerIP) commands the station; datagrams
// from elsewhere, of a wrong length or with an unknown command are logged and
// ignored.
void RemoteHostLink::readPendingDatagrams()
{
    // While the hold check returns true, nothing is read and the datagrams stay queued in the
    // socket for a later call.
    if (!m_commandSocket || (m_held && m_held()))
        return;
    // Every queued datagram is drained in one call, so the host's commands are emitted in the
    // order they arrived.
    while (m_commandSocket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_commandSocket->receiveDatagram();
        if (!RemoteControlProtocol::isFromPeer(datagram.senderAddress(), m_serverIP)) {
            qCWarning(lcStation).noquote()
                << "remote control: datagram from" << datagram.senderAddress().toString()
                << "ignored; commands are taken from V1.0/ServerIP" << m_serverIP << "only";
            continue;
        }
        takeDatagram(datagram.data());
    }
}

void RemoteHostLink::takeDatagram(const QByteArray &datagram)
{
    const RemoteControlProtocol::Command command = RemoteControlProtocol::decode(datagram);
    if (!command.isValid()) {
        qCWarning(lcStation).noquote() << "remote control: datagram of" << datagram.size()
                                       << "bytes ignored:" << command.error;
        return;
    }
    qCInfo(lcStation) << "remote command" << command.code;
    emit commandReceived(command);
}

// The status datagram, every 100 ms in remote-control mode.
void RemoteHostLink::sendStatus()
{
    // Nothing is sent until listen has supplied a status source.
    if (!m_commandSocket || !m_status)
        return;
    // A datagram that cannot be sent is dropped; the next one follows in 100 ms.
    m_commandSocket->writeDatagram(
        RemoteControlProtocol::statusDatagram(m_status()), QHostAddress(m_serverIP), m_serverPort);
}

void RemoteHostLink::sendResult(const RemoteControlProtocol::OrvelResult &result)
{
    sendResultDatagram(RemoteControlProtocol::orvelDatagram(result));
}

void RemoteHostLink::sendResultDatagram(const QByteArray &datagram)
{
    if (!m_orvelSocket)
        return;
    // writeDatagram returns -1 on failure, and only then is a warning logged; the result is not
    // retried.
    if (m_orvelSocket->writeDatagram(datagram, QHostAddress(m_serverIP), m_serverPort) < 0)
        qCWarning(lcStation) << "result datagram not sent:" << m_orvelSocket->errorString();
}
