#pragma once

#include "RecordedPassage.h"
#include "SimulatedDevice.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

// The simulated lane: its devices and the passage they play. Every frame period
// each device gets the lane's frame. Until every device is ready the lane is
// empty; then it plays emptyFrames empty-lane frames, the passage, and
// emptyFrames empty-lane frames again, and finishes. A queue plays the passage
// `queue` times with gapFrames empty-lane frames between two vehicles (when
// looping, without end).
class SimulatedLane : public QObject
{
    Q_OBJECT
public:
    struct Options {
        double rate = 25.0; // frames per second
        int emptyFrames = 75;
        bool loop = false;
        int queue = 1; // vehicles played one after the other
        int gapFrames = -1; // empty frames between two vehicles; emptyFrames when < 0
    };

    // A device dropped off the lane at a frame of the lane's play (counted
    // from the first frame played, across loops) for a number of frames.
    struct Drop {
        QString device;
        int atFrame = 0;
        int frames = 0;
    };

    SimulatedLane(
        const RecordedPassage &passage, const Options &options, QObject *parent = nullptr);

    // Adds a device; the lane owns it.
    void addDevice(std::unique_ptr<SimulatedDevice> device);
    const std::vector<std::unique_ptr<SimulatedDevice>> &devices() const { return m_devices; }
    // Starts every device and the frame clock; false with a message on failure.
    bool start(QString &error);
    // Adds a drop; false when no device of that name can be dropped.
    bool addDrop(const Drop &drop);
    // Passages played to the end so far.
    int passagesPlayed() const { return m_played; }

signals:
    // The passage has been played (and sent) once more.
    void passagePlayed(int count);
    // The last frame went out and nothing is left to play.
    void finished();

private:
    void tick();
    void sendStage(int stage, const LaneFrame &frame);
    LaneFrame frameAt(int index) const;
    int leadFrames() const;
    int afterFrames() const;
    bool lastVehicle() const;
    bool allReady() const;
    void finishWhenFlushed();
    void applyDrops();

    const RecordedPassage &m_passage;
    Options m_options;
    std::vector<std::unique_ptr<SimulatedDevice>> m_devices;
    QTimer m_clock;
    int m_index = -1; // position in the script; -1 while waiting for the devices
    int m_played = 0;
    int m_vehicle = 0; // the vehicle of the queue being played
    int m_framesPlayed = 0; // frames played since the lane started playing
    std::vector<Drop> m_drops;
    bool m_done = false;
};
