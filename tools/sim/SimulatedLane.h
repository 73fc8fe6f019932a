#pragma once

#include "RecordedPassage.h"
#include "SimulatedDevice.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>
#include <random>
#include <vector>

// The simulated lane: its devices and the passage they play. Every frame period
// each device gets the lane's frame. Until every device is ready the lane is
// empty; then it plays emptyFrames empty-lane frames, the passage, and
// emptyFrames empty-lane frames again, and finishes. A queue plays `queue`
// vehicles with gapFrames empty-lane frames between two (when looping, without
// end); given several passages, the vehicles take them in turn, and with
// gapFramesMax above gapFrames each gap is drawn from that range (the same
// draws on every run).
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
        int gapFramesMax = -1; // each gap drawn from gapFrames..gapFramesMax when above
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
    // The vehicles take the passages in turn (at least one).
    SimulatedLane(std::vector<const RecordedPassage *> passages, const Options &options,
        QObject *parent = nullptr);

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
    const RecordedPassage &passage() const;
    int drawGap();

    std::vector<const RecordedPassage *> m_passages;
    Options m_options;
    std::vector<std::unique_ptr<SimulatedDevice>> m_devices;
    QTimer m_clock;
    int m_index = -1; // position in the script; -1 while waiting for the devices
    int m_played = 0;
    int m_vehicle = 0; // the vehicle of the queue being played
    int m_gap = 0; // empty frames after the current vehicle when another follows
    std::minstd_rand m_gaps { 7 };
    int m_framesPlayed = 0; // frames played since the lane started playing
    std::vector<Drop> m_drops;
    bool m_done = false;
};
