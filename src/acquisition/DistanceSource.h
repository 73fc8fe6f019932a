#pragma once

#include <limits>
#include <optional>

// Something that knows the current front distance of the vehicle: the front
// scanner or the ODS distance sensor.
class DistanceSource
{
public:
    virtual ~DistanceSource() = default;
    virtual int currentDistance() const = 0;
    // The newest distance received at or before the station-clock time, never
    // a later one; nothing when none that old is known. A source without a
    // history of its readings gives its current distance.
    virtual std::optional<int> distanceAt(double time) const
    {
        (void)time;
        return currentDistance();
    }
    // True while the distance is live and frames may be tagged with it (the
    // front scanner while it measures, the distance sensor while its port is
    // open). Otherwise the side scanners keep their previous distance.
    virtual bool providesDistance() const { return true; }
    // Station-clock time up to which every distance that arrived has been
    // taken into distanceAt(): a frame that arrived later may need to wait for
    // it. A source that takes each reading as it comes is always caught up.
    virtual double caughtUpTo() const { return std::numeric_limits<double>::infinity(); }
};
