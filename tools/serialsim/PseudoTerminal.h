#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// The device end of a simulated serial line: a pseudo-terminal whose slave
// path the station opens as COM<N>. The simulator keeps the slave open too, so
// the line survives the station closing and reopening its port.
class PseudoTerminal
{
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isValid() const { return m_master >= 0; }
    // The path the station opens: a link to the pseudo-terminal that lives
    // only as long as this line. The system hands a closed terminal's number
    // to the next one made, and a station still reopening the old number
    // would take a line that is not its own.
    QString path() const { return m_path; }

    // Writes the bytes, waiting at most timeoutMs while the line is full (the
    // rest is dropped then); false when the line is gone.
    bool send(const QByteArray &bytes, int timeoutMs = 200);
    // What the station sent, waiting at most timeoutMs for the first byte.
    QByteArray receive(int timeoutMs);

    // Points the station file's Linux/COM<port> at this line.
    bool mapToPort(int port, const QString &stationFile) const;

private:
    void close();

    int m_master = -1;
    int m_slave = -1;
    QString m_path;
    QTemporaryDir m_linkFolder;
};
