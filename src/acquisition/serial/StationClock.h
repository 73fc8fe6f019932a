#pragma once

// The station's high-resolution clock: every record time stamp is its seconds.
// One clock is the station clock at a time. Creating a clock makes it the
// station clock (its zero point is its creation); destroying the current clock
// leaves the station without one, and time stamps then go on counting from the
// last clock's zero point so that they never jump back. Reading the time is
// safe from any thread while another thread replaces the clock.
class StationClock
{
public:
    StationClock();
    ~StationClock();
    StationClock(const StationClock &) = delete;
    StationClock &operator=(const StationClock &) = delete;

    // Seconds since this clock was created.
    double elapsed() const;

    // Seconds of the station clock.
    static double now();
    // True while a clock object is the station clock.
    static bool exists();

private:
    long long m_startNanoseconds;
};
