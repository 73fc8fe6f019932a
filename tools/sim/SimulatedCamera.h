#pragma once

#include "SimulatedDevice.h"

#include <QByteArray>
#include <QHostAddress>
#include <QImage>
#include <QTcpServer>

class QTcpSocket;

// A network camera of the lane: serves snapshots over HTTP where the station
// looks for its camera (address and path from V1.0/CameraSnapshotUrl and the
// camera's address setting), asking for the station's camera account when a
// password is set. Camera 1 looks at the front of the vehicles, camera 2 at
// their rear: while a vehicle is in the lane (from its first frame until
// VehicleHoldFrames frames after its last, when the station has taken its
// pictures) the picture shows a drawn front or rear view of it, otherwise the
// empty lane.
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
    bool seesVehicle() const { return m_vehicle; }

    // Frames (1.6 s at 25 Hz: the station takes its pictures when 29 empty
    // frames followed the vehicle) for which the vehicle stays in view.
    static constexpr int VehicleHoldFrames = 40;
    // The picture of camera number: the lane, with the vehicle or without.
    static QImage render(int number, bool vehicle);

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
    int m_framesSinceVehicle = 0;
    QByteArray m_picture;
    bool m_stale = true;
    int m_served = 0;
};
