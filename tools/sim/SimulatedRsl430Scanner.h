#pragma once

#include "FrontFaceScan.h"
#include "SimulatedDevice.h"

#include <QHostAddress>
#include <QUdpSocket>

#include <cstdint>
#include <functional>

// A Leuze RSL 430 front scanner: every frame it sends one scan of 901 values
// (0.1 deg steps) as two distance datagrams (type 6, fragment 0 with values
// 0-489, fragment 1 with 490-900) to the station's address and port. The scan
// shows the station's empty lane or a vehicle face at the frame's front distance.
class SimulatedRsl430Scanner : public SimulatedDevice
{
    Q_OBJECT
public:
    SimulatedRsl430Scanner(
        const QHostAddress &station, quint16 port, int x, int y, QObject *parent = nullptr);

    bool start(QString &error) override;
    QString description() const override;
    // Datagrams need no start-up: the station listens from its initialisation on.
    bool isReady() const override { return true; }
    int stage() const override { return 0; }
    void sendFrame(const LaneFrame &frame) override;
    // A dropped scanner sends nothing (as one that lost its power or cable).
    QString dropName() const override { return QStringLiteral("front"); }
    void setDropped(bool dropped) override { m_dropped = dropped; }

    void setWarning(std::function<void(int distance)> warning) { m_warning = std::move(warning); }
    // Sends from this address (the station file's "TCP/IPFront"), as the
    // station hears only its front scanner.
    void setSourceAddress(const QHostAddress &source) { m_source = source; }
    std::uint32_t scansSent() const { return m_scan; }

    // The two datagrams of scan `number` with the given 901 values.
    static QByteArray datagram(int fragment, std::uint32_t number, const std::vector<int> &values);

private:
    QHostAddress m_station;
    QHostAddress m_source;
    quint16 m_port;
    FrontFaceScan m_scene;
    QUdpSocket m_socket;
    std::uint32_t m_scan = 0;
    std::function<void(int)> m_warning;
    bool m_warned = false;
    bool m_dropped = false;
};
