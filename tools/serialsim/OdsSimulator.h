#pragma once

#include "PseudoTerminal.h"

#include <QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A simulated ODS distance sensor on a pseudo-terminal: sends the current
// distance as a decimal line ("01234\r\n") every period. The distance is set
// from outside, or follows a front record's distances by time once played.
class OdsSimulator
{
public:
    struct Point {
        double time = 0.0;
        int distance = 0;
    };

    OdsSimulator();
    ~OdsSimulator();

    // Reads the time and distance of every frame of a front record.
    bool loadFrontRecord(const QString &path);
    const std::vector<Point> &track() const { return m_track; }
    // Plays the loaded track from its first frame; the distance then follows it.
    void play();
    // Distance of the track at a time from its start (held at both ends).
    int distanceAt(double seconds) const;

    PseudoTerminal &line() { return m_line; }
    const PseudoTerminal &line() const { return m_line; }
    bool start(int periodMs = 10);
    void stop();

    void setDistance(int distance);
    int distance() const;
    int readingsSent() const { return m_readings.load(); }

    static QByteArray reading(int distance);

private:
    void run(int periodMs);

    PseudoTerminal m_line;
    std::vector<Point> m_track;
    std::atomic<int> m_distance { 0 };
    std::atomic<bool> m_playing { false };
    std::atomic<long long> m_playStart { 0 };
    std::atomic<bool> m_running { false };
    std::atomic<int> m_readings { 0 };
    std::thread m_thread;
};
