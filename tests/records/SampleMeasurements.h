/*
 * Inserts the two sample MEASURE rows by position, with no column list. Each values list must
 * therefore match the table's column count and order exactly: 41 values per row. Both inserts are
 * attempted even if the first fails, and the result is true only when both succeed. Rows go to the
 * default connection unless another is passed.
 */
#pragma once

// Two stored measurements for the tests that load, step through or print
// stored records (a new station's database has none):
//   WW2014071200001  a car "轿车", 2014-0712 09:00, every column filled
//   WW2014071200002  a medium truck "H21 中型普通货车", 2014-0712 09:30, the
//                    newest; fender, cargo-box, weight and axle values, the
//                    last three columns NULL

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace testdata {

// Builds "values(?,?,…)" with one mark per value and binds them in order; a failed prepare or exec
// returns false with no other report.
inline bool insertMeasureRow(QSqlDatabase db, const QVariantList &values)
{
    QStringList marks;
    for (int i = 0; i < values.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("insert into MEASURE values(%1)").arg(marks.join(u','))))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

inline bool insertSampleMeasurements(QSqlDatabase db = QSqlDatabase::database())
{
    // An int-typed QVariant with no value, bound as SQL NULL for the second row's last three
    // columns.
    const QVariant null(QMetaType::fromType<int>());
    const bool first = insertMeasureRow(db,
        { QStringLiteral("WW2014071200001"), QStringLiteral("苏A12345"), QStringLiteral("轿车"),
            4685, 1810, 1480, QStringLiteral("LSVAB4189E2012345"),
            QStringLiteral("2014-0712 09:00"), QStringLiteral("张工"), QStringLiteral("个人"),
            QStringLiteral("01"),
            QStringLiteral("Datas/R20140712_090012$0.rec;Datas/R20140712_090012$1.rec;"
                           "Datas/R20140712_090012$F.rec;"),
            QStringLiteral("否"), 4680, 1800, 1475,
            QStringLiteral("D:/DataImages/WW2014071200001_1.jpg"),
            QStringLiteral("D:/DataImages/WW2014071200001_2.jpg"), 0, 0, 0, 0, 0, 0, 0, 0,
            QStringLiteral("C:/GxTemp/R20140712_090012_1.jpg"),
            QStringLiteral("C:/GxTemp/R20140712_090012_2.jpg"), false, QStringLiteral("02"), 1420,
            1435, 2700, 2705, 0, 0, 0, 0, 0, 0, 1 });
    const bool second = insertMeasureRow(db,
        { QStringLiteral("WW2014071200002"), QStringLiteral("苏B67890"),
            QStringLiteral("H21 中型普通货车"), 8995, 2490, 3280,
            QStringLiteral("LGAX3A1234F012345"), QStringLiteral("2014-0712 09:30"),
            QStringLiteral("张工"), QStringLiteral("运输公司"), QStringLiteral("01"),
            QStringLiteral("Datas/R20140712_093005$0.rec;Datas/R20140712_093005$1.rec;"
                           "Datas/R20140712_093005$F.rec;"),
            QStringLiteral("否"), 9000, 2500, 3300,
            QStringLiteral("D:/DataImages/WW2014071200002_1.jpg"),
            QStringLiteral("D:/DataImages/WW2014071200002_2.jpg"), 600, 600, 595, 602, 6200, 2350,
            6185, 2342, QStringLiteral("C:/GxTemp/R20140712_093005_1.jpg"),
            QStringLiteral("C:/GxTemp/R20140712_093005_2.jpg"), true, QStringLiteral("01"), 7800,
            7820, 4500, 4490, 1350, 1352, 0, 0, null, null, null });
    // Both rows are inserted before the results are combined, so a failed first row does not stop
    // the second.
    return first && second;
}

} // namespace testdata
