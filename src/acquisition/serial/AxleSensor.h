#pragma once

#include "acquisition/serial/SerialLineReader.h"
#include "foundation/AxleBlock.h"

#include <QTimer>

#include <atomic>
#include <mutex>
#include <vector>

class DistanceSource;

// The axle-distance sensor on its serial line. While a vehicle passes, the
// sensor sends one code character per wheel event ('A', 'B' or 'C'); each
// becomes an event with the front distance at the time its byte was read off
// the line, on the sensor's reader thread, however late the window polls, and
// keeps that time (station clock), by which the owner tells the events of a
// passage from those before and after it. The owner connects the poll timer
// (created with 10 ms, started with 20 ms) to its poll slot, which calls
// poll() to take the events read since.
//
// The sensor is quiet between vehicles: only a line that hangs up (or a port
// that does not open) loses it; its line is opened again every retry period.
class AxleSensor : public SerialLineReader
{
    Q_OBJECT
public:
    static constexpr int CreatedMs = 10;
    static constexpr int PollMs = 20;
    // Events kept for the window between two polls at most.
    static constexpr size_t MaxPending = 4096;

    // An event and the station-clock time its byte was read off the line.
    struct Reading {
        AxleEvent event;
        double time = 0.0;
    };

    explicit AxleSensor(const DistanceSource *distance, QObject *parent = nullptr);
    ~AxleSensor() override;

    QTimer &timer() { return m_timer; }

    // Discards the events read so far and starts the poll timer at 20 ms.
    void startPolling();
    void stopPolling() { m_timer.stop(); }
    bool isPolling() const { return m_timer.isActive(); }

    // One poll: every event read since the last poll is appended to events,
    // in arrival order. Returns the number of events added.
    int poll(std::vector<AxleEvent> &events);
    // The same with the time each event's byte arrived.
    int poll(std::vector<Reading> &readings);
    // Events read and not yet polled.
    size_t pendingEvents() const;
    // Events read since the sensor was made.
    size_t eventsRead() const { return m_eventsRead.load(); }

    // The codes among received bytes, in order.
    static QByteArray eventCodes(const char *data, int length);

protected:
    void bytesRead(const char *data, int length, double stamp) override;

private:
    const DistanceSource *m_distance;
    QTimer m_timer;
    mutable std::mutex m_mutex;
    std::vector<Reading> m_pending;
    std::atomic<size_t> m_eventsRead { 0 };
};
