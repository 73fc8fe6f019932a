#include "acquisition/serial/AxleSensor.h"

#include "acquisition/DistanceSource.h"
#include "foundation/LoggingCategories.h"

AxleSensor::AxleSensor(const DistanceSource *distance, QObject *parent)
    : QObject(parent)
    , m_distance(distance)
{
    m_timer.setInterval(CreatedMs);
}

bool AxleSensor::open(int port, int baud)
{
    m_port.close();
    const QByteArray settings = QByteArray::number(baud) + ",8,n,1";
    if (!m_port.open(port, settings.constData())) {
        qCWarning(lcAcquisition) << "axle sensor: cannot open serial port" << port << "at" << baud
                                 << "baud";
        return false;
    }
    return true;
}

void AxleSensor::startPolling()
{
    char discard[FlushSize];
    m_port.read(discard, sizeof discard, 20);
    m_timer.start(PollMs);
}

QByteArray AxleSensor::eventCodes(const char *data, int length)
{
    QByteArray codes;
    for (int i = 0; i < length; ++i) {
        if (data[i] == 'A' || data[i] == 'B' || data[i] == 'C')
            codes += data[i];
    }
    return codes;
}

int AxleSensor::poll(std::vector<AxleEvent> &events)
{
    char buffer[ReadSize + 1];
    const int n = m_port.read(buffer, sizeof buffer, 20);
    if (n <= 0)
        return 0;
    const QByteArray codes = eventCodes(buffer, n);
    const int distance = m_distance ? m_distance->currentDistance() : 0;
    for (char code : codes) {
        events.push_back({ distance, code });
        qCDebug(lcAcquisition) << "串口数据" << code;
    }
    return int(codes.size());
}
