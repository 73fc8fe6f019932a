#pragma once

#include "acquisition/serial/ReopeningPort.h"
#include "foundation/RecordWriter.h"

#include <QByteArray>

class CurtainMessageDecoder;
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class cnComm;
class ROD4ScannerFront;

// The light curtain on a serial line. Its reader thread decodes the curtain's
// messages into the beam pattern and, during a passage, writes one line per
// message into the passage's light-curtain record ("Pin.rec"): station time,
// front distance, pattern.
class LightCurtainReader : public QObject
{
    Q_OBJECT
public:
    // Results of initialize().
    enum { Ready = 0, PortNotOpened = 1, ThreadNotStarted = 2, NoData = 3 };

    static constexpr char StopByte = 0x04;

    explicit LightCurtainReader(QObject *parent = nullptr);
    ~LightCurtainReader() override;

    // The front scanner whose distance tags the curtain readings.
    void setFrontScanner(const ROD4ScannerFront *front) { m_front = front; }

    // Opens the port, sends the start-up frames and runs the reader for a 2 s
    // test: Ready, PortNotOpened, ThreadNotStarted or NoData.
    virtual int initialize();
    // What the operator is told of a failed start (a short text and the
    // notice's text); empty texts for Ready.
    struct StartNotice {
        QString info;
        QString text;
    };
    static StartNotice startNotice(int result);
    // Starts the reader thread (opening the port if needed); false when the
    // port cannot be opened or the thread cannot be created.
    virtual bool start();
    // Sends the stop byte thirty times.
    virtual void stop();
    virtual void openRecord(const QString &prefix);
    virtual void closeRecord();
    // Ends the reader and closes the port.
    virtual void shutdown();
    // Readies the reader for the next passage as the end of a passage does: a
    // reader still running (a passage that never ended) is ended, its record
    // closed and the curtain sent the stop byte; the last beam pattern and the
    // distances are forgotten. The port stays open.
    virtual void reset();

    // Supervision of a running reader: the curtain is lost when its line hangs
    // up, or when it falls silent for silenceMs after it has sent in this run;
    // a line that hung up is opened again every retryMs with the start-up
    // frames replayed. A reader started while the curtain is lost keeps trying.
    void setSupervisionTimes(int silenceMs, int retryMs);
    // True from LinkLost() until LinkRestored().
    bool isLinkLost() const { return m_link.isLost(); }

    void setRunning(bool running) { m_running.store(running); }
    bool isRunning() const { return m_running.load(); }

    int numberOfRays() const { return m_numberOfRays; }
    // The last decoded beam pattern.
    QByteArray beamPattern() const;
    int currentDistance() const { return m_currentDistance.load(); }

    // The three Modbus RTU frames that set the curtain up, CRC included.
    static QList<QByteArray> startupFrames();
    // CRC-16/Modbus (reflected 0xA001, start 0xFFFF).
    static quint16 modbusCrc(const QByteArray &data);
    static QByteArray withCrc(QByteArray frame);

signals:
    // Emitted on the reader thread, once per fault; and the curtain sends again.
    void LinkLost(QString reason);
    void LinkRestored();

private:
    void createPort();
    bool openPort();
    bool reopenPort();
    bool startReader(bool supervised);
    void sendStartupFrames();
    void joinThread();
    void run(bool supervised);
    void takeDistance();
    void recordPattern(const QByteArray &pattern);
    // Gives every whole message of a read its line.
    void takeMessages(CurtainMessageDecoder &decoder, const char *data, int n);

    std::atomic<bool> m_running { false };
    std::atomic<int> m_currentDistance { 0 };
    std::atomic<int> m_previousDistance { 0 };
    std::unique_ptr<cnComm> m_comm;
    int m_portNumber = 7;
    int m_numberOfRays = 12;
    mutable std::mutex m_patternMutex;
    QByteArray m_pattern;
    const ROD4ScannerFront *m_front = nullptr;
    std::mutex m_recordMutex;
    RecordWriter m_record;
    double m_time = 0.0;
    ReopeningPort m_link { m_running };
    std::thread m_thread;
};
