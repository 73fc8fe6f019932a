#pragma once

#include "SimulatedDevice.h"

#include "serialsim/PseudoTerminal.h"

#include <QByteArray>
#include <QTimer>

// The weighing scale of the lane on a pseudo-terminal: it sends its frame
// (STX, '+', six digits of the weight in kg, the decimal-point digit, two
// check characters, ETX) every 50 ms, whether or not the station reads. Its
// line is written into the station file as Linux/COM<port>. Dropped off the
// lane ("scale") it stops sending until it is back: a scale that no longer
// answers, its line still there.
class SimulatedScale : public SimulatedDevice
{
    Q_OBJECT
public:
    SimulatedScale(int weight, int port, const QString &stationFile, QObject *parent = nullptr);

    bool start(QString &error) override;
    QString description() const override;
    bool isReady() const override { return true; }
    void sendFrame(const LaneFrame &) override { }
    QString dropName() const override { return QStringLiteral("scale"); }
    void setDropped(bool dropped) override;

    const PseudoTerminal &line() const { return m_line; }
    static QByteArray frame(int weight);

private:
    PseudoTerminal m_line;
    QTimer m_timer;
    int m_weight;
    int m_port;
    QString m_stationFile;
};
