/*
 * Loads a front record's frame times and distances as a track sorted by time. On its own thread it
 * writes a five-digit distance line every period over the pseudo-terminal. The distance comes from
 * setDistance or, after play, from linear interpolation of the track at the time elapsed since
 * play. Both are read through atomics, so the main thread can change them while the worker sends.
 */
#include "OdsSimulator.h"

#include "foundation/RecordFile.h"
#include "foundation/RecordTokenizer.h"

#include <algorithm>
#include <chrono>

namespace {

long long nowNanoseconds()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

OdsSimulator::OdsSimulator() = default;

OdsSimulator::~OdsSimulator()
{
    stop();
}

bool OdsSimulator::loadFrontRecord(const QString &path)
{
    RecordFile file;
    if (!file.open(path))
        return false;
    std::vector<Point> track;
    const QList<QByteArrayView> &lines = file.lines();
    // Line 1 is the header, line 2 the background; frames follow until the
    // window's "%" block.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        if (lines[i].startsWith('%'))
            break;
        const QList<QByteArrayView> tokens = RecordTokenizer::tokenise(lines[i]);
        // Frames with fewer than three tokens are skipped. The first token is the time and the
        // second is the distance.
        if (tokens.size() < 3)
            continue;
        track.push_back(
            { RecordTokenizer::toDouble(tokens[0]), RecordTokenizer::toInt(tokens[1]) });
    }
    if (track.empty())
        return false;
    std::stable_sort(
        track.begin(), track.end(), [](const Point &a, const Point &b) { return a.time < b.time; });
    m_track = std::move(track);
    return true;
}

int OdsSimulator::distanceAt(double seconds) const
{
    if (m_track.empty())
        return 0;
    // The seconds argument counts from the first frame, so it is shifted onto the record's own
    // time axis.
    const double t = m_track.front().time + seconds;
    if (t <= m_track.front().time)
        return m_track.front().distance;
    if (t >= m_track.back().time)
        return m_track.back().distance;
    auto hi = std::lower_bound(
        m_track.begin(), m_track.end(), t, [](const Point &p, double v) { return p.time < v; });
    auto lo = std::prev(hi);
    const double span = hi->time - lo->time;
    if (span <= 0.0)
        return hi->distance;
    // Points (1.0 s, 1000) and (1.5 s, 2000) at t = 1.2 give f = 0.4, and the result is 1400. The
    // int conversion truncates toward zero.
    const double f = (t - lo->time) / span;
    return int(lo->distance + f * (hi->distance - lo->distance));
}

void OdsSimulator::play()
{
    m_playStart.store(nowNanoseconds());
    // With an empty track, playing stays off and distance() keeps returning the set value.
    m_playing.store(!m_track.empty());
}

void OdsSimulator::setDistance(int distance)
{
    // Setting a distance ends playback, so the set value is what gets sent.
    m_playing.store(false);
    m_distance.store(distance);
}

int OdsSimulator::distance() const
{
    if (m_playing.load())
        return distanceAt(double(nowNanoseconds() - m_playStart.load()) / 1e9);
    return m_distance.load();
}

QByteArray OdsSimulator::reading(int distance)
{
    // Negative distances are sent as 0, and 1234 becomes "01234\r\n". Values above 99999 keep all
    // their digits.
    return QByteArray::number(std::max(0, distance)).rightJustified(5, '0') + "\r\n";
}

bool OdsSimulator::start(int periodMs)
{
    if (!m_line.isValid() || m_thread.joinable())
        return false;
    m_running.store(true);
    m_thread = std::thread(&OdsSimulator::run, this, std::max(1, periodMs));
    return true;
}

void OdsSimulator::stop()
{
    m_running.store(false);
    if (m_thread.joinable())
        m_thread.join();
}

void OdsSimulator::run(int periodMs)
{
    while (m_running.load()) {
        // The sensor only talks; whatever the station sends is dropped.
        m_line.receive(periodMs);
        if (!m_line.send(reading(distance())))
            break;
        m_readings.fetch_add(1);
    }
}
