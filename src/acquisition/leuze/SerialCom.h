#pragma once

#include "acquisition/leuze/Connection.h"

#include <QByteArray>
#include <QString>

namespace Leuze {

// Serial-line link to a scanner: 8 data bits, no parity, 1 stop bit, no flow
// control, raw bytes. Reads return at once with whatever has arrived.
//
// The port name is a station port name such as "COM3", which maps to a device
// through the station's serial-device mapping (StationPaths::serialDevice), or
// a device path used as it stands. A port that cannot be opened or configured
// stays closed, without a message.
class SerialCom : public Connection
{
public:
    static constexpr int DefaultBaudRate = 115200;
    // How long write() waits for a transfer that cannot finish at once.
    static constexpr int WriteTimeoutMs = 1000;

    SerialCom();
    ~SerialCom() override;
    SerialCom(const SerialCom &) = delete;
    SerialCom &operator=(const SerialCom &) = delete;

    // Keeps a copy of the name; a null name is ignored.
    void setPortName(const char *name);
    void setPortName(const QString &name);
    void setBaudRate(int rate);
    QString portName() const;
    int baudRate() const;

    // The device path that a port name stands for: "COM<N>" (also "\\.\COM<N>",
    // any case) through the station's serial-device mapping, anything else as is.
    static QString devicePath(const QString &portName);

    int open() override;
    bool isOpen() const override;
    void close() override;
    int write(const char *data, int length) override;
    int read(char *buffer, int capacity) override;
    bool waitForReadyRead(int msecs) override;

private:
    int m_handle = -1;
    QByteArray m_portName;
    bool m_hasPortName = false;
    int m_baudRate = DefaultBaudRate;
};

} // namespace Leuze
