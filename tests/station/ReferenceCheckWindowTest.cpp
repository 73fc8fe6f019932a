#include "StationWindowFixture.h"

#include "acquisition/serial/AxleSensor.h"
#include "acquisition/serial/PtyPeer.h"
#include "records/ReferenceCheckStore.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include <atomic>

using namespace stationtest;

namespace {

// A front scanner whose current distance the test sets: the distance the axle
// sensor's events are taken at.
class ReferenceFront : public FakeFrontScanner
{
public:
    int currentDistance() const override { return distance.load(); }
    std::atomic<int> distance { 30000 };
};

class ReferenceCheckWindowTest : public StationWindowTest
{
protected:
    void SetUp() override
    {
        StationWindowTest::SetUp();
        ASSERT_TRUE(axle.isValid());
        QFile station("VUD4odorOreruv.ini");
        ASSERT_TRUE(station.open(QIODevice::WriteOnly));
        station.write(
            "[Linux]\nCOM3=" + axle.path().toLocal8Bit() + "\n[Calibration]\nAxisDistance=100\n");
        station.close();
        UserSettings::setValue("V1.0/CheckAxisDisatnce", "1");
    }

    // Opens the window on the fake lane, started with its background, and the check.
    ReferenceCheckPanel *openCheck()
    {
        auto front = std::make_unique<ReferenceFront>();
        distance = front.get();
        NoFramMain &w = open(false, std::move(front));
        startAndLearnBackground();
        child<QComboBox>("cb_VehicleType")->setEditText("B12 重型厢式半挂车");
        child<QComboBox>("cb_StartAxis")->setCurrentText("2");
        click("pb_ReferenceCheck");
        ReferenceCheckPanel *panel = w.referenceCheckPanel();
        if (!panel)
            return nullptr;
        const char *const names[] = { "Length", "Width", "Height" };
        const int certified[] = { 13400, 2550, 4000 };
        for (int d = 0; d < 3; ++d)
            panel->findChild<QSpinBox *>(QStringLiteral("sb_Reference%1").arg(names[d]))
                ->setValue(certified[d]);
        panel->findChild<QSpinBox *>("sb_ReferencePasses")->setValue(1);
        return panel;
    }

    PtyPeer axle;
    ReferenceFront *distance = nullptr;
};

} // namespace

// Certified axle distances the station cannot check are refused before the
// station arms: a text that is no list of distances, or the axle sensor
// switched off. Without them the check starts as before.
TEST_F(ReferenceCheckWindowTest, AxleDistancesTheStationCannotCheckAreRefused)
{
    BoxWatcher boxes(QMessageBox::Yes);
    ReferenceCheckPanel *panel = openCheck();
    ASSERT_NE(panel, nullptr);
    auto *axles = panel->findChild<QLineEdit *>("le_ReferenceAxles");
    auto *measureAxles = window->findChild<QCheckBox *>("cb_MeasureAxisDistance");
    ASSERT_NE(measureAxles, nullptr);
    const struct {
        const char *what;
        const char *text;
        bool sensorOn;
        const char *status; // the start of the status line; empty: the check starts
    } cases[] = {
        { "not a list of distances", "7900;abc", true, "轴距标准值应为" },
        { "five distances", "1,2,3,4,5", true, "轴距标准值应为" },
        { "the axle sensor switched off", "7900,1600", false, "轴距仪未启用" },
        { "no axle distances with the sensor off", "", false, "" },
    };
    for (const auto &c : cases) {
        measureAxles->setChecked(c.sensorOn);
        axles->setText(QString::fromUtf8(c.text));
        panel->findChild<QPushButton *>("pb_StartReferenceCheck")->click();
        const QString status = panel->statusText();
        if (*c.status) {
            EXPECT_TRUE(status.startsWith(QString::fromUtf8(c.status)))
                << c.what << ": " << status.toStdString();
            EXPECT_NE(window->engine().Status(), 9) << c.what;
            EXPECT_TRUE(panel->findChild<QPushButton *>("pb_StartReferenceCheck")->isEnabled());
        } else {
            EXPECT_EQ(window->engine().Status(), 9) << c.what << ": " << status.toStdString();
            // The sensor is not armed for a check that takes no axle distances.
            EXPECT_FALSE(window->axleSensor()->isPolling()) << c.what;
        }
    }
}

// A pass of the check on the fake lane: the sensor's line is flushed as the
// station arms; the pass's axle distances are what the window computes for
// the category and start axle from the events between the vehicle entering
// and leaving, written into the pass's front record; they are not shown as a
// measurement; the fourth distance the vehicle does not have is missing.
TEST_F(ReferenceCheckWindowTest, APassTakesItsAxleDistancesFromTheSensor)
{
    BoxWatcher boxes(QMessageBox::Yes);
    ReferenceCheckPanel *panel = openCheck();
    ASSERT_NE(panel, nullptr);
    NoFramMain &w = *window;
    panel->findChild<QLineEdit *>("le_ReferenceAxles")->setText("7900,1600,1600,1600");

    // What the line held before the check is not the pass's.
    axle.send("BCABCA");
    ASSERT_TRUE(waitFor([&] { return w.axleSensor()->pendingEvents() == 6; }));
    panel->findChild<QPushButton *>("pb_StartReferenceCheck")->click();
    ASSERT_EQ(w.engine().Status(), 9) << panel->statusText().toStdString();
    EXPECT_TRUE(w.axleSensor()->isPolling());
    EXPECT_EQ(w.axleSensor()->pendingEvents(), 0u);

    voteFrames(29, false);
    voteFrames(1, true);
    QCoreApplication::processEvents();
    // Axles whose 'A' events come at 20000, 16500, 9000, 7700 and 6400 mm.
    const int positions[] = { 20000, 16500, 9000, 7700, 6400 };
    size_t sent = 0;
    for (int p : positions) {
        for (const auto &[offset, code] : { std::pair { 300, 'B' }, { 150, 'C' }, { 0, 'A' } }) {
            distance->distance = p + offset;
            axle.send(QByteArray(1, code));
            ++sent;
            ASSERT_TRUE(waitFor([&] { return w.axleEvents().size() == sent; })) << sent;
        }
    }
    voteFrames(29, false);
    fromAcquisitionThread([&] { emit w.engine().VehicleOut(); });
    QCoreApplication::processEvents();

    const QString prefix = "Datas/3/R20261214_090000$";
    ASSERT_TRUE(QDir().mkpath("Datas/3"));
    QFile front(prefix + "F.rec");
    ASSERT_TRUE(front.open(QIODevice::WriteOnly));
    front.write("280\t515\t1900\n");
    front.close();
    w.engine().SetRecordPrefix(prefix);
    fromAcquisitionThread([&] {
        emit w.engine().ScanComplete(
            13400, 2550, 4000, 4000, 4000, 2550, 13400, "R20261214_090000");
    });
    ASSERT_TRUE(waitFor([&] { return panel->lastEntry().id != 0; }))
        << panel->statusText().toStdString();

    // Start axle 2 of a semi-trailer with AD 100: gaps 3500, 7500, 1300, 1300.
    const QString expected
        = QStringLiteral("%1 / %2 / %3 / 缺").arg(7500 + 300 + 100).arg(1600).arg(1600);
    auto *passes = panel->findChild<QTableWidget *>("tw_ReferencePasses");
    ASSERT_EQ(passes->rowCount(), 1);
    EXPECT_EQ(passes->item(0, 6)->text(), expected);
    EXPECT_FALSE(w.axleSensor()->isPolling());
    std::vector<AxleEvent> recorded;
    ASSERT_TRUE(AxleBlock::read(prefix + "F.rec", recorded));
    EXPECT_EQ(recorded.size(), sent);
    // Not a measurement: the measured column keeps nothing of it.
    for (const char *field : { "le_AxisDis1_m", "le_AxisDis2_m", "le_length_m" })
        EXPECT_TRUE(child<QLineEdit>(field)->text().isEmpty()) << field;

    const QJsonObject o = QJsonDocument::fromJson(panel->lastEntry().figures).object();
    const QJsonArray dims = o["dimensions"].toArray();
    ASSERT_EQ(dims.size(), 7);
    EXPECT_EQ(dims[3].toObject()["errors"].toArray()[0].toDouble(), 0);
    EXPECT_EQ(dims[4].toObject()["errors"].toArray()[0].toDouble(), 0);
    EXPECT_TRUE(dims[6].toObject()["values"].toArray()[0].isNull());
    EXPECT_EQ(o["runs"].toArray()[0].toObject()["axles"].toArray().size(), 3);
    EXPECT_FALSE(panel->lastEntry().pass);
    EXPECT_EQ(ReferenceCheckStore().history().at(0).axles, "7900,1600,1600,1600");
}
