#include "acquisition/serial/WeighingUnit.h"

#include "foundation/LoggingCategories.h"

WeighingUnit::WeighingUnit(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(PollMs);
}

bool WeighingUnit::open(int port, int baud)
{
    m_port.close();
    m_decoder.clear();
    const QByteArray settings = QByteArray::number(baud) + ",8,n,1";
    if (!m_port.open(port, settings.constData())) {
        qCWarning(lcAcquisition) << "weighing unit: cannot open serial port" << port << "at" << baud
                                 << "baud";
        return false;
    }
    return true;
}

bool WeighingUnit::poll()
{
    char buffer[ReadSize + 1];
    const int n = m_port.read(buffer, sizeof buffer, 20);
    if (n <= 0 || !m_decoder.feed(buffer, n))
        return false;
    m_weight = m_decoder.weight();
    return true;
}
