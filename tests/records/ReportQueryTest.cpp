/*
 * Tests ReportQuery, which filters the MEASURE table by a day range and by plate and chassis-code
 * parts, and the table layout applyLayout gives a view of the result. The day bounds are strings
 * in the stored time pattern, so the range check is a text comparison. The fixture empties MEASURE
 * in SetUp, so each test sees only the rows it inserts. search runs Query, fetches every pending
 * row, and returns the first-column ids, which the tests compare without regard to order.
 */
#include "ReportFixture.h"

#include "records/ReportQuery.h"
#include "records/ReportQueryModel.h"

#include <QHeaderView>
#include <QSqlRecord>
#include <QTableView>

#include <gmock/gmock.h>

using recordstest::ReportTest;
using ::testing::UnorderedElementsAreArray;

namespace {

// rowCount covers only rows already fetched, which is why search fetches everything before calling
// this.
QStringList ids(const ReportQueryModel &model)
{
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list << model.record(row).value(0).toString();
    return list;
}

class ReportQueryTest : public ReportTest
{
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        emptyMeasure();
    }

    // Sets only id, time, plate and chassis code; the defaults let the date tests ignore the text
    // filters.
    void row(const QString &id, const QString &time, const QString &plate = "苏A12345",
        const QString &vin = "LSVAB4189E2012345")
    {
        insertMeasure(
            { { "id", id }, { "time", time }, { "carnumber", plate }, { "vehicleId", vin } });
    }

    QStringList search(const ReportQuery::Filter &filter)
    {
        ReportQueryModel model;
        EXPECT_TRUE(ReportQuery::Query(model, filter)) << model.lastError().text().toStdString();
        // The model loads rows in batches; without this loop a large result would be cut short.
        while (model.canFetchMore())
            model.fetchMore();
        return ids(model);
    }
};

// Bounds are text in the stored pattern, such as "2014-0712 00:00" to "2014-0712 24:00". A time
// like "2014-0712 23:59" sorts below "24:00", and the next day's "2014-0713 00:00" sorts above it.
TEST(ReportQueryBounds, DayBoundsUseTheStoredTimePattern)
{
    const struct {
        QDate day;
        const char *start;
        const char *end;
    } cases[] = {
        { QDate(2014, 7, 12), "2014-0712 00:00", "2014-0712 24:00" },
        { QDate(2026, 1, 1), "2026-0101 00:00", "2026-0101 24:00" },
        { QDate(1999, 12, 31), "1999-1231 00:00", "1999-1231 24:00" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ReportQuery::dayStart(c.day), QString::fromLatin1(c.start));
        EXPECT_EQ(ReportQuery::dayEnd(c.day), QString::fromLatin1(c.end));
    }
}

TEST_F(ReportQueryTest, OneDayRangeSelectsTheWholeDayAndNothingElse)
{
    row("A1", "2014-0711 23:59");
    row("A2", "2014-0712 00:00");
    row("A3", "2014-0712 09:00");
    row("A4", "2014-0712 23:59");
    row("A5", "2014-0713 00:00");
    row("A6", "2014-0801 12:00");
    const QDate day(2014, 7, 12);
    // A1 at 23:59 the day before and A5 at 00:00 the day after fall outside; the midnight start A2
    // is inside.
    EXPECT_THAT(search({ {}, {}, day, day }), UnorderedElementsAreArray({ "A2", "A3", "A4" }));
    // A6 at noon on the end date is included, so the end bound covers the whole last day.
    EXPECT_THAT(search({ {}, {}, QDate(2014, 7, 11), QDate(2014, 8, 1) }),
        UnorderedElementsAreArray({ "A1", "A2", "A3", "A4", "A5", "A6" }));
    EXPECT_TRUE(search({ {}, {}, QDate(2014, 7, 14), QDate(2014, 7, 31) }).isEmpty());
}

TEST_F(ReportQueryTest, PlateAndChassisFiltersMatchPartsLiterally)
{
    // B3's plate and chassis code hold quote, percent and underscore characters, so the
    // literal-match cases below have something to hit.
    row("B1", "2014-0712 09:00", "苏A12345", "LSVAB001");
    row("B2", "2014-0712 09:00", "苏B12345", "LGAX002");
    row("B3", "2014-0712 09:00", "京A%1'2_", "LGAX_03");
    row("B4", "2014-0712 09:00", "京A9912x", "LGAXQ03");
    const QDate day(2014, 7, 12);
    // "X_0" matches only B3's "LGAX_03"; read as a LIKE wildcard, "_" would also match B4's
    // "LGAXQ03". "%" as a wildcard would match every row.
    const struct {
        const char *plate;
        const char *vin;
        QStringList expected;
    } cases[] = {
        { "", "", { "B1", "B2", "B3", "B4" } },
        { "12345", "", { "B1", "B2" } },
        { "苏A", "", { "B1" } },
        { "", "LGAX", { "B2", "B3", "B4" } },
        { "12345", "LGAX", { "B2" } },
        // Characters with a meaning in SQL or in LIKE are only text to look for.
        { "'", "", { "B3" } },
        { "%", "", { "B3" } },
        { "A%1'2_", "", { "B3" } },
        { "", "X_0", { "B3" } },
        { "' or '1'='1", "", {} },
        { "\\", "", {} },
        { "\"", "", {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.plate) + " / " + c.vin);
        EXPECT_THAT(search({ QString::fromUtf8(c.plate), QString::fromUtf8(c.vin), day, day }),
            UnorderedElementsAreArray(c.expected));
    }
}

TEST_F(ReportQueryTest, ResultTableShowsTheNamedColumnsOnlyAndSelectsRows)
{
    row("C1", "2014-0712 09:00");
    // Query fills a model built here, so its table, edit strategy and columns can be checked
    // directly.
    ReportQueryModel model;
    ASSERT_TRUE(ReportQuery::Query(model, { {}, {}, QDate(2014, 7, 12), QDate(2014, 7, 12) }));
    EXPECT_EQ(model.tableName(), QStringLiteral("MEASURE"));
    EXPECT_EQ(model.editStrategy(), QSqlTableModel::OnManualSubmit);
    // Forty-one columns: the whole MEASURE row, the same count the sample rows insert.
    ASSERT_EQ(model.columnCount(), 41);

    QTableView view;
    view.setModel(&model);
    ReportQuery::applyLayout(view);

    const struct {
        int column;
        const char *header;
        int width;
    } shown[] = {
        { 0, "流水号", 120 },
        { 1, "车牌号", 80 },
        { 2, "车型", 50 },
        { 3, "长", 50 },
        { 4, "宽", 50 },
        { 5, "高", 60 },
        { 6, "识别代码", 130 },
        { 7, "时间", 110 },
        { 9, "所属单位", 200 },
    };
    for (const auto &c : shown) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(
            model.headerData(c.column, Qt::Horizontal).toString(), QString::fromUtf8(c.header));
        EXPECT_EQ(view.columnWidth(c.column), c.width);
        EXPECT_FALSE(view.isColumnHidden(c.column));
    }
    for (int column = 0; column < 41; ++column) {
        // Columns 8 and 10 to 25 are hidden; 26 to 40 stay visible under their raw column names,
        // as the CapImg3 and CheckNo headers show.
        const bool hidden = column == 8 || (column >= 10 && column <= 25);
        EXPECT_EQ(view.isColumnHidden(column), hidden) << column;
    }
    EXPECT_EQ(model.headerData(26, Qt::Horizontal).toString(), QStringLiteral("CapImg3"));
    EXPECT_EQ(model.headerData(40, Qt::Horizontal).toString(), QStringLiteral("CheckNo"));
    EXPECT_EQ(view.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(view.selectionBehavior(), QAbstractItemView::SelectRows);
}

TEST_F(ReportQueryTest, MissingTableFailsWithoutRows)
{
    QSqlQuery drop;
    // With the table gone, Query must report failure and leave the model without rows.
    ASSERT_TRUE(drop.exec(QStringLiteral("drop table MEASURE")));
    ReportQueryModel model;
    EXPECT_FALSE(ReportQuery::Query(model, { {}, {}, QDate(2014, 7, 12), QDate(2014, 7, 12) }));
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
