/*
 * Cuts or restores a simulated TCP device's server and client, and reports the change as one log
 * line.
 */
#include "TcpDeviceDrop.h"

#include <QTcpServer>
#include <QTcpSocket>

QString TcpDeviceDrop::apply(bool dropped, QTcpServer &server, QPointer<QTcpSocket> &client,
    QObject *owner, const QHostAddress &address, quint16 port)
{
    if (dropped) {
        if (client) {
            // Undoing the owner's connections first keeps the disconnected signal from abort out
            // of the device.
            QObject::disconnect(client, nullptr, owner, nullptr);
            client->abort();
            client->deleteLater();
            client = nullptr;
        }
        server.close();
        // Reported on every drop, even when the device is already dropped.
        return QStringLiteral("dropped off the lane");
    }
    if (server.isListening())
        return {};
    if (server.listen(address, port))
        return QStringLiteral("back on the lane");
    return QStringLiteral("cannot listen again: %1").arg(server.errorString());
}
