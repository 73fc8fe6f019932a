#include "ReportFixture.h"

#include "SampleMeasurements.h"
#include "records/MeasureRecordLoader.h"

#include <functional>

using recordstest::ReportTest;
using Step = MeasureRecordLoader::Step;

namespace {

class MeasureRecordLoaderTest : public ReportTest
{
protected:
    // The base SetUp runs first so that the database is open before emptyMeasure clears the table.
    void SetUp() override
    {
        ReportTest::SetUp();
        emptyMeasure();
    }

    static QString loaded(Step step, const QString &key)
    {
        const auto m = MeasureRecordLoader::load(QSqlDatabase::database(), step, key);
        return m ? m->serialNumber : QStringLiteral("<none>");
    }
};

// A value in every column, each different, so a column read into the wrong
// field shows.
TEST_F(MeasureRecordLoaderTest, EveryColumnFillsItsField)
{
    insertMeasure({
        { "id", "SN0001" },
        { "carnumber", "苏E55555" },
        { "carstyle", "H21 中型普通货车" },
        { "length", 8995 },
        { "width", 2490 },
        { "height", 3280.5 },
        { "vehicleId", "LGAX3A1234F012345" },
        { "time", "2016-0508 09:30" },
        { "worker", "张工" },
        { "department", "运输公司" },
        { "linecode", "01" },
        { "path",
            "Datas/0//R20160508_093015$0.rec;Datas/0//R20160508_093015$1.rec;"
            "Datas/0//R20160508_093015$F.rec;" },
        { "isupload", "否" },
        { "length_man", 9000 },
        { "width_man", 2500 },
        { "height_man", 3300 },
        { "CapImg1", "DataImages/20160508_093015$_1.jpg" },
        { "CapImg2", "DataImages/20160508_093015$_2.jpg" },
        { "Leftfenderheight", 601 },
        { "Rightfenderheight", 602 },
        { "Leftfenderheight_man", 595 },
        { "Rightfenderheight_man", 596 },
        { "CargoBoxLength", 6200 },
        { "CargoBoxWidth", 2350 },
        { "CargoBoxLength_man", 6185 },
        { "CargoBoxWidth_man", 2342 },
        { "CapImg3", "DataImages/20160508_093015$_111.jpg" },
        { "CapImg4", "DataImages/20160508_093015$_222.jpg" },
        { "IsNewVehicle", true },
        { "hpzl", " 01 " },
        { "zbzl_man", 7800 },
        { "zbzl", 7820 },
        { "AxisDis1_man", 4500 },
        { "AxisDis1", 4490 },
        { "AxisDis2_man", 1350 },
        { "AxisDis2", 1352 },
        { "AxisDis3_man", 1310 },
        { "AxisDis3", 1312 },
        { "AxisDis4_man", 1290 },
        { "AxisDis4", 1291 },
        { "CheckNo", 3 },
    });
    // The record is fetched directly rather than through loaded, because every field is needed,
    // not just the serial number.
    const auto m = MeasureRecordLoader::load(QSqlDatabase::database(), Step::Selected, "SN0001");
    ASSERT_TRUE(m.has_value());

    // Time is reformatted from the stored pattern into a year/month/day form, path keeps only the
    // text before its first semicolon, and hpzl is trimmed. Plain length, width and height fill
    // the M fields while their _man columns fill the unsuffixed ones; for weight and axle spacing
    // it is the reverse, with the _man column filling the unsuffixed field.
    const std::pair<QString, const char *> fields[] = {
        { m->serialNumber, "SN0001" },
        { m->plate, "苏E55555" },
        { m->category, "H21 中型普通货车" },
        { m->lengthM, "8995" },
        { m->widthM, "2490" },
        { m->heightM, "3280.5" },
        { m->vin, "LGAX3A1234F012345" },
        { m->timeText, "2016年05月08日09:30" },
        { m->owner, "运输公司" },
        { m->recordFile, "Datas/0//R20160508_093015$0.rec" },
        { m->length, "9000" },
        { m->width, "2500" },
        { m->height, "3300" },
        { m->images[0], "DataImages/20160508_093015$_1.jpg" },
        { m->images[1], "DataImages/20160508_093015$_2.jpg" },
        { m->images[2], "DataImages/20160508_093015$_111.jpg" },
        { m->images[3], "DataImages/20160508_093015$_222.jpg" },
        { m->leftFender, "601" },
        { m->rightFender, "602" },
        { m->leftFenderM, "595" },
        { m->rightFenderM, "596" },
        { m->cargoLength, "6200" },
        { m->cargoWidth, "2350" },
        { m->cargoLengthM, "6185" },
        { m->cargoWidthM, "2342" },
        { m->plateType, "01" },
        { m->weight, "7800" },
        { m->weightM, "7820" },
        { m->axis[0], "4500" },
        { m->axisM[0], "4490" },
        { m->axis[1], "1350" },
        { m->axisM[1], "1352" },
        { m->axis[2], "1310" },
        { m->axisM[2], "1312" },
        { m->axis[3], "1290" },
        { m->axisM[3], "1291" },
        { m->checkNo, "3" },
    };
    for (const auto &[actual, expected] : fields)
        EXPECT_EQ(actual, QString::fromUtf8(expected));
    // IsNewVehicle true gives checkType 1.
    EXPECT_EQ(m->checkType, 1);
}

TEST_F(MeasureRecordLoaderTest, NullCellsAreEmptyAndInServiceIsIndexZero)
{
    // Only three columns are set; every other cell is NULL and must load as an empty string.
    insertMeasure({ { "id", "SN0002" }, { "IsNewVehicle", false }, { "time", "garbage" } });
    const auto m = MeasureRecordLoader::load(QSqlDatabase::database(), Step::Selected, "SN0002");
    ASSERT_TRUE(m.has_value());
    // IsNewVehicle false gives index 0, and a time that does not match the stored pattern gives an
    // empty timeText rather than the raw text.
    EXPECT_EQ(m->checkType, 0);
    EXPECT_TRUE(m->timeText.isEmpty());
    for (const QString *text : { &m->plate, &m->lengthM, &m->weight, &m->weightM, &m->axis[3],
             &m->axisM[3], &m->checkNo, &m->images[2], &m->recordFile, &m->plateType })
        EXPECT_TRUE(text->isEmpty()) << text->toStdString();
}

TEST_F(MeasureRecordLoaderTest, StepsBrowseByTextOrderOfTheSerialNumbers)
{
    // As text "WW10" sorts before "WW9".
    for (const char *id : { "WW10", "WW2", "WW9", "WX1" })
        insertMeasure({ { "id", id } });
    const struct {
        Step step;
        const char *key;
        const char *expected;
    } cases[] = {
        { Step::Previous, "", "WX1" }, // empty key: the newest
        { Step::Selected, "", "WX1" },
        { Step::Next, "", "WW10" }, // empty key: the oldest
        { Step::Previous, "WX1", "WW9" },
        { Step::Previous, "WW9", "WW2" },
        { Step::Previous, "WW2", "WW10" },
        { Step::Previous, "WW10", "<none>" },
        { Step::Next, "WW10", "WW2" },
        { Step::Next, "WW9", "WX1" },
        { Step::Next, "WX1", "<none>" }, // at the newest: nothing
        { Step::Selected, "WW9", "WW9" },
        { Step::Selected, "WW3", "<none>" },
        { Step::Previous, "WW5", "WW2" }, // a key that is not stored
        { Step::Selected, "WW9' or '1'='1", "<none>" },
    };
    for (const auto &c : cases) {
        // The trace names the key and the step's integer value so a failing row can be identified.
        SCOPED_TRACE(std::string(c.key) + " step " + std::to_string(int(c.step)));
        EXPECT_EQ(loaded(c.step, QString::fromLatin1(c.key)), QString::fromLatin1(c.expected));
    }
}

TEST_F(MeasureRecordLoaderTest, StatementsOfTheSteps)
{
    // Selected binds the key with "= ?". Previous takes max(id) below the key and Next min(id)
    // above it, both in a subquery; with the flag set, the key is dropped and Next selects the
    // overall smallest id.
    EXPECT_EQ(MeasureRecordLoader::statement(Step::Selected, false),
        "select * from measure where id  = ?");
    EXPECT_EQ(MeasureRecordLoader::statement(Step::Previous, false),
        "select * from measure where id  = (select max(id) from measure where id < ?  )");
    EXPECT_EQ(MeasureRecordLoader::statement(Step::Next, false),
        "select * from measure where id  = (select min(id) from measure where id > ?  )");
    EXPECT_EQ(MeasureRecordLoader::statement(Step::Next, true),
        "select * from measure where id  = (select min(id) from measure)");
}

TEST_F(MeasureRecordLoaderTest, BrokenDatabaseGivesNothingWithTheReason)
{
    QSqlQuery drop;
    // Dropping MEASURE makes the query fail, so load must return an empty optional and fill the
    // error out-parameter.
    ASSERT_TRUE(drop.exec(QStringLiteral("drop table MEASURE")));
    QString error;
    EXPECT_FALSE(
        MeasureRecordLoader::load(QSqlDatabase::database(), Step::Previous, "WW1", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(MeasureRecordLoaderTest, SampleRowsLoad)
{
    // The sample rows the window tests step through, in a fresh file.
    LocalDatabase::close();
    QFile::remove(databasePath());
    ASSERT_TRUE(openFresh());
    EXPECT_EQ(loaded(Step::Previous, {}), QStringLiteral("<none>")) << "a new archive is empty";
    ASSERT_TRUE(testdata::insertSampleMeasurements());
    // Previous with an empty key loads the newest sample row, whose check number is empty.
    const auto m = MeasureRecordLoader::load(QSqlDatabase::database(), Step::Previous, {});
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->serialNumber, "WW2014071200002");
    EXPECT_EQ(m->timeText, QStringLiteral("2014年07月12日09:30"));
    EXPECT_TRUE(m->checkNo.isEmpty());
}

} // namespace
