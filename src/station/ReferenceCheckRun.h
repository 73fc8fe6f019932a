#pragma once

#include "engine/ReferenceCheck.h"
#include "station/AxleEvaluation.h"

#include <QObject>

#include <functional>
#include <optional>
#include <vector>

class Gantrix;

// Drives the passes of a reference-vehicle check through the station: arms
// the engine as a measurement does, takes each passage's result as it comes,
// and arms again until the number of passes asked for have counted (a failed
// pass is listed and the vehicle drives again). Then it judges the passes.
//
// Axle distances come from the station's axle sensor as for a measurement:
// its polling starts as the station arms, and each pass that ends "ok" takes
// the distances the sensor's events give (written into the pass's record).
class ReferenceCheckRun : public QObject
{
    Q_OBJECT

public:
    struct Plan {
        ReferenceCheck::Vehicle vehicle;
        int passes = ReferenceCheck::DefaultPasses;
        ReferenceCheck::Limit length, width, height, axles;
    };

    // The axle sensor's part in the passes; without it the station measures no axles.
    struct AxleMeasurement {
        std::function<bool()> available; // the sensor is switched on and open
        // The station is about to be armed: the engine's next passage is the
        // pass whose events count.
        std::function<void()> arm;
        // The passage ended "ok": its axle distances, as a measurement gets them.
        std::function<AxleEvaluation::Result()> take;
    };

    explicit ReferenceCheckRun(Gantrix &engine, QObject *parent = nullptr);

    void setAxleMeasurement(AxleMeasurement measurement) { m_axles = std::move(measurement); }
    // Whether a check started now gets axle distances.
    bool measuresAxles() const { return m_axles.available && m_axles.take && m_axles.available(); }
    // The distances of an evaluation as a pass's, without the empty ones at the end.
    static std::vector<std::optional<double>> passAxles(const AxleEvaluation::Result &axles);

    // Starts the check; false when the engine cannot be armed now (the
    // system is not started or has no background).
    bool start(const Plan &plan);
    void stop();
    bool isRunning() const { return m_running; }

    const Plan &plan() const { return m_plan; }
    const std::vector<ReferenceCheck::Pass> &passes() const { return m_passes; }
    int countedPasses() const;

signals:
    // A pass ended (counted or not); index into passes().
    void passFinished(int index);
    // Every pass asked for has counted: the check's figures.
    void finished(const ReferenceCheck::Result &result);
    // Armed and waiting for the vehicle.
    void armed();

private:
    void arm();
    void passEnded(const QString &result, double length = 0, double width = 0, double height = 0);

    Gantrix &m_engine;
    AxleMeasurement m_axles;
    Plan m_plan;
    std::vector<ReferenceCheck::Pass> m_passes;
    bool m_running = false;
    bool m_measuringAxles = false; // this check takes axle distances
    int m_armAttempts = 0;
};
