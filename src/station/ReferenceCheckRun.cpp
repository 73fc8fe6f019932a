/*
 * Runs a reference-vehicle check over the engine's passages. start() clamps the plan and arms the
 * engine. Each engine outcome signal then ends one pass through passEnded(), which records it and
 * either arms again through arm() or, once enough passes count, evaluates them all and emits
 * finished(). The outcome signals are queued onto this object's thread, so passes are handled one
 * at a time in the order they arrive. m_running gates every step: after stop() or an abandoned
 * re-arm, late engine signals are dropped and pending retries end.
 */
#include "station/ReferenceCheckRun.h"

#include "engine/Gantrix.h"
#include "engine/PassageResult.h"

#include <QTimer>

ReferenceCheckRun::ReferenceCheckRun(Gantrix &engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
{
    // The engine tells from its scanner threads: the results are taken on
    // this object's thread, in order.
    connect(
        &m_engine, &Gantrix::ScanComplete, this,
        [this](int length, int width, int height, int, int, int, int, const std::string &) {
            passEnded(
                QString::fromLatin1(PassageResult::name(PassageResult::Ok)), length, width, height);
        },
        Qt::QueuedConnection);
    // Builds one handler per failure kind; such passes keep zero length, width and height.
    // DataError is recorded under the same result name as FileReadFailed.
    auto failed = [this](int result) {
        return [this, result] { passEnded(QString::fromLatin1(PassageResult::name(result))); };
    };
    connect(&m_engine, &Gantrix::VehicleSpeedIsOverSpeed, this, failed(PassageResult::OverSpeed),
        Qt::QueuedConnection);
    connect(&m_engine, &Gantrix::NoVehicle, this, failed(PassageResult::NoVehicle),
        Qt::QueuedConnection);
    connect(&m_engine, &Gantrix::SeveralVehicles, this, failed(PassageResult::SeveralVehicles),
        Qt::QueuedConnection);
    connect(&m_engine, &Gantrix::FileReadFailed, this, failed(PassageResult::FileReadFailed),
        Qt::QueuedConnection);
    connect(&m_engine, &Gantrix::DataError, this, failed(PassageResult::FileReadFailed),
        Qt::QueuedConnection);
    connect(
        &m_engine, &Gantrix::DeviceLostInPassage, this,
        [this](int) {
            passEnded(QString::fromLatin1(PassageResult::name(PassageResult::DeviceLost)));
        },
        Qt::QueuedConnection);
}

std::vector<std::optional<double>> ReferenceCheckRun::passAxles(const AxleEvaluation::Result &axles)
{
    std::vector<std::optional<double>> values;
    for (const auto &d : axles.distances)
        values.push_back(d ? std::optional<double>(*d) : std::nullopt);
    // Only trailing gaps are removed. For example, distances {3200, none, 1350, none} become
    // {3200, none, 1350}, and the middle gap stays so each value keeps its axle's position.
    while (!values.empty() && !values.back())
        values.pop_back();
    return values;
}

int ReferenceCheckRun::countedPasses() const
{
    int counted = 0;
    for (const auto &p : m_passes)
        counted += p.counts() ? 1 : 0;
    return counted;
}

bool ReferenceCheckRun::start(const Plan &plan)
{
    if (m_running)
        return false;
    m_plan = plan;
    // The clamped count is what passEnded() later compares the counted passes against.
    m_plan.passes = qBound(ReferenceCheck::MinPasses, plan.passes, ReferenceCheck::MaxPasses);
    m_passes.clear();
    // The sensor is armed before the engine: the engine's next passage is the pass.
    m_measuringAxles = measuresAxles();
    if (m_measuringAxles && m_axles.arm)
        m_axles.arm();
    if (!m_engine.StartMeasure())
        return false;
    m_running = true;
    emit armed();
    return true;
}

void ReferenceCheckRun::stop()
{
    m_running = false;
}

// Arms for the next pass once the engine has finished the last one.
void ReferenceCheckRun::arm()
{
    if (!m_running)
        return;
    if (m_measuringAxles && m_axles.arm)
        m_axles.arm();
    if (m_engine.StartMeasure()) {
        m_armAttempts = 0;
        emit armed();
        return;
    }
    // A refused arm is retried every 100 ms. After 300 refusals the check stops without emitting
    // finished().
    if (++m_armAttempts > 300) { // 30 s: the system was stopped meanwhile
        m_running = false;
        return;
    }
    QTimer::singleShot(100, this, [this] { arm(); });
}

void ReferenceCheckRun::passEnded(const QString &result, double length, double width, double height)
{
    if (!m_running)
        return;
    ReferenceCheck::Pass pass;
    pass.result = result;
    pass.length = length;
    pass.width = width;
    pass.height = height;
    pass.recordPrefix = m_engine.RecordPrefix();
    pass.axlesRecorded = m_measuringAxles;
    // take() is called only for a pass that counts; any other pass keeps no distances, even when
    // axlesRecorded is true.
    if (pass.counts() && m_measuringAxles)
        pass.axles = passAxles(m_axles.take());
    m_passes.push_back(pass);
    emit passFinished(int(m_passes.size()) - 1);
    // The engine is re-armed until the counted passes reach the plan. evaluate() then receives
    // every pass, counted or not.
    if (countedPasses() < m_plan.passes) {
        arm();
        return;
    }
    m_running = false;
    emit finished(ReferenceCheck::evaluate(
        m_plan.vehicle, m_passes, m_plan.length, m_plan.width, m_plan.height, m_plan.axles));
}
