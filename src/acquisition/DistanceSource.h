#pragma once

// Something that knows the current front distance of the vehicle: the front
// scanner or the ODS distance sensor.
class DistanceSource
{
public:
    virtual ~DistanceSource() = default;
    virtual int currentDistance() const = 0;
    // True while the distance is live and frames may be tagged with it (the
    // front scanner while it measures, the distance sensor while its port is
    // open). Otherwise the side scanners keep their previous distance.
    virtual bool providesDistance() const { return true; }
};
