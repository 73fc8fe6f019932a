#pragma once

#include <QHostAddress>
#include <QPointer>
#include <QString>

class QObject;
class QTcpServer;
class QTcpSocket;

// Dropping a simulated TCP device off the lane and bringing it back: dropped, the
// station's connection is cut and nobody listens at the address; back, the device
// listens there again.
class TcpDeviceDrop
{
public:
    // Returns the line for the device's log; empty when nothing changed.
    // `owner` is the device, whose connections to the client are undone first.
    static QString apply(bool dropped, QTcpServer &server, QPointer<QTcpSocket> &client,
        QObject *owner, const QHostAddress &address, quint16 port);
};
