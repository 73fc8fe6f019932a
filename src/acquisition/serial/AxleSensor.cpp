/*
 * Turns the axle sensor's serial bytes into queued events. bytesRead, on the reader thread, keeps
 * the code characters, pairs each with the front distance at the read time and appends them under
 * a mutex. poll, on the owner's side, swaps the whole queue out and hands it over.
 */
#include "acquisition/serial/AxleSensor.h"

#include "acquisition/DistanceSource.h"
#include "foundation/LoggingCategories.h"

AxleSensor::AxleSensor(const DistanceSource *distance, QObject *parent)
    : SerialLineReader("axle sensor", ReopeningPort::Silence::Ignored, parent)
    , m_distance(distance)
{
    m_timer.setInterval(CreatedMs);
}

AxleSensor::~AxleSensor()
{
    stopReader();
}

void AxleSensor::startPolling()
{
    {
        std::lock_guard lock(m_mutex);
        // Events read before polling starts are dropped, so the first poll returns only newer
        // ones.
        m_pending.clear();
    }
    m_timer.start(PollMs);
}

QByteArray AxleSensor::eventCodes(const char *data, int length)
{
    QByteArray codes;
    for (int i = 0; i < length; ++i) {
        // Example: the bytes xA, CR, LF, B, C give ABC.
        if (data[i] == 'A' || data[i] == 'B' || data[i] == 'C')
            codes += data[i];
    }
    return codes;
}

// On the reader thread: the events take the front distance of the moment
// their bytes were read.
void AxleSensor::bytesRead(const char *data, int length, double stamp)
{
    const QByteArray codes = eventCodes(data, length);
    if (codes.isEmpty())
        return;
    int distance = 0;
    // The distance at the byte's time is used when known, otherwise the current one; without a
    // source it is 0.
    if (m_distance)
        distance = m_distance->distanceAt(stamp).value_or(m_distance->currentDistance());
    std::lock_guard lock(m_mutex);
    for (char code : codes) {
        // When full, the oldest event is dropped, so the queue keeps the newest 4096.
        if (m_pending.size() >= MaxPending)
            m_pending.erase(m_pending.begin());
        m_pending.push_back({ { distance, code }, stamp });
        qCDebug(lcAcquisition) << "串口数据" << code;
    }
    // The count includes events dropped for lack of room.
    m_eventsRead += size_t(codes.size());
}

int AxleSensor::poll(std::vector<AxleEvent> &events)
{
    std::vector<Reading> taken;
    poll(taken);
    for (const Reading &r : taken)
        events.push_back(r.event);
    return int(taken.size());
}

int AxleSensor::poll(std::vector<Reading> &readings)
{
    std::vector<Reading> taken;
    {
        std::lock_guard lock(m_mutex);
        // Swapping under the lock keeps it short; the copy into readings happens outside it.
        taken.swap(m_pending);
    }
    readings.insert(readings.end(), taken.begin(), taken.end());
    return int(taken.size());
}

size_t AxleSensor::pendingEvents() const
{
    std::lock_guard lock(m_mutex);
    return m_pending.size();
}
