#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class QUdpSocket;

// Leuze RSL 430 as the front scanner: receives the scanner's measurement
// datagrams on a local UDP port, puts the two fragments of each scan together,
// compares the scan with a synthetic empty-lane background and reports the
// horizontal distance of the nearest object (0 when a scan shows none).
//
// Only distance datagrams (type 6) are used. A scan is fragment 0 with values
// 0-489 (1000 bytes) and fragment 1 with values 490-900 (842 bytes); other
// sizes are reported through SettingError(fragment).
class RSL430Socket : public QObject
{
    Q_OBJECT
public:
    static constexpr int HeaderSize = 20;
    static constexpr int Fragment0Values = 490;
    static constexpr int Fragment1Values = 411;
    static constexpr int ScanValues = Fragment0Values + Fragment1Values;
    static constexpr int DistanceDatagramType = 6;

    // What became of one datagram.
    enum class DatagramOutcome {
        Ignored, // not a usable distance fragment (other type, too short, other fragment number)
        Stored, // first fragment of a newer scan
        Dropped, // fragment of an older scan
        Detected, // completed the current scan; Scanning was emitted
        SizeError, // announced the wrong size; SettingError was emitted
    };

    explicit RSL430Socket(int port, QObject *parent = nullptr);
    ~RSL430Socket() override;

    int distance() const { return m_distance; }
    int rangeStart() const { return m_rangeStart; }
    int rangeEnd() const { return m_rangeEnd; }
    int count() const { return m_count; }
    const std::vector<int> &background() const { return m_background; }
    // The local port the socket is bound to (useful after binding port 0).
    quint16 localPort() const;
    // True while the socket listens on its local address and port.
    bool isListening() const;
    // Listens again on the address and port of the last connectToServer().
    bool listenAgain();
    // The scanner's address ("TCP/IPFront"): datagrams from anyone else are
    // dropped. The first MaxNamedSenders foreign senders are logged once each;
    // datagrams of any further sender are only counted.
    void setScannerAddress(const QString &address);
    bool isFromScanner(const QHostAddress &sender);
    static constexpr int MaxNamedSenders = 64;
    // Foreign senders logged by name so far (at most MaxNamedSenders).
    int namedForeignSenders() const { return int(m_foreignSenders.size()); }
    // Datagrams dropped from foreign senders beyond those named.
    qint64 unnamedForeignDatagrams() const { return m_unnamedForeignDatagrams; }
    // Handles one received datagram as the socket does; exposed for the
    // datagram handler's fuzz target and benchmarks.
    DatagramOutcome handleDatagram(const QByteArray &datagram);

signals:
    void configuration();
    void Scanning(int distance);
    void SettingError(int code);

public slots:
    void connectToServer(const QString &ip, int port);
    int socketConnected();
    void socketReadyRead();
    void closeSocket();
    void sendToServer(const QString &data);
    bool buildBackground(int x, int y);
    void setRangeStart(int i);
    void setRangeEnd(int i);
    void setScannerRotate(int i);
    void setHighestValue(int i);
    bool IsObjectIn(int count);

protected slots:
    void socketConnectionClosed();
    void socketError(QAbstractSocket::SocketError e);

private:
    void storeFragment(int fragment, const QByteArray &datagram);
    bool isNewerScan(std::uint32_t scanNumber) const;
    int value(int index) const { return m_scan[size_t(index)]; }

    QUdpSocket *m_socket = nullptr;
    int m_port = 0;
    QString m_localAddress;
    int m_localPort = 0;
    QString m_scannerText;
    QHostAddress m_scanner;
    QSet<QString> m_foreignSenders;
    qint64 m_unnamedForeignDatagrams = 0;
    QMutex m_writeMutex;
    std::vector<int> m_background;
    int m_rangeStart = 0;
    int m_rangeEnd = 0;
    int m_count = 0;
    int m_rotation = 0;
    int m_distance = 0;
    int m_highestValue = 0;
    std::uint32_t m_currentScan = 0;
    bool m_haveScan = false;
    // The 16-bit values of the current scan (2000 bytes).
    std::array<std::uint16_t, 1000> m_scan {};
};
