#pragma once

#include <QSqlDatabase>
#include <QString>

// The event counters: how many changes of calibration parameters
// ("Calibration/*") and of the other legally relevant parameters the event
// log holds. The entries of the log's first start (the baseline) count on
// neither. An inspector compares them with the counters noted at the last
// inspection: a higher number means a parameter was changed since.
struct EventCounters {
    int calibration = 0; // 标定计数
    int configuration = 0; // 配置计数

    // The counters of the event log in db.
    static EventCounters of(QSqlDatabase db);
    // The counters of the local database on the default connection (zero
    // without one).
    static EventCounters current();

    // "标定计数 3 配置计数 7"
    QString text() const;

    bool operator==(const EventCounters &) const = default;
};
