/*
 * Plays the front RSL 430 as a UDP sender. A FrontFaceScan built from the scanner's x and y
 * offsets and the RSL angle tables yields 901 values per frame. These go out as two datagrams
 * carrying the same scan number to the station's address and port. There is no connection or
 * handshake, so the scanner is ready from the start and a drop only silences it.
 */
#include "SimulatedRsl430Scanner.h"

#include "acquisition/RslAngleTables.h"

#include <QtEndian>

#include <cmath>

namespace {

constexpr int ScanValues = 901;

FrontFaceScan::Geometry rslGeometry(int x, int y)
{
    FrontFaceScan::Geometry g;
    g.x = x;
    g.y = y;
    g.sinOf = [](int i) { return i < RslTableSize ? RslSinTable[size_t(i)] : 1.0; };
    g.cosOf = [](int i) { return RslCosTable[size_t(i)]; };
    g.cosCount = RslTableSize;
    g.split = int(std::atan(double(x) / double(y)) * 572.958);
    return g;
}

} // namespace

SimulatedRsl430Scanner::SimulatedRsl430Scanner(
    const QHostAddress &station, quint16 port, int x, int y, QObject *parent)
    : SimulatedDevice(parent)
    , m_station(station)
    , m_port(port)
    , m_scene(rslGeometry(x, y), ScanValues)
{ }

bool SimulatedRsl430Scanner::start(QString &error)
{
    if (m_station.isNull() || m_port == 0) {
        error = QStringLiteral("front RSL 430: no station address to send to");
        return false;
    }
    // A source address is bound only when one is set, on a port the system picks (0).
    if (!m_source.isNull() && !m_socket.bind(m_source, 0)) {
        error = QStringLiteral("front RSL 430: cannot send from %1: %2")
                    .arg(m_source.toString(), m_socket.errorString());
        return false;
    }
    return true;
}

QString SimulatedRsl430Scanner::description() const
{
    return QStringLiteral("front RSL 430 datagrams to %1:%2").arg(m_station.toString()).arg(m_port);
}

QByteArray SimulatedRsl430Scanner::datagram(
    int fragment, std::uint32_t number, const std::vector<int> &values)
{
    const int first = fragment == 0 ? 0 : 490;
    const int count = fragment == 0 ? 490 : 411;
    // Fragment 0 carries values 0..489 in 20 + 980 = 1000 bytes, and fragment 1 carries values
    // 490..900 in 20 + 822 = 842 bytes; the total size goes into the first four bytes.
    QByteArray d(20 + 2 * count, '\0');
    char *p = d.data();
    qToLittleEndian<quint32>(quint32(d.size()), p);
    p[4] = 8;
    qToLittleEndian<quint16>(0xFEAF, p + 6);
    qToLittleEndian<quint16>(6, p + 12);
    qToLittleEndian<quint16>(quint16(fragment), p + 14);
    qToLittleEndian<quint32>(number, p + 16);
    for (int i = 0; i < count; ++i)
        qToLittleEndian<quint16>(quint16(values[size_t(first + i)]), p + 20 + 2 * i);
    return d;
}

void SimulatedRsl430Scanner::sendFrame(const LaneFrame &frame)
{
    if (m_dropped)
        return;
    int shown = 0;
    // Without a vehicle the scene gets distance 0 and shows the empty lane.
    const std::vector<int> values = m_scene.values(frame.vehicle ? frame.frontDistance : 0, &shown);
    // The warning fires once per scanner, for the first vehicle distance that shows in fewer than
    // three values.
    if (frame.vehicle && frame.frontDistance > 0 && shown < 3 && !m_warned && m_warning) {
        m_warned = true;
        m_warning(frame.frontDistance);
    }
    ++m_scan;
    m_socket.writeDatagram(datagram(0, m_scan, values), m_station, m_port);
    m_socket.writeDatagram(datagram(1, m_scan, values), m_station, m_port);
}
