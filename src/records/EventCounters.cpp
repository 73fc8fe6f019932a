/*
 * Counts event-log entries as calibration or configuration changes by the kind LegalParameters
 * gives each parameter, skipping baseline entries.
 */
#include "records/EventCounters.h"

#include "foundation/LegalParameters.h"
#include "records/EventLog.h"

#include <QSqlQuery>
#include <QVariant>

EventCounters EventCounters::of(QSqlDatabase db)
{
    EventCounters counters;
    // A closed or invalid database yields zeros instead of an error.
    if (!db.isOpen())
        return counters;
    for (const EventLog::Entry &e : EventLog::entries(db)) {
        // Baseline entries record the values found at the first start, not changes, so they count
        // on neither counter.
        if (e.user == QString::fromUtf8(EventLog::BaselineUser))
            continue;
        if (LegalParameters::kindOf(e.parameter) == LegalParameters::Kind::Calibration)
            ++counters.calibration;
        else
            ++counters.configuration;
    }
    return counters;
}

EventCounters EventCounters::current()
{
    // false: looks up the existing connection without opening it.
    return of(QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false));
}

QString EventCounters::text() const
{
    return QStringLiteral("标定计数 %1 配置计数 %2").arg(calibration).arg(configuration);
}
