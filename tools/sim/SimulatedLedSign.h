#pragma once

#include "SignFrameReader.h"
#include "SimulatedDevice.h"

#include "serialsim/PseudoTerminal.h"

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

// The serial LED sign of the lane on a pseudo-terminal: decodes the frames the
// station sends and tells what the sign shows, one line per frame
// ("sign line 1: ..."; a blanked line as "sign line 1 cleared"). Its line is
// written into the station file as Linux/COM<LED/LEDPort>.
class SimulatedLedSign : public SimulatedDevice
{
    Q_OBJECT
public:
    static constexpr int QuietMs = 2500;
    static constexpr int ResultWaitMs = 6000;

    SimulatedLedSign(int port, const QString &stationFile,
        std::function<void(const QString &)> printer, QObject *parent = nullptr);

    bool start(QString &error) override;
    QString description() const override;
    // The sign does not take part in the passage.
    bool isReady() const override { return true; }
    int stage() const override { return 0; }
    void sendFrame(const LaneFrame &frame) override;
    // The lane ends only when the station had time to show the passage's
    // result (ResultWaitMs after the vehicle left) and the sign has been quiet
    // for QuietMs, so that the result and what follows it are still printed.
    bool isFlushed() const override;

    // The text a frame shows, as printed.
    static QString describe(const SignFrameReader::Frame &frame);

private:
    void poll();

    PseudoTerminal m_line;
    SignFrameReader m_reader;
    int m_port;
    QString m_stationFile;
    std::function<void(const QString &)> m_printer;
    QTimer m_poll;
    QElapsedTimer m_lastBytes;
    QElapsedTimer m_lastVehicle;
};
