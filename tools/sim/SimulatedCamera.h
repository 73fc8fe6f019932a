#pragma once

#include "SimulatedDevice.h"

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>

class QTcpSocket;

// A network camera of the lane: serves snapshots over HTTP where the station
// looks for its camera (address and path from V1.0/CameraSnapshotUrl and the
// camera's address setting), asking for the station's camera account when a
// password is set. The picture shows the lane and, while a vehicle passes, a
// block moving with its front.
class SimulatedCamera : public SimulatedDevice
{
    Q_OBJECT
public:
    SimulatedCamera(int number, const QString &address, const QString &urlPattern,
        const QString &user, const QString &password, QObject *parent = nullptr);

    bool start(QString &error) override;
    QString description() const override;
    bool isReady() const override { return true; }
    void sendFrame(const LaneFrame &frame) override;

    int snapshotsServed() const { return m_served; }

private:
    void serve();
    void answer(QTcpSocket *socket, const QByteArray &request);
    QByteArray picture();

    int m_number;
    QHostAddress m_host;
    quint16 m_port = 80;
    QString m_path;
    QByteArray m_account;
    QTcpServer m_server;
    bool m_vehicle = false;
    int m_distance = 0;
    QByteArray m_picture;
    bool m_stale = true;
    int m_served = 0;
};
