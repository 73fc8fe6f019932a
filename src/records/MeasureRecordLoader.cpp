/*
 * Builds one select per step over table MEASURE, binds the shown key unless it is empty, and turns
 * the first row found into a StoredMeasurement by fixed column positions. Every cell passes
 * through text(), so NULL becomes empty text. The check-type cell is read through truthy(), and
 * the stored time is reformatted for the window.
 */
#include "records/MeasureRecordLoader.h"

#include "foundation/LoggingCategories.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {

// A cell as its field shows it: NULL is the empty text. Whole numbers of
// double columns read back without a fraction ("4685", not "4685.0").
QString text(const QSqlRecord &record, int column)
{
    const QVariant value = record.value(column);
    if (value.isNull() || !value.isValid())
        return {};
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

bool truthy(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString) {
        const QString t = value.toString().trimmed().toLower();
        // Text counts as true when it reads "true" in any case or parses as a nonzero integer: "1"
        // and " True " are true, while "0", "false" and "yes" are false.
        return t == QLatin1String("true") || (t.toInt() != 0);
    }
    return value.toBool();
}

} // namespace

QString MeasureRecordLoader::statement(Step step, bool emptyKey)
{
    // These statements have no ? placeholder, which is why load binds nothing for an empty key.
    if (emptyKey) {
        return step == Step::Next
            ? QStringLiteral("select * from measure where id  = (select min(id) from measure)")
            : QStringLiteral("select * from measure where id  = (select max(id) from measure)");
    }
    switch (step) {
    case Step::Selected:
        return QStringLiteral("select * from measure where id  = ?");
    case Step::Previous:
        return QStringLiteral(
            "select * from measure where id  = (select max(id) from measure where id < ?  )");
    case Step::Next:
        break;
    }
    return QStringLiteral(
        "select * from measure where id  = (select min(id) from measure where id > ?  )");
}

std::optional<StoredMeasurement> MeasureRecordLoader::load(
    QSqlDatabase db, Step step, const QString &key, QString *error)
{
    QSqlQuery query(db);
    const bool emptyKey = key.isEmpty();
    bool ok = query.prepare(statement(step, emptyKey));
    if (ok && !emptyKey)
        query.addBindValue(key);
    ok = ok && query.exec();
    if (!ok) {
        qCWarning(lcDatabase) << "loading a stored measurement failed:" << query.lastError().text();
        if (error)
            *error = query.lastError().text();
        return std::nullopt;
    }
    // A statement that ran but found no row gives nothing and leaves error untouched.
    if (!query.next())
        return std::nullopt;
    return fromRecord(query.record());
}

StoredMeasurement MeasureRecordLoader::fromRecord(const QSqlRecord &r)
{
    // Column numbers of table MEASURE, counted from 0.
    StoredMeasurement m;
    m.serialNumber = text(r, 0);
    m.plate = text(r, 1);
    m.category = text(r, 2);
    m.lengthM = text(r, 3);
    m.widthM = text(r, 4);
    m.heightM = text(r, 5);
    m.vin = text(r, 6);
    m.timeText = timeText(text(r, 7));
    m.owner = text(r, 9);
    // Only the text before the first ';' of the record file cell is kept.
    m.recordFile = text(r, 11).section(QLatin1Char(';'), 0, 0);
    m.length = text(r, 13);
    m.width = text(r, 14);
    m.height = text(r, 15);
    m.images = { text(r, 16), text(r, 17), text(r, 26), text(r, 27) };
    m.leftFender = text(r, 18);
    m.rightFender = text(r, 19);
    m.leftFenderM = text(r, 20);
    m.rightFenderM = text(r, 21);
    m.cargoLength = text(r, 22);
    m.cargoWidth = text(r, 23);
    m.cargoLengthM = text(r, 24);
    m.cargoWidthM = text(r, 25);
    m.checkType = truthy(r.value(28)) ? 1 : 0;
    m.plateType = text(r, 29).trimmed();
    m.weight = text(r, 30);
    m.weightM = text(r, 31);
    for (int i = 0; i < 4; ++i) {
        // axis[i] comes from column 32+2i and axisM[i] from 33+2i, so the fourth pair is columns
        // 38 and 39, just before checkNo at 40.
        m.axis[i] = text(r, 32 + 2 * i);
        m.axisM[i] = text(r, 33 + 2 * i);
    }
    m.checkNo = text(r, 40);
    return m;
}

QString MeasureRecordLoader::timeText(const QString &storedTime)
{
    // The stored form has no dash between month and day. Text in any other layout, with seconds
    // for instance, is invalid and gives empty text.
    const QDateTime time
        = QDateTime::fromString(storedTime.trimmed(), QStringLiteral("yyyy-MMdd hh:mm"));
    if (!time.isValid())
        return {};
    return time.toString(QStringLiteral("yyyy年MM月dd日hh:mm"));
}
