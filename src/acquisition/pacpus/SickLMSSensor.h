#pragma once

#include "acquisition/pacpus/AbstractSickSensor.h"
#include "acquisition/pacpus/ScanMessage.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

namespace pacpus {

class SickSocket;

// A SICK LMS front scanner on TCP (CoLa-A telegrams): configures the scan
// output, subscribes to scan data, cuts the received bytes into telegrams,
// decodes the scans, compares the DIST1 channel with a synthetic empty-lane
// background and reports the nearest object's distance through Scanning
// (0 when a scan shows none). Optionally appends every scan's raw channel
// values to "<name>_data.utc".
class SickLMSSensor : public AbstractSickSensor
{
    Q_OBJECT
public:
    // The station setting that holds the scanner's access password (user level 03).
    static constexpr const char *AccessPasswordKey = "TCP/FrontAccessPassword";
    static constexpr const char *DefaultAccessPassword = "7D3A0E6B";
    // A telegram longer than this without its ETX is dropped.
    static constexpr qsizetype MaxTelegramBytes = 1 << 20;

    SickLMSSensor(
        QObject *parent, const QString &name, const QString &host, int port, bool recording);
    ~SickLMSSensor() override;

    QString recordingFileName() const { return m_recordingFileName; }
    bool isRecording() const { return m_recordingFile.isOpen(); }
    int distance() const { return m_distance; }
    int frequency() const { return m_frequency; }
    int resolution() const { return m_resolution; }
    int startAngle() const { return m_startAngle; }
    int stopAngle() const { return m_stopAngle; }
    int rangeStart() const { return m_rangeStart; }
    int count() const { return m_count; }
    const std::vector<int> &background() const { return m_background; }
    SickSocket *socket() const { return m_socket.get(); }
    // Bytes waiting for the rest of their telegram.
    qsizetype pendingBytes() const { return m_buffer.size(); }

    bool buildSyntheticBackground(int x, int y);
    // Detection on the DIST1 channel of a decoded scan with a minimum count of object values.
    bool detectObject(const ScanMessage &scan, int minimum);
    // Feeds received bytes as the socket's events do; exposed for the fuzz target.
    void receiveBytes(const QByteArray &bytes);

    // True while the TCP link to the scanner is up.
    bool isLinkUp() const;
    // Closes the link after a loss; what was received of it is dropped.
    void closeLink();
    // Connects again and replays the start-up telegrams.
    void restartScanning();

signals:
    void Scanning(int distance);
    // The link closed or could not be made (not by this sensor).
    void LinkClosed(QString reason);

public slots:
    void stopScanning() override;
    void startScanning() override;
    void configure();

protected:
    void customEvent(QEvent *event) override;

private:
    void sendCommand(const QString &command);
    void cutMessages();
    void handleMessage(ScanMessage &message);
    void handleScanData(ScanMessage &message);
    void handleScanConfiguration(const ScanMessage &message);
    void openRecording();
    void recordScan(const ScanMessage &scan);

    QString m_name;
    QString m_host;
    int m_port = 0;
    bool m_recording = false;
    QString m_recordingFileName;
    std::deque<ScanMessage> m_messages;
    QByteArray m_buffer;
    int m_frequency = 0;
    int m_resolution = 0;
    int m_startAngle = 0;
    int m_stopAngle = 0;
    QFile m_recordingFile;
    std::unique_ptr<SickSocket> m_socket;
    std::vector<int> m_background;
    int m_rangeStart = 0;
    int m_rangeEnd = 510;
    int m_count = 510;
    int m_rotation = 0;
    int m_distance = 0;
};

} // namespace pacpus
