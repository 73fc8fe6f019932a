#pragma once

#include "engine/ReferenceCheck.h"

#include <QObject>

#include <vector>

class Gantrix;

// Drives the passes of a reference-vehicle check through the station: arms
// the engine as a measurement does, takes each passage's result as it comes,
// and arms again until the number of passes asked for have counted (a failed
// pass is listed and the vehicle drives again). Then it judges the passes.
class ReferenceCheckRun : public QObject
{
    Q_OBJECT

public:
    struct Plan {
        ReferenceCheck::Vehicle vehicle;
        int passes = ReferenceCheck::DefaultPasses;
        ReferenceCheck::Limit length, width, height, axles;
    };

    explicit ReferenceCheckRun(Gantrix &engine, QObject *parent = nullptr);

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
    Plan m_plan;
    std::vector<ReferenceCheck::Pass> m_passes;
    bool m_running = false;
    int m_armAttempts = 0;
};
