#pragma once

// Something that knows the current front distance of the vehicle: the front
// scanner or the ODS distance sensor.
class DistanceSource
{
public:
    virtual ~DistanceSource() = default;
    virtual int currentDistance() const = 0;
};
