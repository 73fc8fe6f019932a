#pragma once

#include "acquisition/DistanceSource.h"
#include "acquisition/serial/ReopeningPort.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

class cnComm;

// The ODS distance sensor on a serial line: the side scanners' distance source
// when the front scanner is absent. Its thread reads the sensor's decimal
// readings; a reading too short to hold a distance is replaced by the linear
// continuation of the last two. While it runs, the thread's own station clock
// is the station clock.
class OdsReader : public QObject, public DistanceSource
{
    Q_OBJECT
public:
    explicit OdsReader(QObject *parent = nullptr);
    ~OdsReader() override;

    // Opens the port and starts the reader thread; false when either fails.
    virtual bool initialize();
    int currentDistance() const override { return m_distance.load(); }
    // The distance is live while the port is open.
    bool providesDistance() const override { return isOpen(); }
    bool isOpen() const;
    // Why the last initialize() failed, for the operator; empty after a success.
    QString lastError() const { return m_lastError; }
    void setRunning(bool running) { m_running.store(running); }
    bool isRunning() const { return m_running.load(); }
    // Clears the running flag and waits for the thread, which closes the port.
    virtual void stop();

    // Supervision of the running reader: the sensor streams its readings, so
    // it is lost when its line hangs up or nothing arrives for silenceMs; a
    // line that hung up is opened again every retryMs.
    void setSupervisionTimes(int silenceMs, int retryMs);
    // True from LinkLost() until LinkRestored().
    bool isLinkLost() const { return m_link.isLost(); }

    // The next distance from one read of the sensor (text NUL-terminated,
    // length bytes received), or nothing when the read was too short to count.
    static bool nextDistance(
        const char *text, int length, int previous, int beforePrevious, int &distance);
    // The processor the reader thread is pinned to for a machine with the given
    // number of logical processors, or -1.
    static int pinnedProcessor(unsigned logicalProcessors);

signals:
    // Emitted on the reader thread, once per fault; and the sensor sends again.
    void LinkLost(QString reason);
    void LinkRestored();

private:
    void run();
    bool openPort();

    std::atomic<bool> m_running { false };
    std::atomic<int> m_distance { 0 };
    int m_previous = 0;
    int m_beforePrevious = 0;
    std::unique_ptr<cnComm> m_comm;
    QString m_lastError;
    int m_port = 2;
    int m_baud = 115200;
    ReopeningPort m_link { m_running };
    std::thread m_thread;
};
