#pragma once

#include "records/StoredMeasurement.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

class QSqlRecord;

// Reads one stored measurement back for the window: the selected row of the
// query table, or the row before or after the shown serial number (ids compare
// as text). The window fills its fields from the result; no row or a failed
// statement leaves them as they are.
class MeasureRecordLoader
{
public:
    enum class Step {
        Selected, // QuerySelect: the row with the key
        Previous, // goback: the largest id below the key
        Next, // gonext: the smallest id above the key
    };

    // The statement of a step; with an empty key the newest row (Selected,
    // Previous) or the oldest (Next), without a bound value.
    static QString statement(Step step, bool emptyKey);

    // Runs the step. A failed statement is written to the debug log and gives
    // nothing, like a missing row; error (when given) receives the reason.
    static std::optional<StoredMeasurement> load(
        QSqlDatabase db, Step step, const QString &key, QString *error = nullptr);

    // Maps a MEASURE row to the window's fields.
    static StoredMeasurement fromRecord(const QSqlRecord &record);

    // "yyyy-MMdd hh:mm" -> "yyyy年MM月dd日hh:mm"; empty when unreadable.
    static QString timeText(const QString &storedTime);
};
