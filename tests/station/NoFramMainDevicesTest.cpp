#include "StationWindowFixture.h"

#include "acquisition/serial/AxleSensor.h"
#include "acquisition/serial/PtyPeer.h"
#include "acquisition/serial/WeighingUnit.h"
#include "engine/render/JpegWriter.h"
#include "foundation/UserDefaults.h"
#include "station/CameraView.h"
#include "station/StationCameras.h"
#include "support/SnapshotServer.h"
#include "support/TestData.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>

#include <atomic>

#include <sys/ioctl.h>

using namespace stationtest;

namespace {

// A front scanner whose current distance the test sets.
class DistanceFront : public FakeFrontScanner
{
public:
    int currentDistance() const override { return distance.load(); }
    std::atomic<int> distance { 30000 };
};

QByteArray scaleFrame(const char *digits)
{
    return QByteArray("\x02+") + digits + "0" + "5A" + "\x03";
}

int queued(const PtyPeer &pty)
{
    int n = 0;
    ::ioctl(pty.slave(), FIONREAD, &n);
    return n;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The events of axles at these positions ('A' distances): B 300 mm and C
// 150 mm before each.
std::vector<AxleEvent> axleEventsAt(const std::vector<int> &positions)
{
    std::vector<AxleEvent> e;
    for (int p : positions) {
        e.push_back({ p + 300, 'B' });
        e.push_back({ p + 150, 'C' });
        e.push_back({ p, 'A' });
    }
    return e;
}

void grab(QWidget &w, const char *name)
{
    const QByteArray dir = qgetenv("GANTRIX_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w.grab().save(QString::fromLocal8Bit(dir) + "/" + name);
}

class NoFramMainDevicesTest : public StationWindowTest
{
protected:
    void SetUp() override
    {
        StationWindowTest::SetUp();
        ASSERT_TRUE(scale.isValid() && axle.isValid());
        ASSERT_TRUE(writeFile("VUD4odorOreruv.ini",
            "[Linux]\nCOM5=" + scale.path().toLocal8Bit() + "\nCOM3=" + axle.path().toLocal8Bit()
                + "\n[Calibration]\nAxisDistance=100\n"));
        UserSettings::setValue("V1.0/CheckAxisDisatnce", "1");
        UserSettings::setValue("V1.0/MeasureWeight", "1");
        UserSettings::setValue("V1.0/CheckWeight", "1");
    }

    QString text(const char *name) const { return child<QLineEdit>(name)->text(); }
    QString fieldTexts() const
    {
        QStringList t;
        for (const char *f : { "le_AxisDis1_m", "le_AxisDis2_m", "le_AxisDis3_m", "le_AxisDis4_m" })
            t << text(f);
        return t.join(',');
    }
    template <typename T> T *setting(const char *name) const
    {
        T *w = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    PtyPeer scale;
    PtyPeer axle;
};

} // namespace

// The scale streams its frames and the axle sensor reports the wheels while a
// vehicle passes; the window shows the weight and the axle distances an
// independent computation gives, and writes the axle block into the passage's
// front record.
TEST_F(NoFramMainDevicesTest, ScaleAndAxleSensorDuringAPassage)
{
    // The next measurement ends the one the fake scanners still report as running.
    BoxWatcher boxes(QMessageBox::Yes);
    auto front = std::make_unique<DistanceFront>();
    DistanceFront *distance = front.get();
    NoFramMain &w = open(false, std::move(front));
    ASSERT_NE(w.weighingUnit(), nullptr);
    ASSERT_NE(w.axleSensor(), nullptr);
    EXPECT_TRUE(w.weighingUnit()->isOpen());
    EXPECT_TRUE(w.axleSensor()->isOpen());
    for (const char *row :
        { "le_TotalWeight", "le_TotalWeight_m", "tb_GetWeight", "le_AxisDis1", "le_AxisDis4_m" })
        EXPECT_TRUE(child<QWidget>(row)->isVisible()) << row;

    // Noise, a broken frame and a burst; the last whole frame counts.
    scale.send(QByteArray("\xff\x00noise", 7) + "\x02+01" + scaleFrame("012000")
        + scaleFrame("012340") + QByteArray("\x02-000100"));
    ASSERT_TRUE(waitFor([&] { return setting<QLineEdit>("edit_Weight")->text() == "12340"; }));
    EXPECT_EQ(w.currentWeight(), 12340);

    startAndLearnBackground();
    click("tb_next");
    child<QComboBox>("cb_VehicleType")->setEditText("B12 重型厢式半挂车");
    auto *startAxis = child<QComboBox>("cb_StartAxis");
    EXPECT_TRUE(startAxis->isVisible());
    startAxis->setCurrentText("2");
    // What the line held before the measurement is discarded when it starts.
    axle.send("BCABCA");
    ASSERT_TRUE(waitFor([&] { return w.axleSensor()->pendingEvents() == 6; }));
    click("tb_Start");
    ASSERT_EQ(w.engine().Status(), 9) << info().toStdString();
    EXPECT_EQ(w.axleSensor()->pendingEvents(), 0u);
    EXPECT_TRUE(w.axleSensor()->isPolling());
    voteFrames(29, false);

    // Events before the vehicle enters (or while a vehicle in the lane is waited
    // out) are read off the line and dropped.
    distance->distance = 20000;
    const size_t readBeforeVehicle = w.axleSensor()->eventsRead();
    axle.send("BCABCA");
    ASSERT_TRUE(waitFor([&] { return w.axleSensor()->eventsRead() == readBeforeVehicle + 6; }));
    // Let a few of the window's 20 ms polls take them before the vehicle enters.
    QTest::qWait(100);
    EXPECT_TRUE(w.axleEvents().empty());
    voteFrames(1, true);
    QCoreApplication::processEvents();
    // The scale streams: it reads the vehicle now on it.
    const double readBefore = w.weighingUnit()->readingTime();
    scale.send(scaleFrame("012340"));
    ASSERT_TRUE(waitFor([&] { return w.weighingUnit()->readingTime() > readBefore; }));

    const std::vector<AxleEvent> events = axleEventsAt({ 20000, 16500, 9000, 7700, 6400 });
    for (size_t i = 0; i < events.size(); ++i) {
        distance->distance = events[i].distance;
        axle.send(QByteArray(1, events[i].code) + (i == 4 ? "\r\n" : ""));
        ASSERT_TRUE(waitFor([&] { return w.axleEvents().size() == i + 1; })) << i;
    }
    EXPECT_EQ(w.axleEvents(), events);
    // And so are those after it has left.
    voteFrames(29, false);
    fromAcquisitionThread([&] { emit w.engine().VehicleOut(); });
    QCoreApplication::processEvents();
    distance->distance = 27540;
    axle.send("BCABCABCA");
    ASSERT_TRUE(waitFor([&] { return queued(axle) == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.axleEvents(), events);

    const QString prefix = "Datas/3/R20261213_120000$";
    ASSERT_TRUE(writeFile(prefix + "F.rec", "280\t515\t1900\n"));
    w.engine().SetRecordPrefix(prefix);
    child<QLineEdit>("le_AxisDis4_m")->setText("keep");
    fromAcquisitionThread([&] {
        emit w.engine().ScanComplete(
            13400, 2550, 4000, 4000, 4000, 2550, 13400, "R20261213_120000");
    });
    ASSERT_TRUE(waitFor([&] { return !text("le_length_m").isEmpty(); }));

    // Start axle 2 of a semi-trailer with AD 100: gaps 3500, 7500, 1300, 1300.
    EXPECT_EQ(fieldTexts(),
        QString("%1,%2,%3,keep").arg(7500 + 300 + 100).arg(1300 + 300).arg(1300 + 300));
    EXPECT_FALSE(w.axleSensor()->isPolling());
    QByteArray block = "%\n";
    for (const AxleEvent &e : events)
        block += QByteArray::number(e.distance) + '\t' + e.code + '\n';
    EXPECT_EQ(readAll(prefix + "F.rec"), "280\t515\t1900\n" + block + "%\n");

    // Read automatically, the weight came with the result; 获取质量 reads it again.
    EXPECT_EQ(text("le_TotalWeight_m"), "12340");
    scale.send(scaleFrame("012350"));
    ASSERT_TRUE(waitFor([&] { return setting<QLineEdit>("edit_Weight")->text() == "12350"; }));
    click("tb_GetWeight");
    EXPECT_EQ(text("le_TotalWeight_m"), "12350");
    grab(w, "window-devices-result.png");

    click("tb_next");
    EXPECT_TRUE(w.axleEvents().empty());
}

// The window's thread is held while a vehicle passes (a busy machine, a
// repaint, a message box): it handles VehicleIn and VehicleOut only after all
// the wheels, and the bytes that came after the vehicle left, have arrived.
// Whether it polls the sensor meanwhile or not, every axle of the vehicle is
// kept with its distance and none from after it; the scale's reading taken
// while the window was held is the vehicle's.
TEST_F(NoFramMainDevicesTest, AxleEventsCountByTheirArrivalHoweverLateTheWindow)
{
    const struct {
        const char *name;
        bool polls; // the poll timer fires before the queued VehicleIn is handled
    } cases[] = {
        { "held throughout", false },
        { "polling, VehicleIn and VehicleOut handled late", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BoxWatcher boxes(QMessageBox::Yes);
        auto front = std::make_unique<DistanceFront>();
        DistanceFront *distance = front.get();
        NoFramMain &w = open(false, std::move(front));
        startAndLearnBackground();
        click("tb_next");
        child<QComboBox>("cb_VehicleType")->setEditText("B12 重型厢式半挂车");
        child<QComboBox>("cb_StartAxis")->setCurrentText("2");
        click("tb_Start");
        ASSERT_EQ(w.engine().Status(), 9) << info().toStdString();
        voteFrames(29, false);
        ASSERT_FALSE(w.engine().WaitingForEmptyLane());
        ASSERT_TRUE(QDir().mkpath("Datas/3"));

        // From here the window handles nothing until the result comes.
        size_t read = w.axleSensor()->eventsRead();
        const auto arrive = [&](const QByteArray &bytes, int codes) {
            axle.send(bytes);
            read += size_t(codes);
            QElapsedTimer clock;
            clock.start();
            while (w.axleSensor()->eventsRead() < read && clock.elapsed() < 20000)
                QThread::msleep(2);
            ASSERT_EQ(w.axleSensor()->eventsRead(), read);
            if (c.polls)
                w.AxisDistanceTimeOut();
        };
        distance->distance = 25000;
        arrive("BCA", 3);
        voteFrames(1, true);
        const PassageSpan entered = w.engine().LastPassageSpan();
        ASSERT_TRUE(entered.began());
        // The scale reads the vehicle now on it.
        const double readBefore = w.weighingUnit()->readingTime();
        scale.send(scaleFrame("015200"));
        QElapsedTimer clock;
        clock.start();
        while (w.weighingUnit()->readingTime() <= readBefore && clock.elapsed() < 20000)
            QThread::msleep(2);
        const std::vector<AxleEvent> events = axleEventsAt({ 20000, 16500, 9000, 7700, 6400 });
        for (const AxleEvent &e : events) {
            distance->distance = e.distance;
            arrive(QByteArray(1, e.code), 1);
            voteFrames(1, true);
        }
        voteFrames(29, false);
        ASSERT_TRUE(w.engine().LastPassageSpan().ended());
        distance->distance = 27540;
        arrive("BCABCABCA", 9);
        const QString prefix = w.engine().RecordPrefix();
        ASSERT_FALSE(prefix.isEmpty());
        fromAcquisitionThread([&] {
            emit w.engine().VehicleOut();
            emit w.engine().ScanComplete(
                13400, 2550, 4000, 4000, 4000, 2550, 13400, "R20261213_120000");
        });
        ASSERT_TRUE(waitFor([&] { return !text("le_length_m").isEmpty(); }));

        EXPECT_EQ(w.axleEvents(), events);
        // Start axle 2 of a semi-trailer with AD 100: gaps 3500, 7500, 1300, 1300.
        EXPECT_EQ(fieldTexts(), QString("%1,%2,%3,").arg(7500 + 300 + 100).arg(1600).arg(1600));
        std::vector<AxleEvent> recorded;
        ASSERT_TRUE(AxleBlock::read(prefix + "F.rec", recorded));
        EXPECT_EQ(recorded, events);
        EXPECT_EQ(text("le_TotalWeight_m"), "15200");

        click("tb_next");
        window.reset();
    }
}

// An offline run of a recorded semi-trailer reads the axle block back from the
// front record and applies the kingpin rule with the kingpin the engine finds.
TEST_F(NoFramMainDevicesTest, OfflineRunReadsTheAxleBlockBack)
{
    const QString sample = TestData::path("passages/tractor_box_semitrailer");
    QFile expectedFile(sample + "/expected.json");
    ASSERT_TRUE(expectedFile.open(QIODevice::ReadOnly)) << qPrintable(expectedFile.fileName());
    const QJsonObject expected = QJsonDocument::fromJson(expectedFile.readAll()).object();
    const int kingpin = expected["measure"].toObject()["kingpin"].toInt();
    ASSERT_GT(kingpin, 0);
    const QString name = "R20261213_101530$";
    for (const char *side : { "0.rec", "1.rec", "F.rec", "Pin.rec" }) {
        ASSERT_TRUE(
            writeFile("Datas/3/" + name + side, readAll(sample + "/Datas/3/" + name + side)));
    }
    // Axles 3, 4 and 5 (the start axle is 3) behind the kingpin.
    const std::vector<int> positions { 28700, 25100, 23800, 16100, 14800 };
    ASSERT_TRUE(AxleBlock::append("Datas/3/" + name + "F.rec", axleEventsAt(positions)));
    const QByteArray frontRecord = readAll("Datas/3/" + name + "F.rec");
    UserSettings::setValue("V1.0/AxisMeasurePinPos", "1");

    NoFramMain &w = open();
    w.engine().SetImageFolder(root.filePath("images"));
    child<QComboBox>("cb_VehicleType")->setEditText("B12 重型厢式半挂车");
    EXPECT_TRUE(w.engine().LightCurtainEnabled());
    child<QComboBox>("cb_StartAxis")->setCurrentText("3");
    child<QLineEdit>("le_AxisDis4_m")->setText("999");
    QKeyEvent keys(QEvent::KeyPress, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    QCoreApplication::sendEvent(&w, &keys);

    QTimer picker;
    picker.setInterval(20);
    QObject::connect(&picker, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(widget);
            if (dialog && dialog->isVisible()) {
                chooseInFileDialog(dialog, QDir::current().filePath("Datas/3/" + name + "0.rec"));
            }
        }
    });
    picker.start();
    BoxWatcher boxes(QMessageBox::Ok);
    click("tb_TestOffline");
    picker.stop();

    ASSERT_EQ(w.engine().KingpinPosition(), kingpin);
    // The start axle's middle: ('A' + 'C') / 2 of axle 3.
    const int mid = (23800 + 23950) / 2;
    ASSERT_GE(kingpin, mid);
    EXPECT_EQ(fieldTexts(),
        QString("%1,%2,%3,").arg(std::abs(kingpin + 50 - mid)).arg(23800 - 16100).arg(1300));
    // Nothing is written to the record of an offline run, and its events are freed.
    EXPECT_EQ(readAll("Datas/3/" + name + "F.rec"), frontRecord);
    EXPECT_TRUE(w.axleEvents().empty());
    EXPECT_FALSE(w.isOfflineTest());
}

// The device editors of the settings page store their keys at once and switch
// the rows and the weighing poll; the curb weight falls back to its file.
TEST_F(NoFramMainDevicesTest, DeviceSettingsAndTheCurbWeightFile)
{
    UserSettings::setValue("V1.0/CheckWeight", "0");
    NoFramMain &w = open();
    EXPECT_EQ(w.weighingUnit(), nullptr);
    EXPECT_EQ(setting<QLineEdit>("edit_CameraPassword")->echoMode(), QLineEdit::Password);

    const struct {
        const char *editor;
        const char *key;
    } texts[] = {
        { "edit_PinOffset", "V1.0/OffsetWheelPin" },
        { "edit_WeigthDataFile", "V1.0/MeasureWeightFile" },
        { "edit_CameraIP1", "V1.0/FrontCameraIP" },
        { "edit_CameraIP2", "V1.0/RearCameraIP" },
        { "edit_CameraUser", "V1.0/CameraUser" },
        { "edit_CameraPassword", "V1.0/CameraPassword" },
        { "edit_AxisDistanceComPort", "V1.0/AxisDistancePort" },
        { "edit_AxisDistanceBaud", "V1.0/AxisDistanceBaud" },
        { "edit_WeightComPort", "V1.0/WeightComPort" },
        { "edit_WeightBaud", "V1.0/WeightBaud" },
    };
    for (const auto &t : texts) {
        SCOPED_TRACE(t.editor);
        auto *edit = setting<QLineEdit>(t.editor);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), UserSettings::value(t.key, UserDefaults::value(t.key)).toString());
        QTest::keyClicks(edit, "7");
        QTest::keyClick(edit, Qt::Key_Return); // stored when the edit is finished
        EXPECT_EQ(UserSettings::value(t.key).toString(), edit->text());
    }

    auto *axleBox = setting<QCheckBox>("cb_MeasureAxisDistance");
    EXPECT_TRUE(axleBox->isChecked());
    axleBox->setChecked(false);
    EXPECT_EQ(UserSettings::value("V1.0/CheckAxisDisatnce").toString(), "0");
    EXPECT_FALSE(child<QWidget>("le_AxisDis2_m")->isVisible());
    setting<QCheckBox>("cb_MeasurePinPos")->setChecked(true);
    EXPECT_EQ(UserSettings::value("V1.0/AxisMeasurePinPos").toString(), "1");
    EXPECT_TRUE(w.engine().LightCurtainEnabled());

    // Weighing on, automatic reading off: the curb weight comes from the file.
    auto *weigh = setting<QCheckBox>("cb_MeasureWeight");
    auto *autoRead = setting<QCheckBox>("cb_MeasureWeightAuto");
    EXPECT_TRUE(weigh->isChecked());
    EXPECT_TRUE(autoRead->isEnabled());
    setting<QLineEdit>("edit_WeigthDataFile")->setText("../GetWeight/Weight.txt");
    QTest::keyClick(setting<QLineEdit>("edit_WeigthDataFile"), Qt::Key_Return);
    child<QLineEdit>("le_TotalWeight_m")->setText("untouched");
    EXPECT_FALSE(w.GetWeight());
    EXPECT_EQ(info(), "整备质量数据文件不存在！");
    EXPECT_EQ(text("le_TotalWeight_m"), "untouched");
    ASSERT_TRUE(QDir().mkpath("../GetWeight/Weight.txt"));
    EXPECT_FALSE(w.GetWeight());
    EXPECT_EQ(info(), "无法读取整备质量数据！");
    ASSERT_TRUE(QDir().rmdir("../GetWeight/Weight.txt"));
    ASSERT_TRUE(writeFile("../GetWeight/Weight.txt", "15230\r\nsecond line\r\n"));
    click("tb_GetWeight");
    EXPECT_EQ(text("le_TotalWeight_m"), "15230");

    // Automatic reading opens the scale's line and polls it.
    UserSettings::setValue("V1.0/WeightComPort", "5");
    UserSettings::setValue("V1.0/WeightBaud", "4800");
    autoRead->setChecked(true);
    ASSERT_NE(w.weighingUnit(), nullptr);
    EXPECT_TRUE(w.weighingUnit()->isOpen());
    EXPECT_TRUE(w.weighingUnit()->timer().isActive());
    scale.send(scaleFrame("003300"));
    ASSERT_TRUE(waitFor([&] { return w.currentWeight() == 3300; }));
    // Turning weighing off stops the poll even while automatic reading stays checked.
    weigh->setChecked(false);
    EXPECT_FALSE(w.weighingUnit()->timer().isActive());
    EXPECT_FALSE(autoRead->isEnabled());
    EXPECT_TRUE(autoRead->isChecked());
    EXPECT_FALSE(child<QWidget>("tb_GetWeight")->isVisible());
    EXPECT_EQ(UserSettings::value("V1.0/MeasureWeight").toString(), "0");
    weigh->setChecked(true);
    EXPECT_TRUE(w.weighingUnit()->timer().isActive());
    grab(*window->findChild<QWidget *>("widget_SystemSetting"), "settings-devices.png");
}

// Two cameras on the loopback: a picture of each is taken when the vehicle has
// left, shown in the window and filed under the stamp names when the result is
// saved. A camera that refuses is reported and its picture is missing.
TEST_F(NoFramMainDevicesTest, CameraPicturesAreTakenShownAndFiled)
{
    UserSettings::setValue("V1.0/CheckAxisDisatnce", "0");
    UserSettings::setValue("V1.0/MeasureWeight", "0");
    QImage image(320, 240, QImage::Format_RGB888);
    image.fill(QColor(200, 80, 40));
    ASSERT_TRUE(JpegWriter::write(image, root.filePath("camera.jpg"), 90));
    const QByteArray picture = readAll(root.filePath("camera.jpg"));
    SnapshotServer front(picture);
    front.setBehaviour(SnapshotServer::Account);
    front.setAccount("system", "cam-Pass1");
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    UserSettings::setValue("V1.0/CameraSnapshotUrl", "http://%1/snapshot.jpg");
    UserSettings::setValue("V1.0/CameraLiveInterval", "100");
    UserSettings::setValue("V1.0/FrontCameraIP", front.address());
    UserSettings::setValue("V1.0/RearCameraIP", QString("127.0.0.1:%1").arg(closedPort));
    UserSettings::setValue("V1.0/CameraPassword", "cam-Pass1");

    BoxWatcher boxes(QMessageBox::Ok);
    NoFramMain &w = open();
    // The cameras are connected off the window's thread; the refusal is told
    // when it has come.
    ASSERT_TRUE(waitFor([&] { return boxes.boxes().size() == 1; }));
    EXPECT_EQ(boxes.boxes()[0].title, "提示");
    EXPECT_EQ(boxes.boxes()[0].text, "二号相机连接失败，请检查连接是否正常，电源是否开启？");
    EXPECT_EQ(w.statusCode(), 3);
    ASSERT_TRUE(waitFor([&] { return w.cameras()->view(1)->framesShown() > 0; }));

    fromAcquisitionThread([&] { emit w.engine().VehicleOut(); });
    ASSERT_TRUE(waitFor([&] {
        return child<QLabel>("widget_RearImage")->isVisible()
            && child<QLabel>("widget_FrontImage")->isVisible();
    }));
    EXPECT_EQ(readAll("GxTemp/1.jpg"), picture);
    EXPECT_FALSE(QFile::exists("GxTemp/2.jpg"));
    auto *frontImage = child<QLabel>("widget_FrontImage");
    EXPECT_TRUE(frontImage->isVisible());
    EXPECT_EQ(frontImage->pixmap().size(), frontImage->size());
    const QColor shown = frontImage->pixmap().toImage().pixelColor(10, 10);
    EXPECT_NEAR(shown.red(), 200, 12);
    EXPECT_NEAR(shown.blue(), 40, 12);
    EXPECT_EQ(child<QLabel>("widget_RearImage")->text(), "图片不存在");
    grab(w, "window-camera-pictures.png");

    // The result is saved with the camera picture under the stamp's name.
    ASSERT_TRUE(QDir().mkpath("Datas/0"));
    ASSERT_TRUE(writeFile("Datas/0/R20160508_092901$F.rec", "front\n"));
    w.engine().SetRecordPrefix("Datas/0/R20160508_092901$");
    child<QLineEdit>("le_Serialnumber")->setText("01201605080007");
    child<QComboBox>("cb_VehicleType")->setEditText("H31 轻型普通货车");
    for (const auto &[field, value] : { std::pair { "le_plateNo", "苏A12345" },
             { "le_VIN", "LGAX3A1234F012345" }, { "le_VehicleOwner", "运输公司" },
             { "le_length", "6000" }, { "le_width", "2000" }, { "le_height", "2500" } })
        child<QLineEdit>(field)->setText(QString::fromUtf8(value));
    w.ScanComplete(5990, 1990, 2490, 0, 0, 0, 0, "R20160508_092901");
    w.savedata();
    QStringList stored;
    QDirIterator it("DataImages", { "*.jpg" });
    while (it.hasNext())
        stored << QFileInfo(it.next()).fileName();
    ASSERT_EQ(stored.size(), 1) << stored.join(' ').toStdString();
    EXPECT_TRUE(stored[0].endsWith("$_1.jpg"));
    EXPECT_EQ(readAll("DataImages/" + stored[0]), picture);
    EXPECT_EQ(QFileInfo(w.storedPictures()[0]).fileName(), stored[0]);
    EXPECT_TRUE(w.storedPictures()[1].isEmpty());
}

// With one camera object missing no picture is taken at all, and a station
// without cameras says nothing about them.
TEST_F(NoFramMainDevicesTest, NoCamerasNoPictures)
{
    UserSettings::setValue("V1.0/CameraSnapshotUrl", "");
    BoxWatcher boxes(QMessageBox::Ok);
    NoFramMain &w = open();
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(w.cameras()->handle(1), 0);
    EXPECT_EQ(w.cameras()->handle(2), 0);
    w.VehicleOut();
    EXPECT_FALSE(child<QLabel>("widget_FrontImage")->isVisible());
    EXPECT_FALSE(QFile::exists("GxTemp/1.jpg"));
}

namespace {

// The longest pause between the ticks of a 10 ms timer while `during` runs the
// event loop: what the window's timers (repaint, status datagrams, device
// supervision) would have waited.
struct TickWatch {
    QTimer timer;
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    int ticks = 0;
    TickWatch()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            longestGap = std::max(longestGap, sinceTick.restart());
            ++ticks;
        });
        sinceTick.start();
        timer.start(10);
    }
};

} // namespace

// Cameras that accept the connection and never answer cost the window
// nothing: connecting and taking the pictures wait on the cameras' workers
// while the window's timers keep ticking; the pictures are missing in the end
// and the window is told so.
TEST_F(NoFramMainDevicesTest, CamerasThatNeverAnswerDoNotBlockTheWindow)
{
    UserSettings::setValue("V1.0/CheckAxisDisatnce", "0");
    UserSettings::setValue("V1.0/MeasureWeight", "0");
    SnapshotServer front(QByteArray("unused"));
    SnapshotServer rear(QByteArray("unused"));
    front.setBehaviour(SnapshotServer::Silent);
    rear.setBehaviour(SnapshotServer::Silent);
    // Far longer than any pause of a busy machine's event loop.
    constexpr int CameraTimeoutMs = 8000;
    UserSettings::setValue("V1.0/CameraSnapshotUrl", "http://%1/snapshot.jpg");
    UserSettings::setValue("V1.0/CameraTimeout", QString::number(CameraTimeoutMs));
    UserSettings::setValue("V1.0/FrontCameraIP", front.address());
    UserSettings::setValue("V1.0/RearCameraIP", rear.address());

    BoxWatcher boxes(QMessageBox::Ok);
    TickWatch ticks;
    NoFramMain &w = open();
    ASSERT_TRUE(waitFor([&] { return front.requests() > 0 && rear.requests() > 0; }));
    fromAcquisitionThread([&] { emit w.engine().VehicleOut(); });
    // The pictures come when their time-out is over; meanwhile the window runs.
    ASSERT_TRUE(waitFor(
        [&] {
            return child<QLabel>("widget_FrontImage")->isVisible()
                && child<QLabel>("widget_RearImage")->isVisible();
        },
        6 * CameraTimeoutMs));
    EXPECT_LT(ticks.longestGap, CameraTimeoutMs / 2)
        << "the window's event loop waited for a camera";
    EXPECT_GT(ticks.ticks, 50);
    EXPECT_EQ(child<QLabel>("widget_FrontImage")->text(), "图片不存在");
    EXPECT_EQ(child<QLabel>("widget_RearImage")->text(), "图片不存在");
    EXPECT_FALSE(QFile::exists("GxTemp/1.jpg"));
    EXPECT_FALSE(QFile::exists("GxTemp/2.jpg"));
    // Both connection checks failed in the end, each told once.
    ASSERT_TRUE(waitFor([&] { return boxes.boxes().size() == 2; }, 6 * CameraTimeoutMs));
}

// Slow cameras: the pictures asked for as the vehicle left come after its
// result is shown, and are still that passage's pictures.
TEST_F(NoFramMainDevicesTest, PicturesThatComeAfterTheResultAreThePassages)
{
    UserSettings::setValue("V1.0/CheckAxisDisatnce", "0");
    UserSettings::setValue("V1.0/MeasureWeight", "0");
    QImage image(64, 48, QImage::Format_RGB888);
    image.fill(QColor(40, 40, 200));
    ASSERT_TRUE(JpegWriter::write(image, root.filePath("camera.jpg"), 90));
    const QByteArray picture = readAll(root.filePath("camera.jpg"));
    SnapshotServer front(picture);
    SnapshotServer rear(picture);
    UserSettings::setValue("V1.0/CameraSnapshotUrl", "http://%1/snapshot.jpg");
    UserSettings::setValue("V1.0/CameraTimeout", "10000");
    UserSettings::setValue("V1.0/FrontCameraIP", front.address());
    UserSettings::setValue("V1.0/RearCameraIP", rear.address());

    BoxWatcher boxes(QMessageBox::Ok);
    NoFramMain &w = open();
    ASSERT_TRUE(waitFor([&] { return front.pictures() > 0 && rear.pictures() > 0; }));
    front.setDelay(1500);
    rear.setDelay(1500);
    fromAcquisitionThread([&] { emit w.engine().VehicleOut(); });
    ASSERT_TRUE(waitFor([&] {
        return w.cameras()->captureInFlight(1) != 0 && w.cameras()->captureInFlight(2) != 0;
    }));
    w.ScanComplete(5990, 1990, 2490, 0, 0, 0, 0, "R20160508_092902");
    EXPECT_TRUE(w.resultCameraPictures()[0].isEmpty()) << "not come yet";

    ASSERT_TRUE(waitFor([&] {
        return !w.resultCameraPictures()[0].isEmpty() && !w.resultCameraPictures()[1].isEmpty();
    }));
    for (int camera = 1; camera <= 2; ++camera) {
        const QString claimed = w.resultCameraPictures()[size_t(camera - 1)];
        EXPECT_TRUE(claimed.endsWith(QString("R20160508_092902_cam%1.jpg").arg(camera)))
            << claimed.toStdString();
        EXPECT_EQ(readAll(claimed), picture);
    }
    EXPECT_FALSE(QFile::exists("GxTemp/1.jpg"));
    EXPECT_FALSE(QFile::exists("GxTemp/2.jpg"));
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// A camera that stops giving pictures is named over its view and in the
// status label instead of showing a frozen picture, and again when it is back;
// a picture asked for while it is lost is missing from the record, never one
// of an earlier vehicle.
TEST_F(NoFramMainDevicesTest, ALostCameraIsNamedAndItsPictureIsMissing)
{
    UserSettings::setValue("V1.0/CheckAxisDisatnce", "0");
    UserSettings::setValue("V1.0/MeasureWeight", "0");
    QImage image(64, 48, QImage::Format_RGB888);
    image.fill(QColor(20, 160, 40));
    ASSERT_TRUE(JpegWriter::write(image, root.filePath("camera.jpg"), 90));
    const QByteArray picture = readAll(root.filePath("camera.jpg"));
    SnapshotServer front(picture);
    SnapshotServer rear(picture);
    UserSettings::setValue("V1.0/CameraSnapshotUrl", "http://%1/snapshot.jpg");
    UserSettings::setValue("V1.0/CameraLiveInterval", "100");
    UserSettings::setValue("V1.0/CameraTimeout", "2000");
    UserSettings::setValue("V1.0/FrontCameraIP", front.address());
    UserSettings::setValue("V1.0/RearCameraIP", rear.address());

    BoxWatcher boxes(QMessageBox::Ok);
    NoFramMain &w = open();
    CameraView *view = w.cameras()->view(1);
    ASSERT_TRUE(waitFor([&] { return view->framesShown() > 0; }));

    // An earlier vehicle's picture lies in the temporary folder.
    ASSERT_TRUE(QDir().mkpath("GxTemp"));
    ASSERT_TRUE(writeFile("GxTemp/1.jpg", picture));

    front.setBehaviour(SnapshotServer::NotFound);
    ASSERT_TRUE(waitFor([&] { return view->isLost(); }));
    EXPECT_EQ(view->text(), "相机连接中断");
    EXPECT_TRUE(view->pixmap().isNull());
    EXPECT_EQ(info(), "一号相机连接中断，正在重新连接…");
    EXPECT_EQ(w.statusCode(), NoFramMain::DeviceFaultStatus);
    grab(w, "window-camera-lost.png");

    fromAcquisitionThread([&] { emit w.engine().VehicleOut(); });
    ASSERT_TRUE(
        waitFor([&] { return child<QLabel>("widget_FrontImage")->text() == "图片不存在"; }));
    EXPECT_FALSE(QFile::exists("GxTemp/1.jpg")) << "the earlier vehicle's picture stays no one's";
    ASSERT_TRUE(waitFor([&] { return QFile::exists("GxTemp/2.jpg"); }));
    w.ScanComplete(5990, 1990, 2490, 0, 0, 0, 0, "R20160508_092901");
    EXPECT_TRUE(w.resultCameraPictures()[0].isEmpty());
    EXPECT_FALSE(w.resultCameraPictures()[1].isEmpty());

    // The next measurement uncovers the live view again; the camera is back.
    child<QLabel>("widget_FrontImage")->hide();
    front.setBehaviour(SnapshotServer::Jpeg);
    ASSERT_TRUE(waitFor([&] { return !view->isLost(); }));
    EXPECT_EQ(info(), "一号相机已重新连接");
    EXPECT_EQ(w.statusCode(), NoFramMain::DeviceBackStatus);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// The scale's and the axle sensor's lines hang up: both are named together in
// the status label, the scale's last weight is no longer offered, and each is
// named again when its line is back and it works without a restart.
TEST_F(NoFramMainDevicesTest, SerialDevicesThatHangUpAreNamedAndComeBack)
{
    BoxWatcher boxes(QMessageBox::Yes);
    NoFramMain &w = open();
    scale.send(scaleFrame("015200"));
    ASSERT_TRUE(waitFor([&] { return w.currentWeight() == 15200; }));

    // Both go away with their lines; the station file names lines that are
    // gone (the system may hand a closed terminal's number to another line).
    scale.hangUp();
    axle.hangUp();
    ASSERT_TRUE(writeFile("VUD4odorOreruv.ini",
        "[Linux]\nCOM5=gone/scale\nCOM3=gone/axle\n[Calibration]\nAxisDistance=100\n"));
    ASSERT_TRUE(waitFor([&] { return info() == "称重仪、轴距仪连接中断，正在重新连接…"; }));
    EXPECT_EQ(w.statusCode(), NoFramMain::DeviceFaultStatus);
    grab(w, "window-serial-devices-lost.png");
    EXPECT_TRUE(setting<QLineEdit>("edit_Weight")->text().isEmpty());
    child<QLineEdit>("le_TotalWeight_m")->clear();
    EXPECT_FALSE(w.GetWeight());
    EXPECT_EQ(info(), "称重仪连接中断");
    EXPECT_TRUE(text("le_TotalWeight_m").isEmpty()) << "no weight of a scale that is gone";

    // Both are plugged in again on new lines.
    PtyPeer newScale;
    PtyPeer newAxle;
    ASSERT_TRUE(writeFile("VUD4odorOreruv.ini",
        "[Linux]\nCOM5=" + newScale.path().toLocal8Bit() + "\nCOM3=" + newAxle.path().toLocal8Bit()
            + "\n[Calibration]\nAxisDistance=100\n"));
    ASSERT_TRUE(
        waitFor([&] { return !w.weighingUnit()->isLinkLost() && !w.axleSensor()->isLinkLost(); }));
    ASSERT_TRUE(waitFor([&] { return info().contains("已重新连接") && !info().contains("中断"); }));
    EXPECT_EQ(w.statusCode(), NoFramMain::DeviceBackStatus);
    newScale.send(scaleFrame("012000"));
    ASSERT_TRUE(waitFor([&] { return w.currentWeight() == 12000; }));
    EXPECT_TRUE(w.GetWeight());
    EXPECT_EQ(text("le_TotalWeight_m"), "12000");
    const size_t read = w.axleSensor()->eventsRead();
    newAxle.send("BCA");
    ASSERT_TRUE(waitFor([&] { return w.axleSensor()->eventsRead() == read + 3; }));
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// The remote host hears of every supervised device, not only the scanners:
// a lost scale gives the fault code, and the all-back code comes only when
// the scanner lost meanwhile and the scale are both back.
TEST_F(NoFramMainDevicesTest, EveryLostDeviceCountsForTheRemoteHost)
{
    BoxWatcher boxes(QMessageBox::Ok);
    NoFramMain &w = open(true);
    startAndLearnBackground();
    scale.hangUp();
    ASSERT_TRUE(waitFor([&] { return info() == "称重仪连接中断，正在重新连接…"; }));
    EXPECT_EQ(w.statusCode(), NoFramMain::DeviceFaultStatus);

    fromAcquisitionThread([this] { emit left->LinkLost(QStringLiteral("connection closed")); });
    ASSERT_TRUE(waitFor([&] { return info() == "左侧雷达、称重仪连接中断，正在重新连接…"; }));
    fromAcquisitionThread([this] { emit left->LinkRestored(); });
    ASSERT_TRUE(waitFor([&] { return info().startsWith("左侧雷达已重新连接"); }));
    EXPECT_EQ(w.statusCode(), NoFramMain::DeviceFaultStatus) << "the scale is still lost";

    // The scale is plugged in again on a new line.
    PtyPeer newScale;
    ASSERT_TRUE(writeFile("VUD4odorOreruv.ini",
        "[Linux]\nCOM5=" + newScale.path().toLocal8Bit() + "\nCOM3=" + axle.path().toLocal8Bit()
            + "\n[Calibration]\nAxisDistance=100\n"));
    ASSERT_TRUE(waitFor([&] { return info() == "称重仪已重新连接"; }));
    EXPECT_EQ(w.statusCode(), NoFramMain::DeviceBackStatus);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}
