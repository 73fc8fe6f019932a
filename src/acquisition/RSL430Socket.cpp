/*
 * Receives the RSL 430's distance scans as UDP datagrams on a bound local port and turns each
 * completed scan into a front distance. socketReadyRead() drains pending datagrams, discards those
 * not sent by the configured scanner address, and passes the rest to handleDatagram(), which
 * checks type, fragment number and size. The two fragments of a scan share a scan number. The
 * first datagram with a newer number starts the scan, and the next one with the same number
 * completes m_scan and runs IsObjectIn() against the background from buildBackground(), emitting
 * Scanning with the nearest distance or 0. A size mismatch emits SettingError and stops draining
 * for that round.
 */
#include "acquisition/RSL430Socket.h"

#include "acquisition/FrontObjectDetection.h"
#include "acquisition/RslAngleTables.h"
#include "foundation/LoggingCategories.h"
#include "foundation/RecordTokenizer.h"
#include "foundation/StationSettings.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QNetworkDatagram>
#include <QTextStream>
#include <QUdpSocket>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Equals 1800/π, converting radians to tenths of a degree, the unit in which buildBackground()
// compares its split against the table angles.
constexpr double RadiansToTenthDegrees = 572.958;

// Little-endian whatever the host order is. The caller must ensure that four bytes exist at the
// offset.
std::uint32_t readU32(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

std::uint16_t readU16(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

} // namespace

// The range end comes from Calibration/FrontEnd (default 885, with the fraction truncated), and
// the count is recomputed from it. The socket's signals are connected once here.
RSL430Socket::RSL430Socket(int port, QObject *parent)
    : QObject(parent)
    , m_socket(new QUdpSocket(this))
    , m_port(port)
{
    m_rangeEnd = RecordTokenizer::truncToInt(
        StationSettings::value(QStringLiteral("Calibration/FrontEnd"), QStringLiteral("885"))
            .toString()
            .toDouble());
    m_count = m_rangeEnd - m_rangeStart;
    connect(m_socket, &QUdpSocket::connected, this, &RSL430Socket::socketConnected);
    connect(m_socket, &QUdpSocket::disconnected, this, &RSL430Socket::socketConnectionClosed);
    connect(m_socket, &QUdpSocket::readyRead, this, &RSL430Socket::socketReadyRead);
    connect(m_socket, &QUdpSocket::errorOccurred, this, &RSL430Socket::socketError);
}

RSL430Socket::~RSL430Socket()
{
    m_socket->close();
}

quint16 RSL430Socket::localPort() const
{
    return m_socket->localPort();
}

// Binds the UDP socket to the given local address and port and remembers both for listenAgain(). A
// failed bind is only logged, and isListening() then returns false.
void RSL430Socket::connectToServer(const QString &ip, int port)
{
    qCDebug(lcAcquisition) << "trying to connect to server";
    m_localAddress = ip;
    m_localPort = port;
    if (!m_socket->bind(QHostAddress(ip), quint16(port)))
        qCWarning(lcAcquisition, "RSL 430: cannot listen on %s:%d: %s", qPrintable(ip), port,
            qPrintable(m_socket->errorString()));
}

bool RSL430Socket::isListening() const
{
    return m_socket->state() == QAbstractSocket::BoundState;
}

// Closes the socket and rebinds it to the remembered address. The result is whether the socket is
// bound afterwards.
bool RSL430Socket::listenAgain()
{
    m_socket->close();
    connectToServer(m_localAddress, m_localPort);
    return isListening();
}

int RSL430Socket::socketConnected()
{
    qCDebug(lcAcquisition).noquote() << "we are connected to the server " + m_socket->peerName()
            + " at the port " + QString::number(m_socket->peerPort()) + " via the socket "
            + QString::number(m_socket->socketDescriptor());
    return 1;
}

void RSL430Socket::socketConnectionClosed()
{
    qCDebug(lcAcquisition) << "the connection was closed";
}

void RSL430Socket::socketError(QAbstractSocket::SocketError e)
{
    qCWarning(lcAcquisition, "socket error number %d", int(e));
}

void RSL430Socket::closeSocket()
{
    m_socket->close();
}

// Writes the text as Latin-1 followed by a newline. The mutex keeps concurrent senders from
// interleaving.
void RSL430Socket::sendToServer(const QString &data)
{
    QMutexLocker lock(&m_writeMutex);
    QTextStream out(m_socket);
    out << data.toLatin1() << '\n';
    out.flush();
    qCDebug(lcAcquisition).noquote() << "data sent to server: " + data;
}

// Each bound setter recomputes the count as end minus start.
void RSL430Socket::setRangeStart(int i)
{
    m_rangeStart = i;
    m_count = m_rangeEnd - m_rangeStart;
}

void RSL430Socket::setRangeEnd(int i)
{
    m_rangeEnd = i;
    m_count = m_rangeEnd - m_rangeStart;
}

void RSL430Socket::setScannerRotate(int i)
{
    m_rotation = i;
}

void RSL430Socket::setHighestValue(int i)
{
    m_highestValue = i;
}

// Fills one expected empty-lane range per table angle. Beams before the split angle atan(x/y) get
// y/cos(angle), and those after get x/sin(angle). For example, x = y gives atan 1 ≈ 0.785 rad, so
// the split is 450. The window is reset to the whole table, starting at 0.
bool RSL430Socket::buildBackground(int x, int y)
{
    m_background.clear();
    m_count = RslTableSize;
    m_rangeStart = 0;
    const int split
        = RecordTokenizer::truncToInt(std::atan(double(x) / double(y)) * RadiansToTenthDegrees)
        - m_rangeStart;
    m_background.assign(size_t(RslTableSize), 0);
    for (int j = 0; j < RslTableSize; ++j) {
        const int angle = m_rotation + m_rangeStart + j;
        // Angles outside the tables stay 0: such a value never counts as an object.
        if (angle < 0 || angle >= RslTableSize)
            continue;
        m_background[size_t(j)] = j < split
            ? RecordTokenizer::truncToInt(y / RslCosTable[size_t(angle)])
            : RecordTokenizer::truncToInt(x / RslSinTable[size_t(angle)]);
        qCDebug(lcAcquisition, "BackgroundDatas[%d]:%d\n", j, m_background[size_t(j)]);
    }
    return true;
}

// A beam counts when it lies at least 51 mm nearer than the background and its gaps to its
// neighbours are below d × NeighbourFactor. The nearest qualifying |d·sin(angle)| becomes
// m_distance only when at least minimum beams qualify; otherwise m_distance keeps its old value.
bool RSL430Socket::IsObjectIn(int minimum)
{
    if (m_background.empty())
        return false;
    // The window never reaches past the background or the scan's values.
    const int end = std::min({ m_count, int(m_background.size()), ScanValues - 1 });
    const int first = std::max(m_rangeStart, 0);
    int qualifying = 0;
    int nearest = FrontObjectDetection::NoObject;
    for (int i = first; i < end; ++i) {
        const int angle = i + m_rotation + m_rangeStart;
        if (angle < 0 || angle >= RslTableSize)
            continue;
        const int d = value(i);
        if (m_background[size_t(i)] - d < 51)
            continue;
        const double tolerance = d * FrontObjectDetection::NeighbourFactor;
        bool qualifies = false;
        if (i == 0)
            qualifies = tolerance > std::abs(d - value(1));
        else if (i == end - 1)
            qualifies = std::abs(tolerance) > std::abs(d - value(i - 1));
        else
            qualifies
                = tolerance > std::abs(d - value(i + 1)) && tolerance > std::abs(d - value(i - 1));
        if (!qualifies)
            continue;
        ++qualifying;
        nearest = std::min(
            nearest, RecordTokenizer::truncToInt(std::abs(d * RslSinTable[size_t(angle)])));
    }
    if (qualifying < minimum)
        return false;
    m_distance = nearest;
    return true;
}

// For example, after scan 4294967295, scan 1 is 2 ahead and counts as newer, while scan 4294967290
// is 5 behind and is dropped.
bool RSL430Socket::isNewerScan(std::uint32_t scanNumber) const
{
    // Serial-number order: the 32-bit counter may wrap, and a scan counts as
    // newer when it lies less than half the counter's range ahead.
    return !m_haveScan || std::int32_t(scanNumber - m_currentScan) > 0;
}

// Fragment 0 fills the first Fragment0Values slots of m_scan and fragment 1 the slots after them.
// Values are copied raw and byte-swapped only on big-endian hosts. The caller has already checked
// that the datagram holds them.
void RSL430Socket::storeFragment(int fragment, const QByteArray &datagram)
{
    const int offset = fragment == 0 ? 0 : Fragment0Values;
    const int values = fragment == 0 ? Fragment0Values : Fragment1Values;
    std::memcpy(m_scan.data() + offset, datagram.constData() + HeaderSize,
        size_t(values) * sizeof(std::uint16_t));
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
        for (int i = offset; i < offset + values; ++i)
            m_scan[size_t(i)] = qFromLittleEndian(m_scan[size_t(i)]);
    }
}

RSL430Socket::DatagramOutcome RSL430Socket::handleDatagram(const QByteArray &datagram)
{
    if (datagram.size() < HeaderSize) {
        qCDebug(
            lcAcquisition, "RSL 430: datagram of %lld bytes ignored", qlonglong(datagram.size()));
        return DatagramOutcome::Ignored;
    }
    if (readU16(datagram, 12) != DistanceDatagramType)
        return DatagramOutcome::Ignored;
    const int fragment = readU16(datagram, 14);
    if (fragment != 0 && fragment != 1) {
        qCDebug(lcAcquisition, "RSL 430: fragment number %d ignored", fragment);
        return DatagramOutcome::Ignored;
    }
    // The first word is the datagram length in bytes. Minus the header and halved, it gives the
    // number of 16-bit values.
    const qint64 announced = (qint64(readU32(datagram, 0)) - HeaderSize) / 2;
    const int expected = fragment == 0 ? Fragment0Values : Fragment1Values;
    // The values must be announced and also be there.
    if (announced != expected || datagram.size() < HeaderSize + 2 * expected) {
        qCWarning(lcAcquisition,
            "RSL 430: fragment %d announces %lld values in a datagram of %lld bytes, expected %d",
            fragment, announced, qlonglong(datagram.size()), expected);
        emit SettingError(fragment);
        return DatagramOutcome::SizeError;
    }
    const std::uint32_t scanNumber = readU32(datagram, 16);
    // A later datagram of the current scan completes it, and detection needs at least 2 qualifying
    // beams. Scanning carries the distance, or 0 when there is no object, and a detection at 0
    // emits nothing.
    if (m_haveScan && scanNumber == m_currentScan) {
        storeFragment(fragment, datagram);
        if (IsObjectIn(2)) {
            qCDebug(lcAcquisition) << "object in" << m_distance;
            if (m_distance > 0)
                emit Scanning(m_distance);
        } else {
            emit Scanning(0);
        }
        return DatagramOutcome::Detected;
    }
    // An older scan number is dropped. A newer one restarts the scan, overwriting the slots of the
    // fragment it brings.
    if (!isNewerScan(scanNumber))
        return DatagramOutcome::Dropped;
    m_currentScan = scanNumber;
    m_haveScan = true;
    storeFragment(fragment, datagram);
    return DatagramOutcome::Stored;
}

// An address that does not parse leaves m_scanner null, and isFromScanner() then rejects every
// sender.
void RSL430Socket::setScannerAddress(const QString &address)
{
    m_scannerText = address.trimmed();
    m_scanner = QHostAddress(m_scannerText);
    if (m_scanner.isNull())
        qCWarning(lcAcquisition).noquote()
            << "RSL 430: the front scanner address" << m_scannerText
            << "is not an IP address; no distance datagram will be taken";
}

// The comparison treats IPv4-mapped IPv6 addresses as IPv4. Each other sender is logged once by
// name, up to MaxNamedSenders; beyond that only a counter grows.
bool RSL430Socket::isFromScanner(const QHostAddress &sender)
{
    if (!m_scanner.isNull() && sender.isEqual(m_scanner, QHostAddress::ConvertV4MappedToIPv4))
        return true;
    const QString text = sender.toString();
    if (m_foreignSenders.contains(text))
        return false;
    if (m_foreignSenders.size() < MaxNamedSenders) {
        m_foreignSenders.insert(text);
        qCWarning(lcAcquisition).noquote()
            << "RSL 430: datagrams from" << text << "ignored; only the front scanner"
            << m_scannerText << "(TCP/IPFront) is heard";
        return false;
    }
    // A flood of (possibly forged) source addresses: neither the list nor the
    // log grows any more. The count is logged at each power of two.
    ++m_unnamedForeignDatagrams;
    // x & (x − 1) is 0 only for powers of two, so the 1st, 2nd, 4th, 8th and later such datagrams
    // are logged.
    if ((m_unnamedForeignDatagrams & (m_unnamedForeignDatagrams - 1)) == 0)
        qCWarning(lcAcquisition).noquote()
            << "RSL 430:" << m_unnamedForeignDatagrams
            << "datagrams ignored from senders beyond the" << MaxNamedSenders
            << "named ones; only the front scanner" << m_scannerText << "(TCP/IPFront) is heard";
    return false;
}

void RSL430Socket::socketReadyRead()
{
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        // Datagrams from other senders are received and discarded here, so they leave the pending
        // queue.
        if (!isFromScanner(datagram.senderAddress()))
            continue;
        // After a size error the datagrams still pending wait for the next readyRead.
        if (handleDatagram(datagram.data()) == DatagramOutcome::SizeError)
            return;
    }
}
