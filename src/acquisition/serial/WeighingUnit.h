#pragma once

#include "acquisition/serial/ScaleFrameDecoder.h"
#include "acquisition/serial/SerialLineReader.h"

#include <QTimer>

#include <mutex>

// The weighing scale on its serial line: its reader thread decodes the
// scale's continuous output into weights, each with the station-clock time it
// was read at; the poll timer (10 ms) hands them to the window. The owner
// connects the timer to its poll slot, which calls poll(); the unit itself
// never starts polling.
//
// A line that hangs up (or a port that does not open) loses the scale: its
// reading is forgotten then, and the line is opened again every retry period.
// A scale may pause its output: a quiet line is no fault, but a reading keeps
// its time, so that an old one is never taken for a new vehicle's.
class WeighingUnit : public SerialLineReader
{
    Q_OBJECT
public:
    static constexpr int PollMs = 10;

    explicit WeighingUnit(QObject *parent = nullptr);
    ~WeighingUnit() override;

    QTimer &timer() { return m_timer; }

    // One poll: true when a new weight was read since the last poll, it is
    // then currentWeight().
    bool poll();
    int currentWeight() const { return m_weight; }
    // The station-clock time of the newest reading of the live scale; negative
    // when there is none (none yet, or the scale was lost since).
    double readingTime() const;
    int framesSkipped() const;

protected:
    void bytesRead(const char *data, int length, double stamp) override;
    void linkLost() override;

private:
    QTimer m_timer;
    mutable std::mutex m_mutex;
    ScaleFrameDecoder m_decoder;
    int m_latest = 0;
    double m_latestTime = -1.0;
    bool m_fresh = false;
    int m_weight = 0;
};
