/*
 * Reads the ODS distance sensor on a thread of its own. initialize() takes port and baud rate from
 * the private profile, opens the line, starts run() and, on machines with four or eight logical
 * processors, pins that thread to the last one. Before each read, run() lets the ReopeningPort
 * check the line and bring it back. It turns each read into a distance with nextDistance(),
 * publishes it through the atomic m_distance and keeps the last two for the continuation. stop()
 * clears the running flag and joins, and the thread closes the port as it leaves.
 */
#include "acquisition/serial/OdsReader.h"

#include "acquisition/serial/StationClock.h"
#include "acquisition/serial/cnComm.h"
#include "foundation/LoggingCategories.h"
#include "foundation/PrivateProfile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <system_error>
#include <vector>

#include <pthread.h>
#include <sched.h>

namespace {

constexpr int odsReadCapacity = 1024 + 1;
constexpr int readTimeoutMs = 20;

// The leading decimal integer of a text, as atoi reads it, kept in int range.
int leadingInteger(const char *text)
{
    const char *p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        // Checked after every digit, so the long long stays below ten times INT_MAX; "-2147483648"
        // reaches 2147483648 here and gives INT_MIN, "99999999999" gives INT_MAX.
        if (value > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return int(negative ? -value : value);
}

} // namespace

OdsReader::OdsReader(QObject *parent)
    : QObject(parent)
{
    m_running.store(true);
    // The sensor streams, so silence counts as a loss from the first moment of a run.
    m_link.setSilence(ReopeningPort::Silence::Lost);
    // The lost and restored steps run on the reader thread, so LinkLost and LinkRestored are
    // emitted there; reopen reuses openPort() with the stored port and baud rate.
    m_link.setSteps({
        [this] { return openPort(); },
        [this](const QString &reason) {
            qCWarning(lcAcquisition).noquote()
                << "distance sensor on COM" + QString::number(m_port) << "lost:" << reason;
            emit LinkLost(reason);
        },
        [this] {
            qCInfo(lcAcquisition).noquote()
                << "distance sensor on COM" + QString::number(m_port) << "sends again";
            emit LinkRestored();
        },
    });
}

void OdsReader::setSupervisionTimes(int silenceMs, int retryMs)
{
    m_link.setTimes(silenceMs, retryMs);
}

bool OdsReader::openPort()
{
    // The line opens at a fixed 115200 and the configured rate is applied afterwards; when
    // setLine() fails this is only logged, and the port still counts as open.
    m_comm->open(m_port, "115200,8,n,1");
    m_comm->setBufferSize(1200, 4800);
    if (m_comm->isOpen() && !m_comm->setLine(m_baud, 8, cnComm::NoParity, cnComm::OneStopBit))
        qCWarning(lcAcquisition) << "ODS baud rate not applied:" << m_baud;
    return m_comm->isOpen();
}

OdsReader::~OdsReader()
{
    // Joins the reader thread before m_comm and the other members it reads are destroyed.
    OdsReader::stop();
}

bool OdsReader::isOpen() const
{
    return m_comm && m_comm->isOpen();
}

int OdsReader::pinnedProcessor(unsigned logicalProcessors)
{
    // The last logical processor of an 8- or 4-processor machine; any other count, including 0
    // from hardware_concurrency(), leaves the thread unpinned.
    if (logicalProcessors == 8)
        return 7;
    if (logicalProcessors == 4)
        return 3;
    return -1;
}

bool OdsReader::nextDistance(
    const char *text, int length, int previous, int beforePrevious, int &distance)
{
    // A read of four bytes or fewer, or a failed read with n at or below zero, is no reading; the
    // caller keeps its distance and history.
    if (length <= 4)
        return false;
    // Longer than five characters up to the first NUL is parsed as a number. A shorter text
    // continues the line through the last two distances: previous 1200 and beforePrevious 1180
    // give 1220, clamped because 2 * previous can overflow int.
    if (std::strlen(text) > 5) {
        distance = leadingInteger(text);
    } else {
        const long long continued = 2LL * previous - beforePrevious;
        distance = int(std::clamp<long long>(continued, INT_MIN, INT_MAX));
    }
    return true;
}

bool OdsReader::initialize()
{
    // Joins any earlier thread before m_comm is replaced underneath it.
    stop();
    // A new start forgets the fault of the previous run.
    m_link.reset();
    m_port = PrivateProfile::readString("ODS", "ComPort", "2").toInt();
    m_baud = PrivateProfile::readString("ODS", "Baudrate", "115200").toInt();
    m_comm = std::make_unique<cnComm>(true, cnComm::Overlapped);
    if (!openPort()) {
        m_lastError = QStringLiteral("distance sensor on COM%1: port cannot be opened").arg(m_port);
        return false;
    }
    m_lastError.clear();

    // Set before the thread exists, so run() does not see a false flag and leave at once.
    m_running.store(true);
    try {
        m_thread = std::thread(&OdsReader::run, this);
    } catch (const std::system_error &e) {
        qCWarning(lcAcquisition) << "ODS thread not started:" << e.what();
        m_lastError = QStringLiteral("distance sensor: its thread cannot be started");
        m_running.store(false);
        return false;
    }
    const int processor = pinnedProcessor(std::thread::hardware_concurrency());
    if (processor >= 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(processor, &set);
        pthread_setaffinity_np(m_thread.native_handle(), sizeof set, &set);
    }
    return true;
}

void OdsReader::stop()
{
    m_running.store(false);
    if (m_thread.joinable())
        m_thread.join();
}

void OdsReader::run()
{
    // From here on the station's time stamps count from this thread's start.
    StationClock clock;
    std::vector<char> buffer(odsReadCapacity);
    // A port that is not open here is marked for reopening, and check() then retries it on the
    // retry period.
    m_link.begin(m_comm.get());
    while (m_running.load()) {
        // False while the line is being brought back; check() has already napped, so the loop does
        // not spin.
        if (!m_link.check())
            continue;
        // Sleeps until the sensor sends instead of spinning on empty reads.
        if (!m_comm->waitForInput(readTimeoutMs))
            continue;
        const int n = m_comm->read(buffer.data(), odsReadCapacity, readTimeoutMs);
        // Only a read that brought bytes feeds the silence watch.
        if (n > 0)
            m_link.bytesArrived();
        int distance = 0;
        if (!nextDistance(buffer.data(), n, m_previous, m_beforePrevious, distance))
            continue;
        m_distance.store(distance);
        // Shifts the history: after 1000 and 1010, a short read next gives 1020.
        m_beforePrevious = m_previous;
        m_previous = distance;
    }
    if (m_comm->isOpen())
        m_comm->close();
}
