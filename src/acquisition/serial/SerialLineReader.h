#pragma once

#include "acquisition/serial/ReopeningPort.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

class cnComm;

// A serial device read on a thread of its own: the line is read as soon as
// bytes arrive, each read stamped with the station-clock time it was taken at,
// and supervised like every other device: a line that hangs up (or, for a
// device that streams, falls silent) is told once through LinkLost, closed
// and opened again every retry period until it works, and LinkRestored tells
// the device back. A port that cannot be opened at start is lost from the
// start and tried again the same way.
//
// A derived device decodes the bytes in bytesRead(), on the reader thread,
// and must call stopReader() in its own destructor.
class SerialLineReader : public QObject
{
    Q_OBJECT
public:
    // Bytes taken from the line at each read.
    static constexpr int ReadCapacity = 512;

    SerialLineReader(
        const char *logName, ReopeningPort::Silence silence, QObject *parent = nullptr);
    ~SerialLineReader() override;

    // Opens (or reopens) port N (1..1024) at the baud rate, 8 data bits, no
    // parity, one stop bit, and starts the reader. False for a port number out
    // of range (nothing is started) and for a port that does not open now
    // (its reader keeps trying it).
    bool open(int port, int baud);
    bool isOpen() const;
    // Ends the reader and closes the port.
    void close();

    void setSupervisionTimes(int silenceMs, int retryMs) { m_link.setTimes(silenceMs, retryMs); }
    // True from LinkLost() until LinkRestored().
    bool isLinkLost() const { return m_lost.load(); }

signals:
    // Emitted on the reader thread, once per fault; and the device is back.
    void LinkLost(QString reason);
    void LinkRestored();

protected:
    // On the reader thread: bytes read at the station-clock time `stamp`.
    virtual void bytesRead(const char *data, int length, double stamp) = 0;
    // On the reader thread, when the line is lost (before isLinkLost() says
    // so; perhaps more than once per fault).
    virtual void linkLost() { }
    void stopReader();

private:
    bool openLine();
    void run();

    const char *m_logName;
    int m_port = 0;
    QByteArray m_settings;
    std::unique_ptr<cnComm> m_comm;
    std::atomic<bool> m_running { false };
    std::atomic<bool> m_lost { false };
    ReopeningPort m_link { m_running };
    std::thread m_thread;
};
