/*
 * Drives the simulated lane from one frame clock. Each tick picks the lane's frame for the current
 * position in the script and hands it to the stage 0 devices at once and to the stage 1 devices
 * half a period later. The position stays at -1 until every device is ready. Then a vehicle's
 * script runs through its lead frames, its passage's slots and its trailing frames. After that the
 * next vehicle starts at 0, or, after the last one, the lane waits for every device to flush and
 * emits finished().
 */
#include "SimulatedLane.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

SimulatedLane::SimulatedLane(
    const RecordedPassage &passage, const Options &options, QObject *parent)
    : SimulatedLane(std::vector<const RecordedPassage *> { &passage }, options, parent)
{ }

SimulatedLane::SimulatedLane(
    std::vector<const RecordedPassage *> passages, const Options &options, QObject *parent)
    : QObject(parent)
    , m_passages(std::move(passages))
    , m_options(options)
{
    m_clock.setTimerType(Qt::PreciseTimer);
    connect(&m_clock, &QTimer::timeout, this, &SimulatedLane::tick);
    m_gap = drawGap();
}

const RecordedPassage &SimulatedLane::passage() const
{
    // Vehicle n plays passage n modulo the number of passages: with three passages, vehicle 4
    // plays the second one.
    return *m_passages[size_t(m_vehicle) % m_passages.size()];
}

int SimulatedLane::drawGap()
{
    // With the defaults (gapFrames -1, gapFramesMax -1) the gap is emptyFrames, 75. A draw happens
    // only when gapFramesMax exceeds that lower bound, and it comes from the generator seeded with
    // 7, so every run draws the same gaps.
    const int low = m_options.gapFrames < 0 ? m_options.emptyFrames : m_options.gapFrames;
    if (m_options.gapFramesMax <= low)
        return low;
    return std::uniform_int_distribution<int>(low, m_options.gapFramesMax)(m_gaps);
}

void SimulatedLane::addDevice(std::unique_ptr<SimulatedDevice> device)
{
    m_devices.push_back(std::move(device));
}

bool SimulatedLane::addDrop(const Drop &drop)
{
    // Only devices already added are searched, so a device must be added before its drops; a
    // device with an empty drop name never matches.
    const bool known = std::any_of(m_devices.begin(), m_devices.end(),
        [&](const auto &d) { return !d->dropName().isEmpty() && d->dropName() == drop.device; });
    if (known)
        m_drops.push_back(drop);
    return known;
}

void SimulatedLane::applyDrops()
{
    for (const Drop &drop : m_drops) {
        // m_framesPlayed is checked before this tick's increment, so a drop at frame 0 starts on
        // the first played tick, and one at frame 10 lasting 5 frames is undone on the tick after
        // 15 frames were played.
        const bool starts = m_framesPlayed == drop.atFrame;
        const bool ends = m_framesPlayed == drop.atFrame + drop.frames;
        if (!starts && !ends)
            continue;
        for (const auto &device : m_devices) {
            if (device->dropName() == drop.device)
                device->setDropped(starts);
        }
    }
}

bool SimulatedLane::start(QString &error)
{
    for (const auto &device : m_devices) {
        if (!device->start(error))
            return false;
    }
    const double rate = std::clamp(m_options.rate, 0.1, 1000.0);
    // At 25 frames per second the interval is 40 ms; the clamp and max keep it between 1 ms (rate
    // 1000) and 10 s (rate 0.1).
    m_clock.start(std::max(1, int(std::lround(1000.0 / rate))));
    return true;
}

bool SimulatedLane::allReady() const
{
    return std::all_of(
        m_devices.begin(), m_devices.end(), [](const auto &d) { return d->isReady(); });
}

// The empty lane before the first vehicle; the next ones follow the gap.
int SimulatedLane::leadFrames() const
{
    return m_vehicle == 0 ? m_options.emptyFrames : 0;
}

int SimulatedLane::afterFrames() const
{
    if (lastVehicle())
        return m_options.emptyFrames;
    return m_gap;
}

bool SimulatedLane::lastVehicle() const
{
    return !m_options.loop && m_vehicle + 1 >= std::max(1, m_options.queue);
}

LaneFrame SimulatedLane::frameAt(int index) const
{
    // With emptyFrames 75 and a 100-slot passage, the first vehicle's indices 0..74 are empty lane
    // at the first distance, 75..174 are the slots, and the rest is empty lane at the last
    // distance; later vehicles have no lead frames.
    const int before = leadFrames();
    const RecordedPassage &p = passage();
    if (index < before)
        return p.emptyFrame(p.firstDistance());
    if (index < before + p.slotCount())
        return p.slot(index - before);
    return p.emptyFrame(p.lastDistance());
}

void SimulatedLane::sendStage(int stage, const LaneFrame &frame)
{
    for (const auto &device : m_devices) {
        if (device->stage() == stage)
            device->sendFrame(frame);
    }
}

void SimulatedLane::tick()
{
    if (m_done)
        return;
    if (m_index < 0 && allReady())
        m_index = 0;
    if (m_index >= 0) {
        applyDrops();
        ++m_framesPlayed;
    }
    // While the lane waits for the devices, the empty lane at the passage's first distance still
    // goes out every period.
    const LaneFrame frame
        = m_index < 0 ? passage().emptyFrame(passage().firstDistance()) : frameAt(m_index);
    // The distance sources go first; the side scanners follow half a period
    // later, so that the station tags their scans with this frame's distance.
    sendStage(0, frame);
    const int delay = std::max(1, m_clock.interval() / 2);
    // The frame is captured by value, since the lambda runs after this call has returned.
    QTimer::singleShot(delay, this, [this, frame] { sendStage(1, frame); });
    if (m_index < 0)
        return;

    ++m_index;
    // A lone vehicle with those numbers runs 75 + 100 + 75 = 250 frames; a queued vehicle that is
    // not the last ends after its gap.
    const int total = leadFrames() + passage().slotCount() + afterFrames();
    if (m_index < total)
        return;
    ++m_played;
    emit passagePlayed(m_played);
    if (!lastVehicle()) {
        // The frames after this vehicle were the gap before the next one.
        ++m_vehicle;
        m_index = 0;
        m_gap = drawGap();
        return;
    }
    m_done = true;
    // From here m_done makes every further tick return at once, while the clock keeps running
    // until finishWhenFlushed stops it.
    QTimer::singleShot(std::max(1, m_clock.interval() / 2), this, [this] { finishWhenFlushed(); });
}

void SimulatedLane::finishWhenFlushed()
{
    const bool flushed = std::all_of(
        m_devices.begin(), m_devices.end(), [](const auto &d) { return d->isFlushed(); });
    if (!flushed) {
        // Devices still holding data are checked again every 20 ms, so finished() waits as long as
        // any device reports unflushed data.
        QTimer::singleShot(20, this, [this] { finishWhenFlushed(); });
        return;
    }
    m_clock.stop();
    emit finished();
}
