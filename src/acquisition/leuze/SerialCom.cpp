/*
 * Drives a POSIX serial device as a scanner link. devicePath maps the port name to a device.
 * open() opens that device non-blocking and for exclusive use, then applies raw 8N1 at the
 * configured rate. read, write and waitForReadyRead all use the kept descriptor. open() sets a
 * failure text before each attempt and clears it only on success. close() may be called
 * repeatedly, and the destructor calls it too.
 */
#include "acquisition/leuze/SerialCom.h"

#include "foundation/LoggingCategories.h"
#include "foundation/StationPaths.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace Leuze {

namespace {

// Maps a numeric rate to its termios constant. A rate missing from the table, such as 250000,
// makes open() fail as "cannot be configured".
bool speedOf(int rate, speed_t &speed)
{
    static const struct {
        int rate;
        speed_t speed;
    } speeds[] = {
        { 1200, B1200 },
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
    };
    for (const auto &entry : speeds) {
        if (entry.rate == rate) {
            speed = entry.speed;
            return true;
        }
    }
    return false;
}

} // namespace

SerialCom::SerialCom() = default;

SerialCom::~SerialCom()
{
    close();
}

void SerialCom::setPortName(const char *name)
{
    if (!name)
        return;
    // m_hasPortName records that a name was set; open() still refuses an empty one.
    m_portName = QByteArray(name);
    m_hasPortName = true;
}

void SerialCom::setPortName(const QString &name)
{
    if (name.isNull())
        return;
    m_portName = name.toLocal8Bit();
    m_hasPortName = true;
}

void SerialCom::setBaudRate(int rate)
{
    m_baudRate = rate;
}

QString SerialCom::portName() const
{
    return QString::fromLocal8Bit(m_portName);
}

int SerialCom::baudRate() const
{
    return m_baudRate;
}

QString SerialCom::devicePath(const QString &portName)
{
    // The name is trimmed first. "com12" and the same name behind the device-namespace prefix both
    // match, giving serialDevice(12).
    static const QRegularExpression comPort(QStringLiteral("^(?:\\\\\\\\\\.\\\\)?COM(\\d+)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = comPort.match(portName.trimmed());
    if (match.hasMatch()) {
        bool ok = false;
        // toInt fails on digits that overflow int; such a name then falls through and is used as
        // it stands.
        const int number = match.captured(1).toInt(&ok);
        if (ok)
            return StationPaths::serialDevice(number);
    }
    return portName;
}

int SerialCom::open()
{
    // Reopening releases the previous descriptor first.
    if (isOpen())
        close();
    setErrorString(QStringLiteral("port cannot be opened"));
    if (!m_hasPortName || m_portName.isEmpty())
        return -1;

    const QByteArray device = devicePath(portName()).toLocal8Bit();
    // O_NONBLOCK keeps open() from waiting for the line, and O_NOCTTY keeps the device from
    // becoming the process's controlling terminal.
    m_handle = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_handle < 0) {
        qCInfo(lcAcquisition) << "serial port" << portName() << "(" << device
                              << ") cannot be opened:" << strerror(errno);
        m_handle = -1;
        return -1;
    }

    termios settings {};
    speed_t speed = B0;
    // The steps short-circuit in order: exclusive use, then a known rate, then reading the current
    // settings. The first failure skips configuration.
    const bool configured = ::ioctl(m_handle, TIOCEXCL) == 0 && speedOf(m_baudRate, speed)
        && ::tcgetattr(m_handle, &settings) == 0;
    bool applied = false;
    if (configured) {
        // Raw bytes, 8N1, no flow control; reads return at once with what is there.
        cfmakeraw(&settings);
        settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
        settings.c_cflag |= CS8 | CLOCAL | CREAD;
        settings.c_iflag &= ~(IXON | IXOFF | IXANY);
        settings.c_cc[VMIN] = 0;
        settings.c_cc[VTIME] = 0;
        // The flush discards bytes queued before the new settings took effect.
        applied = cfsetispeed(&settings, speed) == 0 && cfsetospeed(&settings, speed) == 0
            && ::tcsetattr(m_handle, TCSANOW, &settings) == 0
            && ::tcflush(m_handle, TCIOFLUSH) == 0;
    }
    if (!applied) {
        qCInfo(lcAcquisition) << "serial port" << portName() << "cannot be configured at"
                              << m_baudRate << "baud";
        setErrorString(QStringLiteral("port cannot be configured"));
        // close() also resets m_handle, so isOpen() turns false.
        close();
        return -1;
    }
    setErrorString({});
    return 0;
}

bool SerialCom::isOpen() const
{
    return m_handle >= 0;
}

void SerialCom::close()
{
    if (m_handle >= 0) {
        ::close(m_handle);
        m_handle = -1;
    }
}

int SerialCom::write(const char *data, int length)
{
    if (!isOpen())
        return -1;
    if (length <= 0)
        return 0;
    int sent = 0;
    // One deadline covers the whole transfer, not each chunk.
    const QDeadlineTimer deadline(WriteTimeoutMs);
    while (sent < length) {
        // Partial writes are resumed from `sent` until everything is out.
        const ssize_t count = ::write(m_handle, data + sent, std::size_t(length - sent));
        if (count > 0) {
            sent += int(count);
            continue;
        }
        if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return -1;
        // The line is busy: wait for room, at most the write time-out in all.
        if (deadline.hasExpired())
            return 0;
        pollfd fd { m_handle, POLLOUT, 0 };
        // remainingTime() is in milliseconds, so poll waits only what is left of the budget.
        const int ready = ::poll(&fd, 1, int(deadline.remainingTime()));
        if (ready < 0 && errno != EINTR)
            return -1;
        if (ready == 0)
            return 0;
        // After an interrupted poll (ready < 0 with EINTR), control falls through and the loop
        // retries the write.
        if (fd.revents & (POLLERR | POLLNVAL))
            return -1;
    }
    return sent;
}

int SerialCom::read(char *buffer, int capacity)
{
    if (!isOpen())
        return -1;
    if (capacity <= 0)
        return 0;
    // With O_NONBLOCK and VMIN = VTIME = 0, this returns at once.
    const ssize_t count = ::read(m_handle, buffer, std::size_t(capacity));
    if (count > 0)
        return int(count);
    if (count == 0) {
        // Nothing yet, unless the line has hung up (adapter gone, peer closed).
        pollfd fd { m_handle, POLLIN, 0 };
        // A zero-timeout poll tells an idle line (0) from a hang-up or error (-1).
        return ::poll(&fd, 1, 0) == 1 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) ? -1 : 0;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return 0;
    return -1;
}

bool SerialCom::waitForReadyRead(int msecs)
{
    if (!isOpen())
        return false;
    pollfd fd { m_handle, POLLIN, 0 };
    // A negative wait only probes. Because the test is ready != 0, a failed poll (-1) also yields
    // true.
    const int ready = ::poll(&fd, 1, msecs < 0 ? 0 : msecs);
    return ready != 0;
}

} // namespace Leuze
