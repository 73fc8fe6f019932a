#pragma once

#include <QString>

#include <optional>

namespace Leuze {

// A byte-stream link to a scanner. Every operation returns at once: reads hand
// over what has arrived so far and never wait for more.
class Connection
{
public:
    virtual ~Connection();

    // (Re)opens the link. The result is informational; check isOpen().
    virtual int open() = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;
    // Sends up to `length` bytes; returns the count sent, 0 when nothing could
    // go out now (or the link is closed), -1 on a failure.
    virtual int write(const char *data, int length) = 0;
    // Fetches at most `capacity` bytes that have already arrived; returns the
    // count, 0 when nothing is there (or the link is closed), -1 on a failure.
    virtual int read(char *buffer, int capacity) = 0;

    // Sleeps until bytes can be read, the link fails or `msecs` pass. Lets a
    // receiver wait between non-blocking reads instead of spinning. Returns true
    // when a read is worth trying. The default just sleeps one millisecond.
    virtual bool waitForReadyRead(int msecs);

    // Station-clock time at which the bytes of the last read() arrived, when
    // the link knows it (the system's receive time stamp); nothing otherwise,
    // and the reader takes the time of the read.
    virtual std::optional<double> lastArrival() const { return std::nullopt; }

    // Why the last open() failed, in a few words for the operator ("connection
    // refused", "no answer", "port cannot be opened"); empty after a success.
    QString errorString() const { return m_errorString; }

protected:
    void setErrorString(const QString &text) { m_errorString = text; }

private:
    QString m_errorString;
};

} // namespace Leuze
