#pragma once

#include <cstdint>

// When a passage began and ended, on the station clock: the receipt time of its
// entering frame (the first that saw the vehicle) and of its leaving frame (the
// one after which the lane counted as empty again), or the time it was cut
// short. Whatever else arrived in between (a wheel of the axle sensor, a
// reading of the scale) arrived while the vehicle was in the lane, however late
// anyone looks at it. The engine numbers its passages from 1; number 0 is none.
struct PassageSpan {
    std::uint64_t number = 0;
    double entered = -1.0;
    double left = -1.0; // below 0 while the vehicle is in the lane

    bool began() const { return number != 0; }
    bool ended() const { return began() && left >= 0.0; }
    // Whether something that arrived at this station-clock time arrived
    // during the passage (up to now, while it is under way).
    bool holds(double time) const
    {
        return began() && time >= entered && (!ended() || time <= left);
    }
};
