#include "LocalDatabaseFixture.h"

#include "records/ReferenceCheckReport.h"
#include "records/ReferenceCheckStore.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace recordstest;

namespace {

// A check's figures as the station writes them: length, width and height,
// and two axle distances, the second missing in the second counted pass.
const QByteArray AxleFigures
    = R"({"result":"fail","vehicle":"truck","passes":2,"failedpasses":0,)"
      R"("passeswithoutaxles":0,"dimensions":[)"
      R"({"name":"length","certified":9000,"limit":90,"values":[9010,9020],)"
      R"("errors":[10,20],"missing":0,"meanerror":15,"largesterror":20,)"
      R"("range":10,"stddev":7.071,"pass":true},)"
      R"({"name":"width","certified":2500,"limit":50,"values":[2500,2505],)"
      R"("errors":[0,5],"missing":0,"meanerror":2.500,"largesterror":5,)"
      R"("range":5,"stddev":3.536,"pass":true},)"
      R"({"name":"height","certified":3500,"limit":50,"values":[3490,3500],)"
      R"("errors":[-10,0],"missing":0,"meanerror":-5,"largesterror":-10,)"
      R"("range":10,"stddev":7.071,"pass":true},)"
      R"({"name":"axle1","certified":4000,"limit":50,"values":[4012,4017],)"
      R"("errors":[12,17],"missing":0,"meanerror":14.500,"largesterror":17,)"
      R"("range":5,"stddev":3.536,"pass":true},)"
      R"({"name":"axle2","certified":1300,"limit":50,"values":[1288,null],)"
      R"("errors":[-12,null],"missing":1,"meanerror":-12,"largesterror":-12,)"
      R"("range":0,"stddev":0,"pass":false}],"runs":[]})";

// A check stored before the axle distances were checked.
const QByteArray OldFigures = R"({"result":"pass","vehicle":"sedan","passes":1,"failedpasses":0,)"
                              R"("dimensions":[{"name":"length","certified":4550,"limit":50,)"
                              R"("values":[4560],"errors":[10],"meanerror":10,"largesterror":10,)"
                              R"("range":0,"stddev":0,"pass":true},{"name":"width","certified":)"
                              R"(1800,"limit":50,"values":[1800],"errors":[0],"meanerror":0,)"
                              R"("largesterror":0,"range":0,"stddev":0,"pass":true},{"name":)"
                              R"("height","certified":1460,"limit":50,"values":[1455],"errors":)"
                              R"([-5],"meanerror":-5,"largesterror":-5,"range":0,"stddev":0,)"
                              R"("pass":true}],"runs":[]})";

class ReferenceCheckStoreTest : public LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reference"));
        db.setDatabaseName(databasePath());
        ASSERT_TRUE(db.open());
    }
    void TearDown() override
    {
        db.close();
        db = {};
        QSqlDatabase::removeDatabase(QStringLiteral("reference"));
        LocalDatabaseTest::TearDown();
    }

    static ReferenceCheckStore::Entry axleEntry()
    {
        ReferenceCheckStore::Entry e;
        e.time = QDateTime(QDate(2026, 12, 14), QTime(10, 30));
        e.user = QStringLiteral("admin");
        e.vehicle = QStringLiteral("truck");
        e.axles = QStringLiteral("4000,1300");
        e.recordPrefixes = QStringList { "Datas/3/R20261214_103001$", "Datas/3/R20261214_103201$" };
        e.figures = AxleFigures;
        return e;
    }

    QSqlDatabase db;
};

} // namespace

// A database whose table was made before the axle distances had a column:
// its rows read back (without axle distances), the column is added, and a
// check with axle distances is stored next to them. A fresh table has the
// column from the start.
TEST_F(ReferenceCheckStoreTest, TablesMadeBeforeTheAxleColumnKeepTheirRows)
{
    const struct {
        const char *what;
        bool oldTable;
    } cases[] = { { "table made before the axle column", true }, { "fresh table", false } };
    for (const auto &c : cases) {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("drop table if exists REFERENCE_CHECK"));
        size_t before = 0;
        if (c.oldTable) {
            ASSERT_TRUE(
                q.exec("create table REFERENCE_CHECK (id integer primary key autoincrement, time "
                       "varchar(19), user varchar(20), vehicle varchar(40), software varchar(120), "
                       "counters varchar(60), prefixes text, figures text, pass int)"));
            q.prepare("insert into REFERENCE_CHECK (time, user, vehicle, software, counters, "
                      "prefixes, figures, pass) values ('2026-11-02 08:15:00', 'admin', 'sedan', "
                      "'gantrix 1.0', 'params 3', 'Datas/1/R20261102_081500$', ?, 1)");
            q.addBindValue(QString::fromUtf8(OldFigures));
            ASSERT_TRUE(q.exec()) << c.what;
            before = 1;
        }

        ReferenceCheckStore store(db);
        ASSERT_GT(store.store(axleEntry()), 0) << c.what << ": " << store.lastError().toStdString();
        EXPECT_TRUE(db.record("REFERENCE_CHECK").contains("axles")) << c.what;
        const std::vector<ReferenceCheckStore::Entry> history = store.history();
        ASSERT_EQ(history.size(), before + 1) << c.what;
        if (c.oldTable) {
            const ReferenceCheckStore::Entry &old = history[0];
            EXPECT_EQ(old.vehicle, "sedan");
            EXPECT_TRUE(old.axles.isEmpty());
            EXPECT_TRUE(old.pass);
            EXPECT_EQ(old.figures, OldFigures);
            EXPECT_EQ(old.recordPrefixes, QStringList { "Datas/1/R20261102_081500$" });
        }
        const ReferenceCheckStore::Entry &stored = history.back();
        EXPECT_EQ(stored.axles, "4000,1300") << c.what;
        EXPECT_EQ(stored.figures, AxleFigures) << c.what;
        EXPECT_EQ(stored.recordPrefixes, axleEntry().recordPrefixes) << c.what;
        // The column is there once: a second store does not add it again.
        EXPECT_GT(ReferenceCheckStore(db).store(axleEntry()), 0) << c.what;
    }
}

// The check's page lists every axle distance with its values, 缺 where a pass
// gave none and the verdict that follows; the history page gives the axle
// distances' mean errors beside the old checks that had none.
TEST_F(ReferenceCheckStoreTest, PagesShowTheAxleDistances)
{
    ReferenceCheckStore::Entry e = axleEntry();
    const QString page = ReferenceCheckReport::checkPage(e)->toPlainText();
    EXPECT_TRUE(page.contains(QStringLiteral("轴距1"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("轴距2")));
    EXPECT_TRUE(page.contains(QStringLiteral("4012 / 4017")));
    EXPECT_TRUE(page.contains(QStringLiteral("1288 / 缺")));
    EXPECT_TRUE(page.contains(QStringLiteral("-12 / 缺")));
    EXPECT_TRUE(page.contains(QStringLiteral("不合格")));
    // The chart of the errors leaves the missing one out (and draws).
    const QImage chart = ReferenceCheckReport::passErrorChart(e.figures, QSize(600, 260));
    EXPECT_FALSE(chart.isNull());

    ReferenceCheckStore::Entry old;
    old.time = QDateTime(QDate(2026, 11, 2), QTime(8, 15));
    old.vehicle = QStringLiteral("sedan");
    old.figures = OldFigures;
    old.pass = true;
    const QString history = ReferenceCheckReport::historyPage({ old, e })->toPlainText();
    EXPECT_TRUE(history.contains(QStringLiteral("轴距平均误差"))) << history.toStdString();
    EXPECT_TRUE(history.contains(QStringLiteral("轴距 4000,1300")));
    EXPECT_TRUE(history.contains(QStringLiteral("14.5 / -12.0")));
    EXPECT_FALSE(ReferenceCheckReport::meanErrorChart({ old, e }, QSize(600, 240)).isNull());
}
