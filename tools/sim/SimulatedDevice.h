#pragma once

#include "LaneFrame.h"

#include <QObject>
#include <QString>

// One device of the simulated lane. The lane calls sendFrame() once per frame
// period for every device, devices of stage 0 (the distance sources) a little
// before those of stage 1, as a station sees its front scanner move before the
// side scanners report.
class SimulatedDevice : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts listening (or opens its line); false with a message on failure.
    virtual bool start(QString &error) = 0;
    // "left 127.0.0.1:9008" and the like, for the listening line.
    virtual QString description() const = 0;
    // True once the station has started the device's data stream; the lane
    // plays the passage only when every device is ready.
    virtual bool isReady() const = 0;
    virtual int stage() const { return 1; }
    virtual void sendFrame(const LaneFrame &frame) = 0;
    // The frames sent are going out; false while the device still has data queued.
    virtual bool isFlushed() const { return true; }
    // The name a drop schedule uses ("left", "right", "front"); empty when the
    // device cannot be dropped.
    virtual QString dropName() const { return {}; }
    // Drops the device off the lane (its connection is cut and nobody answers
    // at its address) and brings it back.
    virtual void setDropped(bool dropped) { Q_UNUSED(dropped); }
};
