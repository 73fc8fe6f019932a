#pragma once

#include "engine/PassageSpan.h"
#include "foundation/AxleBlock.h"
#include "station/LedSign.h"
#include "station/RemoteHostLink.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class AxleSensor;
class PassageAxleEvents;
class Gantrix;
class QDateTime;
class WeighingUnit;

// The options of gantrix-cli live.
struct LiveOptions {
    QString workdir;
    int passages = 1;
    int timeout = 120;
    QString background = "learn";
    int bodyType = -1;
    QString category;
    bool lightCurtain = false;
    QString startAxle = "2";
    bool log = false;
    bool remote = false;
};

// Exit status of gantrix-cli live.
namespace LiveExit {
constexpr int Ok = 0;
constexpr int Usage = 1;
constexpr int NoDevice = 4;
constexpr int Timeout = 5;
constexpr int NoBackground = 6;
constexpr int NoCommandSocket = 7;
} // namespace LiveExit

// A measured passage as the window shows it in its measured fields (the texts
// the status and result datagrams carry); empty where nothing was measured.
struct LiveResult {
    QString length, width, height;
    QString leftFender, rightFender;
    QString cargoWidth, cargoHeight, cargoLength;
    QString curbWeight;
    std::array<QString, 4> axleDistances;
};

// One passage's values as the engine delivered them.
struct LivePassage {
    int result = 0; // PassageResult
    // The device whose loss ended the passage (its key), for device_lost.
    QString device;
    int length = 0, width = 0, height = 0, leftfender = 0, rightfender = 0, cargoboxwidth = 0,
        cargoboxlength = 0;
    QString imagename;
    // What the shown length depends on (light curtain, absolute method).
    int curtainSpan = 0, travelRemainder = 0;

    // The line `measure` prints, plus the record prefix; on the pipeline thread.
    QByteArray json(const Gantrix &engine) const;
};

// The station's outputs that work without the window: the LED sign of the
// station file and the link to the lane host (the result datagram with
// Calibration/Orvel on; commands and status under remote control).
class LiveOutputs
{
public:
    LiveOutputs();
    LedSign &sign() { return m_sign; }
    RemoteHostLink &link() { return m_link; }
    // The result datagram of a measured passage, where the station sends one.
    void resultDatagram(const LiveResult &result);

private:
    LedSign m_sign;
    RemoteHostLink m_link;
};

// The headless station. On its own it starts the devices, takes the
// background, arms for the next vehicle after each passage and prints one JSON
// line per passage. Under remote control (--remote) it waits for the lane
// host's commands instead and carries them out as the window does.
class LiveStation : public QObject
{
public:
    LiveStation(Gantrix &engine, const LiveOptions &options, LiveOutputs &outputs);
    ~LiveStation() override;

    // Runs until N passages were measured, the time-out passed or the lane
    // host ended the station; returns the exit status.
    int run();

    // The lane host's commands.
    void systemInit(); // start the devices, or stop them when started
    void systemShutdown();
    void buildBackground();
    void newMeasurement();
    void startMeasure(const QString &category, const QString &startAxle);
    void save();
    void leave();

    // What the status datagram reports besides the engine status.
    int statusCode() const { return m_statusCode; }
    const QString &serialNumber() const { return m_serialNumber; }
    const LiveResult &shownResult() const { return m_shown; }
    Gantrix &engine() { return m_engine; }

private:
    void connectEngine();
    bool takeBackground();
    void arm();
    void finishPassage(int result, const QString &device = {});
    void setUpAuxiliaryDevices();
    void armAxles();
    void pollScale();
    std::optional<int> freshWeight(const PassageSpan &vehicle);
    QByteArray auxiliary(QByteArray line, const QString &prefix, int kingpin,
        const PassageSpan &vehicle, LiveResult &shown);
    void notMeasured(int reason, const QDateTime &seen);
    void report(const LivePassage &passage, const QByteArray &line, const QString &prefix,
        const LiveResult &shown);
    // The station's own devices, as bits of m_lostDevices.
    enum { LostScale = 1, LostAxleSensor = 2, LostSign = 4 };
    void stationDeviceLost(int device);
    void stationDeviceRestored(int device);
    void stopSystem();
    void backgroundLearned(bool left);
    void drawSerialNumber();
    void discardResult();

    Gantrix &m_engine;
    LiveOptions m_options;
    LiveOutputs &m_outputs;
    LivePassage m_current;
    int m_measured = 0;
    // The scale's newest reading and when it was read (below 0: none yet).
    struct ScaleReading {
        int weight = 0;
        double time = -1.0;
    } m_scaleReading;
    // When the scale's line was lost; below 0 while it is there. Set on the
    // line's reader thread, so it outlives the scale.
    std::atomic<double> m_scaleLostAt { -1.0 };
    std::unique_ptr<WeighingUnit> m_scale;
    std::unique_ptr<AxleSensor> m_axles;
    std::unique_ptr<PassageAxleEvents> m_passageAxles;

    // Remote control: the workflow's state as the window keeps it.
    int m_statusCode = 0;
    int m_lostDevices = 0;
    bool m_systemStarted = false;
    bool m_backgroundReady = false;
    bool m_leftBackgroundOk = false;
    bool m_rightBackgroundOk = false;
    QString m_lineCode;
    QString m_serialNumber;
    LiveResult m_shown;
    bool m_unsavedResult = false;
    QString m_resultPrefix;
};
