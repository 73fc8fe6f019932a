#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include <termios.h>

// One serial port on a termios device. Port number N ("COM<N>") is mapped to a
// device path through the station file's serial mapping. Reads and writes
// never block: a read takes what the driver has queued, a write hands the bytes
// to the driver. A small monitor thread watches the line for received
// characters and line errors.
class cnComm
{
public:
    // Open flags.
    static constexpr int Overlapped = 0x1;

    // Parity codes of setLine.
    static constexpr int NoParity = 0;
    static constexpr int OddParity = 1;
    static constexpr int EvenParity = 2;
    static constexpr int MarkParity = 3;
    static constexpr int SpaceParity = 4;
    // Stop-bit codes of setLine.
    static constexpr int OneStopBit = 0;
    static constexpr int OneAndHalfStopBits = 1;
    static constexpr int TwoStopBits = 2;

    static constexpr int FirstPort = 1;
    static constexpr int LastPort = 1024;

    explicit cnComm(bool useMonitorThread = true, int openFlags = Overlapped);
    virtual ~cnComm();
    cnComm(const cnComm &) = delete;
    cnComm &operator=(const cnComm &) = delete;

    // Opens port 1..1024 with a settings text such as "9600,8,n,1" (baud, data
    // bits, parity n/o/e/m/s, stop bits 1/1.5/2). False if any step fails; the
    // port is then closed.
    bool open(int port, const char *settings = "9600,8,n,1");
    bool isOpen() const { return m_fd.load() >= 0; }
    virtual void close();

    // Driver queue sizes. The tty driver keeps its own fixed queues; the sizes
    // are kept for the record.
    bool setBufferSize(int inSize, int outSize);
    int inQueueSize() const { return m_inQueueSize; }
    int outQueueSize() const { return m_outQueueSize; }
    bool setLine(int baud, int dataBits, int parity, int stopBits);

    // Reads what is queued, at most capacity - 1 bytes, and NUL-terminates the
    // buffer. Returns 0 when the port is closed, nothing is queued, or line
    // errors were pending (the receive side is purged then).
    int read(char *buffer, int capacity, int timeoutMs);
    // Hands the bytes to the driver; returns the count taken at once.
    int write(const char *data, int length);
    // Waits at most timeoutMs for received bytes or a line error; true when
    // the next read has something to report.
    bool waitForInput(int timeoutMs) const;
    // True when the line has hung up: the device (or its adapter) is gone, and
    // only closing and opening the port again can bring it back.
    bool isHungUp() const;

    int port() const { return m_port; }
    QString deviceName() const { return m_deviceName; }

    // Called on the monitor thread when received characters are waiting.
    // Nothing is notified unless a receiver is set.
    void setReceiveNotification(std::function<void(int port)> receiver, int threshold = 0);

    // Parses a settings text; false when it is not of the form above.
    struct LineSettings {
        int baud = 9600;
        int dataBits = 8;
        int parity = NoParity;
        int stopBits = OneStopBit;
    };
    static bool parseSettings(const char *text, LineSettings &settings);
    // Puts baud, data bits, parity and stop bits into a line settings block;
    // false (block untouched) for values the driver does not know.
    static bool lineTermios(termios &tio, int baud, int dataBits, int parity, int stopBits);

protected:
    virtual void notifyReceive();
    virtual bool openHandle();
    virtual bool setupPort();

private:
    bool startMonitor();
    void stopMonitor();
    void monitorLoop();
    bool linePending() const;

    int m_port = 0;
    std::atomic<int> m_fd { -1 };
    std::mutex m_fdMutex; // read and write against close from another thread
    QString m_deviceName;
    int m_openFlags = Overlapped;
    int m_inQueueSize = 4096;
    int m_outQueueSize = 4096;
    std::thread m_monitor;
    int m_wakeFd = -1;
    std::mutex m_notifyMutex;
    std::function<void(int)> m_receiver;
    int m_notifyThreshold = 0;
    std::atomic<bool> m_monitorRunning { false };
    bool m_useMonitorThread = true;
};
