#include "StationWindowFixture.h"

#include "acquisition/serial/AxleSensor.h"
#include "foundation/AxleBlock.h"
#include "foundation/SoftwareIdentification.h"
#include "records/EventCounters.h"

#include "support/LanePorts.h"
#include "support/TestData.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTcpServer>
#include <QToolButton>

#include <algorithm>

using namespace stationtest;

namespace {

const QString Cli = QStringLiteral(GANTRIX_BINARY_DIR "/tools/gantrix-cli");

// The sample passages' station on the loopback: side scanners 4500 mm up, the
// front scanner 1900 mm up looking along the lane, the background computed
// from this geometry.
QByteArray stationFile(int sidePort, int frontPort)
{
    return "[TCP]\nIPLeft=127.0.0.1\nIPRight=127.0.0.2\nPort=" + QByteArray::number(sidePort)
        + "\nIPFront=127.0.0.1\nFrontPort=" + QByteArray::number(frontPort)
        + "\n[Connection]\nType=TCP\nProtocol=ASCII_POLAR\n"
          "[Calibration]\nHaveBK=1\nHeightLeft=4500\nHeightRight=4500\nOffsetLeft=-1708\n"
          "OffsetRight=1708\nLeftX=6000\nLeftY=4500\nRightX=6000\nRightY=4500\n"
          "FrontStart=280\nFrontEnd=515\nFrontX=60000\nFrontY=1900\nHeightFront=1900\n"
          "Front2Start=20000\n"
          // The live clock paces the frames; a busy machine must not turn a late
          // frame into a speeding vehicle.
          "[LED]\nLimitVelocity=100000\n";
}

class LaneTest : public StationWindowTest
{
public:
    void TearDown() override
    {
        window.reset();
        if (sim.state() != QProcess::NotRunning) {
            sim.kill();
            sim.waitForFinished(10000);
        }
        StationWindowTest::TearDown();
    }

    // The station file of a lane on free loopback ports.
    bool writeStationFile()
    {
        int sidePort = 0, frontPort = 0;
        QFile station("VUD4odorOreruv.ini");
        if (!freeLanePorts(sidePort, frontPort) || !station.open(QIODevice::WriteOnly))
            return false;
        return station.write(stationFile(sidePort, frontPort)) > 0;
    }

    QProcess sim;
};

} // namespace

// An operator's session against the lane simulator on the loopback: the real
// drivers connect, the background is built, the simulated vehicle passes and
// its dimensions appear in the measured fields, equal to what an independent
// implementation computes from the passage's records.
TEST_F(LaneTest, OperatorMeasuresASimulatedPassageThroughTheButtons)
{
    const QString sample = TestData::path(QStringLiteral("passages/car_sedan"));
    QFile expectedFile(sample + "/expected.json");
    ASSERT_TRUE(expectedFile.open(QIODevice::ReadOnly)) << qPrintable(expectedFile.fileName());
    const QJsonObject expected = QJsonDocument::fromJson(expectedFile.readAll()).object();
    const QJsonObject measure = expected["measure"].toObject();
    const QString record = sample + "/" + expected["record"].toString();

    ASSERT_TRUE(writeStationFile());

    sim.start(
        Cli, { "sim", record, "--workdir", QDir::currentPath(), "--empty-frames", "40", "--loop" });
    ASSERT_TRUE(sim.waitForReadyRead(30000)) << sim.readAllStandardError().data();
    ASSERT_TRUE(sim.readLine().contains("listening"));

    BoxWatcher boxes(QMessageBox::Ok);
    LoginSession::setRemoteControl(false);
    window = std::make_unique<NoFramMain>(LoginSession::userName());
    NoFramMain &w = *window;
    w.show();
    // The category's body type (a passenger car).
    w.engine().SetBodyType(QFileInfo(record).dir().dirName().toInt());
    w.engine().SetImageFolder(root.filePath("images"));

    click("tb_SystemInit");
    ASSERT_TRUE(w.isSystemStarted()) << info().toStdString();
    EXPECT_EQ(info(), "系统启动成功！");
    click("tb_BuildBackground");
    ASSERT_TRUE(waitFor([&] { return w.isBackgroundReady(); }));
    click("tb_next");
    child<QComboBox>("cb_VehicleType")->setEditText("K33");
    click("tb_Start");
    ASSERT_EQ(w.engine().Status(), 9) << info().toStdString();

    ASSERT_TRUE(waitFor([&] { return !child<QLineEdit>("le_length_m")->text().isEmpty(); }, 120000))
        << info().toStdString();
    // The cross-section does not depend on timing: the sample's own values.
    EXPECT_EQ(child<QLineEdit>("le_width_m")->text().toInt(), measure["width"].toInt());
    EXPECT_EQ(child<QLineEdit>("le_height_m")->text().toInt(), measure["height"].toInt());
    // The length follows the front distances the live clock tagged the frames
    // with: it is what the offline measurement of the records written during
    // this passage gives.
    const QString written = w.engine().RecordPrefix() + "0.rec";
    ASSERT_TRUE(QFile::exists(written)) << written.toStdString();
    QProcess offline;
    offline.start(Cli,
        { "measure", written, "--no-wait", "--workdir", QDir::currentPath(), "--body-type",
            QFileInfo(record).dir().dirName(), "--images", root.filePath("offline") });
    ASSERT_TRUE(offline.waitForFinished(60000));
    const QJsonObject result = QJsonDocument::fromJson(offline.readAllStandardOutput()).object();
    EXPECT_EQ(child<QLineEdit>("le_length_m")->text().toInt(), result["length"].toInt());
    EXPECT_EQ(child<QLineEdit>("le_width_m")->text().toInt(), result["width"].toInt());
    EXPECT_TRUE(child<QToolButton>("tb_save")->isEnabled());

    // Stopping gives the unsaved result up only when the operator says so.
    boxes.setAnswer(QMessageBox::Yes);
    click("tb_SystemInit");
    EXPECT_FALSE(w.isSystemStarted());
    EXPECT_EQ(info(), "系统已关闭！");
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("当前测量结果尚未保存，是否放弃？"));
}

// A reference check through the window on the simulated lane: the same car
// passes again and again; the left scanner drops off the lane while one of
// them passes, and that pass is shown and not counted. The figures are those
// an independent computation gives from the window's own passes, and the
// check is stored and printed.
TEST_F(LaneTest, ReferenceCheckCountsOnlyWholePassesAndStoresTheFigures)
{
    const QString sample = TestData::path(QStringLiteral("passages/car_sedan"));
    const QString record = sample + "/Datas/1/R20261213_101530$0.rec";
    ASSERT_TRUE(writeStationFile());
    // 100 empty frames, then the car's 115 frames followed by 100 empty frames
    // again and again; the left scanner is gone for 40 frames in the middle of
    // the second car (frames 315 to 429).
    sim.start(Cli,
        { "sim", record, "--workdir", QDir::currentPath(), "--empty-frames", "100", "--loop",
            "--drop", "left:365:40" });
    ASSERT_TRUE(sim.waitForReadyRead(30000)) << sim.readAllStandardError().data();

    BoxWatcher boxes(QMessageBox::Ok);
    LoginSession::setRemoteControl(false);
    window = std::make_unique<NoFramMain>(LoginSession::userName());
    NoFramMain &w = *window;
    w.show();
    w.engine().SetBodyType(1);
    w.engine().SetImageFolder(root.filePath("images"));
    click("tb_SystemInit");
    ASSERT_TRUE(w.isSystemStarted()) << info().toStdString();
    click("tb_BuildBackground");
    ASSERT_TRUE(waitFor([&] { return w.isBackgroundReady(); }));

    click("pb_ReferenceCheck");
    ReferenceCheckPanel *panel = w.referenceCheckPanel();
    ASSERT_NE(panel, nullptr);
    panel->findChild<QLineEdit *>("le_ReferenceVehicle")->setText("sedan");
    const int certified[] = { 4550, 1800, 1460 };
    const char *const names[] = { "Length", "Width", "Height" };
    for (int d = 0; d < 3; ++d)
        panel->findChild<QSpinBox *>(QStringLiteral("sb_Reference%1").arg(names[d]))
            ->setValue(certified[d]);
    panel->findChild<QPushButton *>("pb_StartReferenceCheck")->click();
    ASSERT_TRUE(waitFor([&] { return panel->lastEntry().id != 0; }, 240000))
        << panel->statusText().toStdString();

    // Every pass is listed; the one the drop cut is not counted.
    auto *passes = panel->findChild<QTableWidget *>("tw_ReferencePasses");
    int counted = 0, failed = 0;
    std::vector<double> values[3];
    for (int row = 0; row < passes->rowCount(); ++row) {
        if (passes->item(row, 5)->text() == QStringLiteral("是")) {
            ++counted;
            for (int d = 0; d < 3; ++d)
                values[d].push_back(passes->item(row, 2 + d)->text().toDouble());
        } else {
            ++failed;
            EXPECT_EQ(passes->item(row, 1)->text(), QStringLiteral("设备连接中断"));
        }
    }
    EXPECT_EQ(counted, 3);
    EXPECT_GE(failed, 1);

    // The stored figures against an independent computation.
    const QJsonObject stored = QJsonDocument::fromJson(panel->lastEntry().figures).object();
    ASSERT_EQ(stored["passes"].toInt(), 3);
    bool allPass = true;
    for (int d = 0; d < 3; ++d) {
        const QJsonObject dim = stored["dimensions"].toArray()[d].toObject();
        double sum = 0, low = 1e9, high = -1e9;
        for (size_t i = 0; i < values[d].size(); ++i) {
            const double e = values[d][i] - certified[d];
            EXPECT_DOUBLE_EQ(dim["errors"].toArray()[int(i)].toDouble(), e);
            sum += e;
            low = std::min(low, values[d][i]);
            high = std::max(high, values[d][i]);
        }
        EXPECT_NEAR(dim["meanerror"].toDouble(), sum / 3, 1e-3);
        EXPECT_DOUBLE_EQ(dim["range"].toDouble(), high - low);
        EXPECT_DOUBLE_EQ(dim["limit"].toDouble(), std::max(50.0, certified[d] / 100.0));
        allPass = allPass && dim["pass"].toBool();
    }
    EXPECT_EQ(panel->lastEntry().pass, allPass);
    EXPECT_EQ(panel->lastEntry().recordPrefixes.size(), counted + failed);
    EXPECT_EQ(panel->lastEntry().user, "admin");
    // Recorded with the program's identification and the event counters in force.
    EXPECT_EQ(panel->lastEntry().software, SoftwareIdentification::current().text());
    EXPECT_EQ(panel->lastEntry().counters, EventCounters::current().text());
    ReferenceCheckStore store;
    ASSERT_EQ(store.history().size(), 1u);
    EXPECT_EQ(store.history()[0].figures, panel->lastEntry().figures);
    // The passes were the check's: nothing is offered for saving.
    EXPECT_FALSE(child<QToolButton>("tb_save")->isEnabled());

    // The report page goes to its PDF file where no printer is configured.
    const QString pdf = panel->printReport();
    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    QProcess text;
    text.start("pdftotext", { pdf, "-" });
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(page.contains(QStringLiteral("参考车检查报告"))) << page.toStdString();
    EXPECT_TRUE(page.contains("sedan"));
    EXPECT_TRUE(QFile::exists(panel->showHistory()));
}

// A reference check with certified axle distances through the window on the
// simulated lane with its axle sensor: each pass's axle distances are those
// the station measured (the axle block it wrote into the pass's front
// record), not shown as a measurement; the figures follow from them; the
// second distance, which the two-axle car cannot give, is missing and fails
// the check; check-reference finds the same distances in the records.
TEST_F(LaneTest, ReferenceCheckTakesTheAxleDistancesTheStationMeasured)
{
    const QString record
        = TestData::path(QStringLiteral("passages/car_sedan")) + "/Datas/1/R20261213_101530$0.rec";
    ASSERT_TRUE(writeStationFile());
    UserSettings::setValue("V1.0/CheckAxisDisatnce", "1");
    // The simulator has user settings of its own: the defaults, as the window's
    // (the axle sensor on COM3).
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", root.filePath("sim-config"));
    sim.setProcessEnvironment(env);
    // The car's axles 900 and 3600 mm behind its front; the sensor where the
    // front is 29400 mm from the front scanner (the passage's front runs from
    // 29998 to 25440 mm): its wheels come by from 28800 to 25800 mm.
    sim.start(Cli,
        { "sim", record, "--workdir", QDir::currentPath(), "--empty-frames", "60", "--loop",
            "--axles", "900,3600", "--axle-sensor-at", "29400" });
    sim.setReadChannel(QProcess::StandardOutput);
    while (!sim.canReadLine() && sim.waitForReadyRead(30000)) { }
    ASSERT_TRUE(sim.canReadLine()) << sim.readAllStandardError().data();
    const QByteArray listening = sim.readLine();
    ASSERT_TRUE(listening.contains("axle sensor COM3 /")) << listening.data();

    BoxWatcher boxes(QMessageBox::Ok);
    LoginSession::setRemoteControl(false);
    window = std::make_unique<NoFramMain>(LoginSession::userName());
    NoFramMain &w = *window;
    w.show();
    ASSERT_NE(w.axleSensor(), nullptr);
    ASSERT_TRUE(w.axleSensor()->isOpen());
    w.engine().SetBodyType(1);
    w.engine().SetImageFolder(root.filePath("images"));
    child<QComboBox>("cb_VehicleType")->setEditText("K33");
    click("tb_SystemInit");
    ASSERT_TRUE(w.isSystemStarted()) << info().toStdString();
    click("tb_BuildBackground");
    ASSERT_TRUE(waitFor([&] { return w.isBackgroundReady(); }));

    click("pb_ReferenceCheck");
    ReferenceCheckPanel *panel = w.referenceCheckPanel();
    ASSERT_NE(panel, nullptr);
    panel->findChild<QLineEdit *>("le_ReferenceVehicle")->setText("sedan");
    const int certified[] = { 4550, 1800, 1460 };
    const char *const names[] = { "Length", "Width", "Height" };
    for (int d = 0; d < 3; ++d)
        panel->findChild<QSpinBox *>(QStringLiteral("sb_Reference%1").arg(names[d]))
            ->setValue(certified[d]);
    panel->findChild<QLineEdit *>("le_ReferenceAxles")->setText("2700, 1300");
    panel->findChild<QPushButton *>("pb_StartReferenceCheck")->click();
    ASSERT_TRUE(waitFor([&] { return panel->lastEntry().id != 0; }, 240000))
        << panel->statusText().toStdString();

    // Each counted pass's distance is the gap of the two axles' 'A' events in
    // the block the station wrote into its front record.
    const ReferenceCheckStore::Entry &entry = panel->lastEntry();
    EXPECT_EQ(entry.axles, "2700,1300");
    auto *passes = panel->findChild<QTableWidget *>("tw_ReferencePasses");
    ASSERT_EQ(passes->rowCount(), entry.recordPrefixes.size());
    EXPECT_FALSE(passes->isColumnHidden(6));
    std::vector<double> distances;
    QStringList counted;
    for (int row = 0; row < passes->rowCount(); ++row) {
        if (passes->item(row, 5)->text() != QStringLiteral("是"))
            continue;
        const QString prefix = entry.recordPrefixes[row];
        counted << prefix + "0.rec";
        std::vector<AxleEvent> events;
        ASSERT_TRUE(AxleBlock::read(prefix + "F.rec", events)) << prefix.toStdString();
        std::vector<int> a;
        for (const AxleEvent &e : events) {
            if (e.code == 'A')
                a.push_back(e.distance);
        }
        QByteArray dump;
        for (const AxleEvent &e : events)
            dump += QByteArray::number(e.distance) + e.code + ' ';
        ASSERT_EQ(events.size(), 6u) << "pass " << row << ": " << dump.data();
        ASSERT_EQ(a.size(), 2u) << "pass " << row;
        distances.push_back(a[0] - a[1]);
        // Within a frame's travel of the car's wheelbase.
        EXPECT_LT(std::abs(distances.back() - 2700), 150) << "pass " << row;
        EXPECT_EQ(passes->item(row, 6)->text(),
            QStringLiteral("%1 / 缺").arg(distances.back(), 0, 'f', 0))
            << "pass " << row;
    }
    ASSERT_EQ(distances.size(), 3u);
    // The passes were the check's: the measured column shows none of them.
    EXPECT_TRUE(child<QLineEdit>("le_AxisDis1_m")->text().isEmpty());

    const QJsonObject stored = QJsonDocument::fromJson(entry.figures).object();
    const QJsonArray dims = stored["dimensions"].toArray();
    ASSERT_EQ(dims.size(), 5);
    const QJsonObject axle1 = dims[3].toObject();
    double sum = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(axle1["values"].toArray()[i].toDouble(), distances[size_t(i)]);
        EXPECT_EQ(axle1["errors"].toArray()[i].toDouble(), distances[size_t(i)] - 2700);
        sum += distances[size_t(i)] - 2700;
    }
    EXPECT_NEAR(axle1["meanerror"].toDouble(), sum / 3, 1e-3);
    const auto [low, high] = std::minmax_element(distances.begin(), distances.end());
    EXPECT_EQ(axle1["range"].toDouble(), *high - *low);
    EXPECT_EQ(axle1["pass"].toBool(),
        std::abs(*high - 2700) <= 50 && std::abs(*low - 2700) <= 50 && *high - *low <= 50);
    // The car has no third axle: the second distance is missing in every pass.
    const QJsonObject axle2 = dims[4].toObject();
    EXPECT_EQ(axle2["missing"].toInt(), 3);
    EXPECT_FALSE(axle2["pass"].toBool());
    EXPECT_FALSE(entry.pass);
    auto *figures = panel->findChild<QTableWidget *>("tw_ReferenceFigures");
    ASSERT_EQ(figures->rowCount(), 5);
    EXPECT_EQ(figures->item(4, 0)->text(), QStringLiteral("轴距2"));
    EXPECT_EQ(figures->item(4, 8)->text(), QStringLiteral("不合格（缺3次）"));
    ReferenceCheckStore store;
    ASSERT_EQ(store.history().size(), 1u);
    EXPECT_EQ(store.history()[0].axles, "2700,1300");

    // The headless tool finds the same distances in the pass's records.
    QProcess check;
    check.setProcessEnvironment(env);
    check.start(Cli,
        QStringList { "check-reference", "--length", "4550", "--width", "1800", "--height", "1460",
            "--axles", "2700,1300", "--body-type", "1", "--workdir", QDir::currentPath() }
            + counted);
    ASSERT_TRUE(check.waitForFinished(120000));
    const QByteArray out = check.readAllStandardOutput();
    const QJsonObject headless = QJsonDocument::fromJson(out.trimmed().split('\n').last()).object();
    ASSERT_FALSE(headless.isEmpty()) << out.data();
    EXPECT_EQ(headless["dimensions"].toArray()[3].toObject()["values"], axle1["values"])
        << out.data();
    EXPECT_EQ(headless["dimensions"].toArray()[4].toObject()["missing"].toInt(), 3);
    EXPECT_EQ(check.exitCode(), 3) << out.data();

    // The report lists the axle distances.
    const QString pdf = panel->printReport();
    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    QProcess text;
    text.start("pdftotext", { pdf, "-" });
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(page.contains(QStringLiteral("轴距1"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("缺")));
    const QString history = panel->showHistory();
    EXPECT_TRUE(QFile::exists(history));

    // Pictures of the page and the report for a person to look at.
    if (const QString dir = qEnvironmentVariable("GANTRIX_SCREENSHOT_DIR"); !dir.isEmpty()) {
        panel->grab().save(dir + "/dialog-reference-check.png");
        QProcess picture;
        picture.start("pdftoppm",
            { "-png", "-r", "80", "-singlefile", pdf, dir + "/report-reference-check" });
        picture.waitForFinished(30000);
        QProcess historyPicture;
        historyPicture.start("pdftoppm",
            { "-png", "-r", "80", "-singlefile", history, dir + "/report-reference-history" });
        historyPicture.waitForFinished(30000);
    }
}
