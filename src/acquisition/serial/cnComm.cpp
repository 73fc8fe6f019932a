/*
 * Opens a numbered serial port by mapping it to a device path, locking it for exclusive use,
 * putting the tty into raw non-blocking mode and applying the parsed line settings. Reads and
 * writes hold a descriptor mutex, so close() on another thread waits for them. When enabled, a
 * monitor thread polls the descriptor together with an eventfd. Received bytes above the threshold
 * call the receiver, and a write to the eventfd ends the thread before close() releases the
 * descriptor.
 */
#include "acquisition/serial/cnComm.h"

#include "foundation/LoggingCategories.h"
#include "foundation/StationPaths.h"

#include <QByteArray>
#include <QList>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Pairs a numeric baud with its termios speed constant. speedOf searches the table in order, so a
// baud that is not listed, such as 14400, makes lineTermios and with it open() fail.
struct BaudRate {
    int baud;
    speed_t speed;
};

constexpr BaudRate baudRates[] = {
    { 50, B50 },
    { 75, B75 },
    { 110, B110 },
    { 134, B134 },
    { 150, B150 },
    { 200, B200 },
    { 300, B300 },
    { 600, B600 },
    { 1200, B1200 },
    { 1800, B1800 },
    { 2400, B2400 },
    { 4800, B4800 },
    { 9600, B9600 },
    { 19200, B19200 },
    { 38400, B38400 },
    { 57600, B57600 },
    { 115200, B115200 },
    { 230400, B230400 },
    { 460800, B460800 },
    { 500000, B500000 },
    { 576000, B576000 },
    { 921600, B921600 },
    { 1000000, B1000000 },
    { 1152000, B1152000 },
    { 1500000, B1500000 },
    { 2000000, B2000000 },
    { 2500000, B2500000 },
    { 3000000, B3000000 },
    { 3500000, B3500000 },
    { 4000000, B4000000 },
};

bool speedOf(int baud, speed_t &speed)
{
    for (const BaudRate &b : baudRates) {
        if (b.baud == baud) {
            speed = b.speed;
            return true;
        }
    }
    return false;
}

// Waits on the wake descriptor alone; true when it was signalled.
bool wokenWithin(int wakeFd, int milliseconds)
{
    // The eventfd is never read, so once signalled it stays readable and every later call returns
    // true at once.
    pollfd p { wakeFd, POLLIN, 0 };
    return ::poll(&p, 1, milliseconds) > 0;
}

// Bits that poll reports whatever events were asked for, marking a line with an error, hung up, or
// with a descriptor that is not open.
constexpr short lineErrorEvents = POLLERR | POLLHUP | POLLNVAL;

} // namespace

cnComm::cnComm(bool useMonitorThread, int openFlags)
    : m_openFlags(openFlags)
    , m_useMonitorThread(useMonitorThread)
{ }

cnComm::~cnComm()
{
    // Virtual dispatch is over in a destructor: close this class's port.
    cnComm::close();
}

// Example: " 9600, 8, E, 1.5 " splits into four trimmed fields, giving baud 9600, 8 data bits,
// parity 2 (EvenParity) and OneAndHalfStopBits. settings is written only after all four fields
// pass, so a rejected text leaves it as it was.
bool cnComm::parseSettings(const char *text, LineSettings &settings)
{
    if (!text)
        return false;
    const QList<QByteArray> fields = QByteArray(text).trimmed().split(',');
    if (fields.size() != 4)
        return false;
    bool ok = false;
    // toInt takes only a whole decimal, so "9600.0" or an empty field fails. Here baud is only
    // checked to be positive; whether the driver knows the rate is checked later by lineTermios.
    const int baud = fields[0].trimmed().toInt(&ok);
    if (!ok || baud <= 0)
        return false;
    const int dataBits = fields[1].trimmed().toInt(&ok);
    if (!ok || dataBits < 5 || dataBits > 8)
        return false;
    const QByteArray parity = fields[2].trimmed().toLower();
    static const char parityLetters[] = "noems";
    if (parity.size() != 1 || !std::strchr(parityLetters, parity[0]))
        return false;
    const QByteArray stop = fields[3].trimmed();
    int stopBits = 0;
    if (stop == "1")
        stopBits = OneStopBit;
    else if (stop == "1.5")
        stopBits = OneAndHalfStopBits;
    else if (stop == "2")
        stopBits = TwoStopBits;
    else
        return false;
    settings.baud = baud;
    settings.dataBits = dataBits;
    // The letter's position in "noems" is the parity code: n 0, o 1, e 2, m 3, s 4, matching the
    // constants.
    settings.parity = int(std::strchr(parityLetters, parity[0]) - parityLetters);
    settings.stopBits = stopBits;
    return true;
}

// The port range and the settings text are checked before anything is touched. m_port and
// m_deviceName are set before openHandle, which opens that path, and the receiver is later called
// with m_port. Any failure after the descriptor exists closes it again.
bool cnComm::open(int port, const char *settings)
{
    if (port < FirstPort || port > LastPort)
        return false;
    LineSettings line;
    if (!parseSettings(settings, line)) {
        qCWarning(lcAcquisition) << "serial settings not understood:" << settings;
        return false;
    }
    m_port = port;
    m_deviceName = StationPaths::serialDevice(port);
    if (!openHandle())
        return false;
    if (!setupPort() || !setLine(line.baud, line.dataBits, line.parity, line.stopBits)) {
        qCWarning(lcAcquisition) << "cannot set up serial port" << m_deviceName;
        close();
        return false;
    }
    return true;
}

// An open descriptor is closed first, which also stops its monitor. O_NONBLOCK keeps open from
// waiting on modem lines and makes later reads and writes return at once. O_NOCTTY keeps the
// device from becoming a controlling terminal.
bool cnComm::openHandle()
{
    if (isOpen())
        close();
    const QByteArray path = m_deviceName.toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        qCWarning(lcAcquisition) << "cannot open serial device" << m_deviceName
                                 << std::strerror(errno);
        return false;
    }
    // Exclusive use, as a second program on the same line would steal bytes.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        qCWarning(lcAcquisition) << "serial device in use:" << m_deviceName;
        ::close(fd);
        return false;
    }
    ::ioctl(fd, TIOCEXCL);
    // The descriptor is published before the monitor starts, because monitorLoop reads m_fd once
    // on entry and polls that number for its whole life.
    m_fd.store(fd);
    if (m_useMonitorThread && !startMonitor()) {
        close();
        return false;
    }
    return true;
}

bool cnComm::setupPort()
{
    const int fd = m_fd.load();
    if (fd < 0)
        return false;
    if (!setBufferSize(4096, 4096))
        return false;
    termios tio {};
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    // Raw bytes, reads return at once with what is there.
    ::cfmakeraw(&tio);
    // CLOCAL ignores the modem control lines and CREAD enables the receiver; without CREAD no
    // bytes would arrive.
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0)
        return false;
    ::tcflush(fd, TCIOFLUSH);
    // The flush above discards whatever was queued before raw mode was set.
    return true;
}

// Fails on a closed port or a size of zero or less; on success only the two recorded values
// change.
bool cnComm::setBufferSize(int inSize, int outSize)
{
    if (!isOpen() || inSize <= 0 || outSize <= 0)
        return false;
    m_inQueueSize = inSize;
    m_outQueueSize = outSize;
    return true;
}

// Every argument is checked before tio is touched, so a false return leaves it as given. Example:
// 19200, 7, EvenParity, TwoStopBits sets B19200 for both directions, CS7 from sizes[2], PARENB
// without PARODD, and CSTOPB.
bool cnComm::lineTermios(termios &tio, int baud, int dataBits, int parity, int stopBits)
{
    speed_t speed;
    if (!speedOf(baud, speed) || dataBits < 5 || dataBits > 8 || parity < NoParity
        || parity > SpaceParity || stopBits < OneStopBit || stopBits > TwoStopBits)
        return false;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    static const tcflag_t sizes[] = { CS5, CS6, CS7, CS8 };
    // dataBits 5 to 8 index sizes 0 to 3. CSIZE is cleared first so that no bits of the previous
    // width mix in.
    tio.c_cflag = (tio.c_cflag & ~CSIZE) | sizes[dataBits - 5];
    // All parity bits are cleared first, so NoParity, which falls to the default case, leaves
    // parity off.
    tio.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    switch (parity) {
    case OddParity:
        tio.c_cflag |= PARENB | PARODD;
        break;
    case EvenParity:
        tio.c_cflag |= PARENB;
        break;
    // With CMSPAR the parity bit is fixed: PARODD makes it mark (1), and leaving PARODD out makes
    // it space (0).
    case MarkParity:
        tio.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case SpaceParity:
        tio.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    // The tty driver knows one or two stop bits; 1.5 goes out as two.
    if (stopBits == OneStopBit)
        tio.c_cflag &= ~CSTOPB;
    else
        tio.c_cflag |= CSTOPB;
    return true;
}

// Starts from the current settings, so only speed, size, parity and stop bits change, and the
// raw-mode flags from setupPort stay.
bool cnComm::setLine(int baud, int dataBits, int parity, int stopBits)
{
    const int fd = m_fd.load();
    if (fd < 0)
        return false;
    termios tio {};
    if (::tcgetattr(fd, &tio) != 0 || !lineTermios(tio, baud, dataBits, parity, stopBits))
        return false;
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

// The monitor is stopped before the descriptor goes, so it never polls a closed or reused number.
void cnComm::close()
{
    stopMonitor();
    // Waits for a read or write of another thread: the number may be given to
    // the next descriptor opened as soon as it is closed.
    std::lock_guard lock(m_fdMutex);
    // exchange makes any second close, including the destructor's, return here without touching a
    // descriptor.
    const int fd = m_fd.exchange(-1);
    if (fd < 0)
        return;
    // Lift the exclusive mode so the line can be opened again while another
    // descriptor keeps the tty alive.
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
}

// A zero-timeout poll; this takes no lock itself, and read and write call it while they hold
// m_fdMutex.
bool cnComm::linePending() const
{
    const int fd = m_fd.load();
    if (fd < 0)
        return false;
    pollfd p { fd, POLLIN, 0 };
    return ::poll(&p, 1, 0) > 0 && (p.revents & lineErrorEvents);
}

int cnComm::read(char *buffer, int capacity, int timeoutMs)
{
    Q_UNUSED(timeoutMs) // the descriptor never blocks: queued bytes are there at once
    if (!buffer || capacity <= 0)
        return 0;
    // The buffer is emptied first, so every early return leaves an empty string.
    buffer[0] = '\0';
    std::lock_guard lock(m_fdMutex);
    const int fd = m_fd.load();
    if (fd < 0)
        return 0;
    // A pending error purges the receive queue and this call reports nothing.
    if (linePending()) {
        ::tcflush(fd, TCIFLUSH);
        return 0;
    }
    int queued = 0;
    if (::ioctl(fd, FIONREAD, &queued) != 0 || queued <= 0)
        return 0;
    // One byte is kept for the terminator. Example: 10 bytes queued and capacity 8 give want 7, so
    // 7 bytes are read, a NUL goes at index 7, and 3 bytes stay queued. A capacity of 1 gives want
    // 0, and nothing is read.
    const int want = std::min(queued, capacity - 1);
    if (want <= 0)
        return 0;
    const ssize_t n = ::read(fd, buffer, size_t(want));
    // EAGAIN and EINTR leave the queue as it is; any other read error purges it.
    if (n < 0) {
        if (errno != EAGAIN && errno != EINTR)
            ::tcflush(fd, TCIFLUSH);
        return 0;
    }
    buffer[n] = '\0';
    return int(n);
}

// The count can be short because the descriptor is non-blocking. A failed write, EAGAIN included,
// returns 0.
int cnComm::write(const char *data, int length)
{
    std::lock_guard lock(m_fdMutex);
    const int fd = m_fd.load();
    if (fd < 0 || !data || length <= 0)
        return 0;
    // Pending line errors flush any output not yet sent before the new bytes go.
    if (linePending())
        ::tcflush(fd, TCOFLUSH);
    const ssize_t n = ::write(fd, data, size_t(length));
    return n < 0 ? 0 : int(n);
}

bool cnComm::waitForInput(int timeoutMs) const
{
    const int fd = m_fd.load();
    if (fd < 0)
        return false;
    pollfd p { fd, POLLIN, 0 };
    if (::poll(&p, 1, timeoutMs) <= 0)
        return false;
    // An error still returns true, but only after poll on no descriptors sleeps for timeoutMs. A
    // caller that loops on a hung line therefore makes one pass per timeout.
    if (p.revents & lineErrorEvents) {
        // A line that hung up stays readable for ever; do not spin on it.
        ::poll(nullptr, 0, timeoutMs);
    }
    return true;
}

// Unlike linePending, POLLERR alone does not count; only a hang-up or a descriptor that is not
// open does.
bool cnComm::isHungUp() const
{
    const int fd = m_fd.load();
    if (fd < 0)
        return false;
    pollfd p { fd, POLLIN, 0 };
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLNVAL));
}

// The receiver and the threshold are replaced under m_notifyMutex, which the monitor also takes,
// so neither is read while it is half written.
void cnComm::setReceiveNotification(std::function<void(int)> receiver, int threshold)
{
    std::lock_guard lock(m_notifyMutex);
    m_receiver = std::move(receiver);
    m_notifyThreshold = threshold;
}

// The receiver is copied under the lock and called outside it, so it may call
// setReceiveNotification without deadlocking.
void cnComm::notifyReceive()
{
    std::function<void(int)> receiver;
    {
        std::lock_guard lock(m_notifyMutex);
        receiver = m_receiver;
    }
    if (receiver)
        receiver(m_port);
}

// The running flag is set before the thread starts, so the first loop check sees it. If thread
// creation throws, the flag and the eventfd are undone and openHandle closes the port.
bool cnComm::startMonitor()
{
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0)
        return false;
    m_monitorRunning.store(true);
    try {
        m_monitor = std::thread(&cnComm::monitorLoop, this);
    } catch (const std::system_error &) {
        m_monitorRunning.store(false);
        ::close(m_wakeFd);
        m_wakeFd = -1;
        return false;
    }
    return true;
}

// A thread that is not joinable means no monitor was started, and the eventfd is left alone.
// Writing 1 makes the eventfd readable, which ends the main poll or any wokenWithin wait.
void cnComm::stopMonitor()
{
    if (!m_monitor.joinable())
        return;
    // The monitor waits only on poll() with the wake descriptor among its
    // descriptors, so it ends right after the wake-up.
    m_monitorRunning.store(false);
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
    m_monitor.join();
    ::close(m_wakeFd);
    m_wakeFd = -1;
}

// lastNotified gives one notification for each distinct queue count. Example: with threshold 0, 12
// queued bytes notify once, and later passes with 12 still queued stay silent until the count
// changes or falls to 0.
void cnComm::monitorLoop()
{
    const int fd = m_fd.load();
    int lastNotified = -1;
    while (m_monitorRunning.load()) {
        pollfd fds[2] = { { fd, POLLIN, 0 }, { m_wakeFd, POLLIN, 0 } };
        // No timeout: only activity on the line or on the wake descriptor ends the wait.
        const int n = ::poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // The wake descriptor is checked before the line, so a stop request wins over pending
        // bytes.
        if (fds[1].revents)
            break;
        if (fds[0].revents & lineErrorEvents) {
            // The next read clears the line; wait before looking again.
            if (wokenWithin(m_wakeFd, 50))
                break;
            continue;
        }
        if (fds[0].revents & POLLIN) {
            int queued = 0;
            ::ioctl(fd, FIONREAD, &queued);
            int threshold;
            {
                std::lock_guard lock(m_notifyMutex);
                threshold = m_notifyThreshold;
            }
            if (queued > threshold && queued != lastNotified) {
                lastNotified = queued;
                notifyReceive();
            } else if (queued == 0) {
                lastNotified = -1;
            }
            // Received bytes stay readable until a reader takes them.
            if (wokenWithin(m_wakeFd, 5))
                break;
        }
    }
}
