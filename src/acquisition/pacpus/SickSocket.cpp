/*
 * Wraps a QTcpSocket for one scanner link: each received chunk is read whole and posted as a
 * SickFrameEvent to the receiver, so chunks are handled in order on the receiver's thread.
 * Commands go out as Latin-1 text with a newline, under a mutex. m_closedHere, set by closeSocket
 * and abortSocket and cleared by connectToServer, keeps closes started here from being reported
 * through linkClosed.
 */
#include "acquisition/pacpus/SickSocket.h"

#include "acquisition/pacpus/SickFrameEvent.h"
#include "foundation/LoggingCategories.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTcpSocket>

namespace pacpus {

// The QTcpSocket is a child of this object and is deleted with it; the receiver is only pointed
// to.
SickSocket::SickSocket(QObject *receiver, QObject *parent)
    : QObject(parent)
    , m_socket(new QTcpSocket(this))
    , m_receiver(receiver)
{
    connect(m_socket, &QTcpSocket::connected, this, &SickSocket::socketConnected);
    connect(m_socket, &QTcpSocket::disconnected, this, &SickSocket::socketConnectionClosed);
    connect(m_socket, &QTcpSocket::readyRead, this, &SickSocket::socketReadyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &SickSocket::socketError);
}

void SickSocket::connectToServer(const QString &host, int port)
{
    qCDebug(lcAcquisition) << "trying to connect to server";
    // A new connect turns loss reports back on for the link about to be made.
    m_closedHere = false;
    m_socket->connectToHost(host, quint16(port), QIODevice::ReadWrite);
}

int SickSocket::socketConnected()
{
    qCDebug(lcAcquisition).noquote() << "we are connected to the server " + m_socket->peerName()
            + " at the port " + QString::number(m_socket->peerPort()) + " via the socket "
            + QString::number(m_socket->socketDescriptor());
    // configuration lets the owner send its first request once connected.
    emit configuration();
    return 1;
}

void SickSocket::socketReadyRead()
{
    QByteArray bytes = m_socket->readAll();
    // Empty reads, and a socket without a receiver, post nothing; those bytes are then lost.
    if (bytes.isEmpty() || !m_receiver)
        return;
    // postEvent takes ownership of the event; moving the buffer in avoids a copy.
    QCoreApplication::postEvent(m_receiver, new SickFrameEvent(std::move(bytes)));
}

void SickSocket::closeSocket()
{
    m_closedHere = true;
    m_socket->close();
}

void SickSocket::abortSocket()
{
    m_closedHere = true;
    m_socket->abort();
}

bool SickSocket::isConnected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

QString SickSocket::loggable(const QString &data)
{
    // Example: sMN SetAccessMode 03 abcd becomes sMN SetAccessMode 03 ********; the level token is
    // kept and the token after it is masked.
    static const QRegularExpression access(QStringLiteral("(SetAccessMode\\s+\\S+\\s+)\\S+"));
    QString text = data;
    text.replace(access, QStringLiteral("\\1********"));
    return text;
}

void SickSocket::sendToServer(const QString &data)
{
    QMutexLocker lock(&m_writeMutex);
    // Only a socket in UnconnectedState drops the command; during lookup or connecting it is still
    // written to the socket.
    if (m_socket->state() == QAbstractSocket::UnconnectedState) {
        qCDebug(lcAcquisition).noquote() << "not connected, not sent: " + loggable(data);
        return;
    }
    QByteArray bytes = data.toLatin1();
    bytes.append('\n');
    m_socket->write(bytes);
    qCDebug(lcAcquisition).noquote() << "data sent to server: " + loggable(data);
}

void SickSocket::socketConnectionClosed()
{
    qCDebug(lcAcquisition) << "the connection was closed";
    // Closes caused here stay silent; any other close becomes linkClosed.
    if (!m_closedHere)
        emit linkClosed(QStringLiteral("connection closed"));
}

void SickSocket::socketError(QAbstractSocket::SocketError e)
{
    qCWarning(lcAcquisition, "socket error number %d", int(e));
    // Errors after a close from here are only logged.
    if (m_closedHere)
        return;
    // The common failures get fixed short reasons; any other error passes on the socket's own
    // error text.
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError:
        emit linkClosed(QStringLiteral("connection refused"));
        break;
    case QAbstractSocket::RemoteHostClosedError:
        emit linkClosed(QStringLiteral("connection closed"));
        break;
    case QAbstractSocket::SocketTimeoutError:
        emit linkClosed(QStringLiteral("no answer"));
        break;
    default:
        emit linkClosed(m_socket->errorString());
        break;
    }
}

} // namespace pacpus
