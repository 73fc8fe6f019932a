/*
 * Loads a recorded light-curtain passage as beam patterns sorted by distance, and streams one
 * message per period over the pseudo-terminal on its own thread while watching what the station
 * sends. The main thread sets the front distance and whether a passage is on through atomics. The
 * worker picks the nearest pattern under the samples mutex. Incoming bytes are matched against the
 * expected start-up sequence, and stop bytes are counted only after that sequence has been found.
 */
#include "LightCurtainSimulator.h"

#include "foundation/RecordFile.h"
#include "foundation/RecordTokenizer.h"

#include <algorithm>
#include <chrono>

namespace {

// The start-up the station must send: each frame twenty times, in this order.
QByteArray expectedStartup()
{
    const QByteArray frames[] = {
        QByteArray::fromHex("011000480008100102030405060708090a0b0c0d0e0f106080"),
        QByteArray::fromHex("0110008400020406000000fab4"),
        QByteArray::fromHex("01050000ff008c3a"),
    };
    QByteArray all;
    for (const QByteArray &f : frames)
        all += f.repeated(20);
    return all;
}

} // namespace

LightCurtainSimulator::LightCurtainSimulator() = default;

LightCurtainSimulator::~LightCurtainSimulator()
{
    stop();
}

bool LightCurtainSimulator::loadPinRecord(const QString &path)
{
    RecordFile file;
    if (!file.open(path))
        return false;
    std::vector<Sample> samples;
    // Lines with fewer than three tokens, or with an empty third token, are skipped. The second
    // token is the distance and the third is the pattern text.
    for (QByteArrayView line : file.lines()) {
        const QList<QByteArrayView> tokens = RecordTokenizer::tokenise(line);
        if (tokens.size() < 3 || tokens[2].isEmpty())
            continue;
        samples.push_back({ RecordTokenizer::toInt(tokens[1]), tokens[2].toByteArray() });
    }
    if (samples.empty())
        return false;
    setSamples(std::move(samples));
    return true;
}

void LightCurtainSimulator::setSamples(std::vector<Sample> samples)
{
    // The stable sort keeps file order among samples of equal distance, so lower_bound later lands
    // on the first of them.
    std::stable_sort(samples.begin(), samples.end(),
        [](const Sample &a, const Sample &b) { return a.distance < b.distance; });
    std::lock_guard lock(m_samplesMutex);
    m_samples = std::move(samples);
}

QByteArray LightCurtainSimulator::message(const QByteArray &pattern)
{
    QByteArray m;
    m += char(0x20);
    m += char(0x01);
    m += char(BeamBytes);
    // Packs eight beams per byte with the first beam in the high bit: a pattern starting
    // "01111111" gives 0x7F. Three header bytes plus 12 beam bytes make 15, which are then
    // zero-padded to 34.
    for (int byte = 0; byte < BeamBytes; ++byte) {
        quint8 value = 0;
        for (int bit = 0; bit < 8; ++bit) {
            const qsizetype at = byte * 8 + bit;
            // Beams past the recorded ones are free.
            const bool free = at >= pattern.size() || pattern[at] != '0';
            value = quint8(value << 1 | (free ? 1 : 0));
        }
        m += char(value);
    }
    while (m.size() < 34)
        m += char(0x00);
    return m;
}

QByteArray LightCurtainSimulator::patternAt(int distance, bool active) const
{
    const QByteArray allFree(BeamBytes * 8, '1');
    std::lock_guard lock(m_samplesMutex);
    // With no passage, no samples, or a distance outside the recorded range, every beam is sent
    // free.
    if (!active || m_samples.empty() || distance < m_samples.front().distance
        || distance > m_samples.back().distance)
        return allFree;
    auto it = std::lower_bound(m_samples.begin(), m_samples.end(), distance,
        [](const Sample &s, int d) { return s.distance < d; });
    if (it == m_samples.end())
        --it;
    // Keeps the nearer of the two neighbours, and the upper one on a tie. With samples at 100 and
    // 110, distance 105 gives 5 < 5, which is false, so 110's pattern is used.
    if (it != m_samples.begin() && distance - std::prev(it)->distance < it->distance - distance)
        --it;
    return it->pattern;
}

bool LightCurtainSimulator::start(int periodMs)
{
    // Refuses when the line failed to open or a thread is already running. The period is clamped
    // to at least 1 ms.
    if (!m_line.isValid() || m_thread.joinable())
        return false;
    m_running.store(true);
    m_thread = std::thread(&LightCurtainSimulator::run, this, std::max(1, periodMs));
    return true;
}

void LightCurtainSimulator::stop()
{
    m_running.store(false);
    if (m_thread.joinable())
        m_thread.join();
}

void LightCurtainSimulator::take(const QByteArray &received)
{
    if (m_startupVerified.load()) {
        m_stopBytes.fetch_add(int(received.count(char(0x04))));
        return;
    }
    // The start-up frames hold 0x04 bytes of their own: count stop bytes only
    // after them.
    m_received += received;
    // Static, so the sequence is built once and shared by every instance.
    static const QByteArray startup = expectedStartup();
    const qsizetype at = m_received.indexOf(startup);
    if (at >= 0) {
        m_startupVerified.store(true);
        m_stopBytes.fetch_add(int(m_received.mid(at + startup.size()).count(char(0x04))));
        m_received.clear();
    } else if (m_received.size() > 4 * startup.size()) {
        m_received = m_received.right(startup.size());
    }
}

void LightCurtainSimulator::run(int periodMs)
{
    using clock = std::chrono::steady_clock;
    auto next = clock::now();
    while (m_running.load()) {
        // Waits on the line only until the next send time. Once that time has passed, waitMs is
        // negative and receive polls without waiting.
        const int waitMs = int(
            std::chrono::duration_cast<std::chrono::milliseconds>(next - clock::now()).count());
        const QByteArray received = m_line.receive(std::max(0, waitMs));
        if (!received.isEmpty())
            take(received);
        if (clock::now() < next)
            continue;
        // The deadline advances in fixed steps rather than from now, so time spent receiving does
        // not slow the message rate. A failed send ends the thread.
        next += std::chrono::milliseconds(periodMs);
        if (!m_line.send(message(patternAt(m_distance.load(), m_active.load()))))
            break;
        m_messages.fetch_add(1);
    }
}
