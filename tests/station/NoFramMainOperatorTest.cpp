// What the operator meets around a stored record, an incomplete job, the
// query page's title bar, the light curtain of a new measurement and the
// camera settings.

#include "StationWindowFixture.h"

#include "records/SampleMeasurements.h"
#include "station/CalibrationPanel.h"
#include "station/MissingFieldMarks.h"
#include "station/ReportPages.h"

#include <QSpinBox>
#include <QSqlQuery>
#include <QToolButton>

using stationtest::BoxWatcher;
using stationtest::StationWindowTest;
using stationtest::waitFor;

namespace {

// A light curtain that only counts how often it is readied for a passage.
class CountingLightCurtain : public LightCurtainReader
{
public:
    // Reports the curtain as ready and accepts start, stop and shutdown without doing anything, so
    // the window runs with no hardware. Only reset() leaves a trace.
    int initialize() override { return Ready; }
    bool start() override { return true; }
    void stop() override { }
    void shutdown() override { }
    // Each reset() adds one. The light-curtain test reads this count after NewMeasurement() to
    // learn whether the window readied the curtain for a passage.
    void reset() override { ++resets; }

    int resets = 0;
};

// The measured column, whose names end in "_m". The tests expect every one of these to stay
// read-only both while a stored record is shown and after a new measurement begins.
const char *const lockedMeasuredFields[]
    = { "le_length_m", "le_width_m", "le_height_m", "le_LeftFender_m", "le_RightFender_m",
          "le_CargoboxLength_m", "le_CargoboxWidth_m", "le_CargoboxHeight_m", "le_TotalWeight_m",
          "le_AxisDis1_m", "le_AxisDis2_m", "le_AxisDis3_m", "le_AxisDis4_m" };

// The fender and cargo-box reference fields that a stored record keeps locked.
const char *const lockedReferenceFields[]
    = { "le_LeftFender", "le_RightFender", "le_CargoboxLength", "le_CargoboxWidth" };

// Adds to the station fixture a window with its own curtain, a window with the report pages and
// sample rows, a row counter and a complete job. pages and curtain only point into objects the
// window owns.
class OperatorTest : public StationWindowTest
{
protected:
    // The window with a light curtain of its own.
    NoFramMain &openWithCurtain()
    {
        // Remote control is switched off before the window is built, so the window runs as a local
        // station.
        LoginSession::setRemoteControl(false);
        Gantrix::Devices devices;
        auto l = std::make_unique<FakeSideScanner>(true);
        auto r = std::make_unique<FakeSideScanner>(false);
        auto f = std::make_unique<FakeFrontScanner>();
        // The raw pointers are taken before the unique_ptrs are moved into devices. After the move
        // they still reach the fakes, which the window now owns, until window.reset() destroys
        // them.
        auto c = std::make_unique<CountingLightCurtain>();
        left = l.get();
        right = r.get();
        front = f.get();
        curtain = c.get();
        devices.left = std::move(l);
        devices.right = std::move(r);
        devices.front = std::move(f);
        devices.lightCurtain = std::move(c);
        window = std::make_unique<NoFramMain>(LoginSession::userName(), std::move(devices));
        window->setFixedPausesEnabled(false);
        window->show();
        return *window;
    }

    ReportPages &openWithReports()
    {
        // EXPECT rather than ASSERT: gtest's ASSERT macros return from the function, which a
        // function that returns a reference cannot do.
        EXPECT_TRUE(testdata::insertSampleMeasurements());
        open();
        // Keeps the attached report pages, so tests can compare their stored-record flag and
        // stored time with the window's.
        pages = ReportPages::attach(window.get());
        return *pages;
    }

    int storedRows() const
    {
        // A QSqlQuery built from a string runs it at once on the default connection. -1 marks a
        // failed count, so it never matches a real number of rows.
        QSqlQuery count(QStringLiteral("SELECT COUNT(*) FROM MEASURE"));
        return count.next() ? count.value(0).toInt() : -1;
    }

    QString text(const char *name) const { return child<QLineEdit>(name)->text(); }

    // A complete job in the window's fields.
    void typeCompleteJob()
    {
        // The category is set through the edit text of the editable combo box, not by choosing an
        // index.
        child<QComboBox>("cb_VehicleType")->setEditText(QStringLiteral("H31 轻型普通货车"));
        // Every field that the incomplete-job test lists is filled here. The measured values
        // differ a little from the reference ones, which the save accepts.
        const std::pair<const char *, const char *> fields[]
            = { { "le_Serialnumber", "01202612140001" }, { "le_plateNo", "苏A12345" },
                  { "le_VIN", "LGAX3A1234F012345" }, { "le_VehicleOwner", "运输公司" },
                  { "le_length", "6000" }, { "le_width", "2200" }, { "le_height", "2800" },
                  { "le_length_m", "6010" }, { "le_width_m", "2210" }, { "le_height_m", "2790" } };
        for (const auto &[name, value] : fields)
            child<QLineEdit>(name)->setText(QString::fromUtf8(value));
    }

    ReportPages *pages = nullptr;
    CountingLightCurtain *curtain = nullptr;
};

// openWithReports() stores two sample rows: WW2014071200001 (a car)
// and WW2014071200002 (an H21 truck, the newest).
TEST_F(OperatorTest, ALoadedRecordIsShownAsStoredUntilTheNextMeasurement)
{
    // With fender and cargo-box measuring on, the four reference fields are shown for the loaded
    // truck, which the visibility check below needs.
    UserSettings::setValue("V1.0/MeasureFender", "1");
    UserSettings::setValue("V1.0/MeasureCargobox", "1");
    openWithReports();
    startAndLearnBackground();
    // Counted before the refused save, so an unchanged count shows that nothing was written.
    const int rows = storedRows();

    // The first step back from a fresh window lands on the newest stored record.
    click("tb_back"); // the newest record: an H21 truck, with fender and cargo-box rows
    ASSERT_EQ(text("le_Serialnumber"), "WW2014071200002");
    EXPECT_TRUE(window->isStoredRecord());
    EXPECT_TRUE(window->isLoadedRecord());
    EXPECT_TRUE(pages->isStoredRecord()) << "the report reads the window's one flag";
    EXPECT_EQ(pages->storedTime(), QStringLiteral("2014年07月12日09:30"));
    for (const char *name : lockedReferenceFields) {
        EXPECT_TRUE(child<QWidget>(name)->isVisibleTo(window.get())) << name;
        EXPECT_FALSE(child<QWidget>(name)->isEnabled()) << name;
    }
    EXPECT_EQ(text("le_LeftFender"), "600");
    EXPECT_EQ(text("le_CargoboxLength"), "6200");

    // Its measured values cannot be typed over, and it is not saved again.
    for (const char *name : lockedMeasuredFields)
        EXPECT_TRUE(child<QLineEdit>(name)->isReadOnly()) << name;
    // Keys typed into a read-only field are dropped, so the stored length 8995 stays as it was.
    auto *length = child<QLineEdit>("le_length_m");
    length->setFocus();
    QTest::keyClicks(length, "1");
    EXPECT_EQ(length->text(), "8995");
    EXPECT_FALSE(child<QToolButton>("tb_save")->isEnabled());
    // Calls the save directly, going past the disabled button, to show that the window itself
    // refuses to store a loaded record again.
    window->savedata(); // as the remote host's save command does
    EXPECT_EQ(storedRows(), rows);
    EXPECT_EQ(info(), QStringLiteral("查询的测量记录不能再次保存"));

    // Stepping to another stored record keeps it that way.
    click("tb_back");
    // A second step back goes to the older sample row; the window still treats it as loaded.
    ASSERT_EQ(text("le_Serialnumber"), "WW2014071200001");
    EXPECT_TRUE(window->isLoadedRecord());
    EXPECT_TRUE(child<QLineEdit>("le_height_m")->isReadOnly());

    // A new measurement ends it: the job fields are the new job's again; the
    // measured column stays the station's.
    window->NewMeasurement();
    // One flag is cleared here, and both the window and the report pages see it, because the pages
    // read the window's flag.
    EXPECT_FALSE(window->isStoredRecord());
    EXPECT_FALSE(pages->isStoredRecord());
    EXPECT_FALSE(child<QLineEdit>("le_Serialnumber")->isReadOnly());
    for (const char *name : lockedMeasuredFields)
        EXPECT_TRUE(child<QLineEdit>(name)->isReadOnly()) << name;
    // Choosing a truck category while fender and cargo-box measuring is on frees the reference
    // fields again, now that the record is no longer stored.
    child<QComboBox>("cb_VehicleType")->setEditText(QStringLiteral("H21 中型普通货车"));
    for (const char *name : lockedReferenceFields)
        EXPECT_TRUE(child<QWidget>(name)->isEnabled()) << name;
}

TEST_F(OperatorTest, AFreshResultReplacesTheLoadedRecordAndStaysSavable)
{
    BoxWatcher boxes(QMessageBox::Yes);
    openWithReports();
    click("tb_back");
    ASSERT_TRUE(window->isLoadedRecord());

    // Calls the window's slot directly with a new record prefix. The result takes the place of the
    // loaded record and unlocks the job fields.
    window->ScanComplete(8990, 2480, 3270, 0, 0, 0, 0, "R20261214_101500");
    EXPECT_FALSE(window->isStoredRecord());
    EXPECT_EQ(text("le_length_m"), "8990");
    EXPECT_FALSE(child<QLineEdit>("le_Serialnumber")->isReadOnly());
    EXPECT_TRUE(child<QToolButton>("tb_save")->isEnabled());

    // Saved, the result is a stored record, but a saved result may be saved again.
    const int rows = storedRows();
    click("tb_save");
    // Status code 9 follows a successful save. The incomplete-job test shows 7 after a refused
    // one.
    EXPECT_EQ(window->statusCode(), 9);
    EXPECT_EQ(storedRows(), rows);
    EXPECT_TRUE(window->isStoredRecord());
    EXPECT_FALSE(window->isLoadedRecord());
    EXPECT_FALSE(child<QLineEdit>("le_plateNo")->isReadOnly());
}

// "ZZ…" has no stored record after it, so the forward step finds nothing and must leave the
// unsaved result and its editable fields untouched.
TEST_F(OperatorTest, ALoadThatFindsNoRecordLeavesTheUnsavedResultAsItWas)
{
    openWithReports();
    typeCompleteJob();
    window->ScanComplete(6010, 2210, 2790, 0, 0, 0, 0, "R20261214_101501");
    child<QLineEdit>("le_Serialnumber")->setText("ZZ202612140001");
    click("tb_gonext"); // nothing follows this serial number
    EXPECT_EQ(text("le_Serialnumber"), "ZZ202612140001");
    EXPECT_FALSE(window->isStoredRecord());
    EXPECT_TRUE(child<QToolButton>("tb_save")->isEnabled());
    EXPECT_TRUE(child<QWidget>("le_plateNo")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>("le_plateNo")->isReadOnly());
}

TEST_F(OperatorTest, SavingAnIncompleteJobFramesEveryMissingFieldAndFocusesTheFirst)
{
    struct Case {
        const char *name;
        // The first entry is the field expected to get the focus, so the order must follow the
        // window's field order.
        QStringList empty; // fields emptied, in the window's order
    };
    // Every field whose absence stops a save. Each case checks all of them, so a field that is
    // framed wrongly also fails.
    const QStringList everything { "le_plateNo", "le_VIN", "le_VehicleOwner", "cb_VehicleType",
        "le_length", "le_length_m", "le_width", "le_width_m", "le_height", "le_height_m" };
    const Case cases[] = {
        { "all empty", everything },
        { "chassis number and measured height", { "le_VIN", "le_height_m" } },
        { "only the category", { "cb_VehicleType" } },
        { "reference width and owner", { "le_VehicleOwner", "le_width" } },
    };
    // Answers the warning box with Ok, so savedata() returns and the loop can go on.
    BoxWatcher boxes(QMessageBox::Ok);
    open();
    // focusWidget() is checked only after the window has really become the active window.
    window->activateWindow();
    ASSERT_TRUE(waitFor([&] { return window->isActiveWindow(); }));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so size() == 1 counts only this case's warning.
        boxes.clear();
        // Refills every field first, so only this case's fields end up empty.
        typeCompleteJob();
        for (const QString &name : c.empty) {
            // findChild finds no combo box under a line edit's name, so every other name falls
            // through to a QLineEdit.
            if (auto *box = window->findChild<QComboBox *>(name))
                box->setEditText({});
            else
                child<QLineEdit>(name.toLatin1().constData())->clear();
        }
        const int rows = storedRows();
        window->savedata();
        EXPECT_EQ(storedRows(), rows);
        EXPECT_EQ(window->statusCode(), 7);
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes().first().title, QStringLiteral("保存"));
        EXPECT_EQ(boxes.boxes().first().text, QStringLiteral("检测信息不全，无法保存，请检查！"));
        for (const QString &name : everything) {
            auto *field = window->findChild<QWidget *>(name);
            // Both the mark and the frame style must match, so a field that is marked but not
            // painted, or painted but not marked, fails.
            EXPECT_EQ(MissingFieldMarks::isMarked(field), c.empty.contains(name))
                << name.toStdString();
            EXPECT_EQ(
                field->styleSheet().contains(MissingFieldMarks::FrameStyle), c.empty.contains(name))
                << name.toStdString();
        }
        QWidget *first = window->findChild<QWidget *>(c.empty.first());
        // The window's focus: its keyboard input once the warning has gone.
        QWidget *focus = window->focusWidget();
        // The ancestor test also accepts focus that has gone to the inner line edit of the
        // editable category combo box.
        EXPECT_TRUE(focus && (focus == first || first->isAncestorOf(focus)))
            << (focus ? focus->objectName().toStdString() : "no focus");
    }

    // Typing into a framed field takes its frame away; the others keep theirs.
    child<QLineEdit>("le_VehicleOwner")->setText(QStringLiteral("运输公司"));
    EXPECT_FALSE(MissingFieldMarks::isMarked(child<QWidget>("le_VehicleOwner")));
    EXPECT_TRUE(MissingFieldMarks::isMarked(child<QWidget>("le_width")));
    // The measured fields keep their own look under the frame and after it.
    auto *widthM = child<QLineEdit>("le_width_m");
    // The frame is added to the measured field's own bold style, not put in its place.
    EXPECT_TRUE(widthM->styleSheet().contains("font-weight: bold;"));

    // A complete job is saved and nothing stays framed.
    typeCompleteJob();
    window->savedata();
    EXPECT_EQ(window->statusCode(), 9);
    for (const QString &name : everything)
        EXPECT_FALSE(MissingFieldMarks::isMarked(window->findChild<QWidget *>(name)))
            << name.toStdString();
    // After a complete save, the style sheet is exactly the bold style again, with no trace of the
    // frame left.
    EXPECT_EQ(widthM->styleSheet(), "font-weight: bold;");
}

TEST_F(OperatorTest, ANewJobStartsWithoutFrames)
{
    BoxWatcher boxes(QMessageBox::Ok);
    open();
    startAndLearnBackground();
    window->savedata();
    // Saving an empty job frames its fields, and the job that follows must start without those
    // frames.
    ASSERT_TRUE(MissingFieldMarks::isMarked(child<QWidget>("le_plateNo")));
    window->NewMeasurement();
    EXPECT_FALSE(MissingFieldMarks::isMarked(child<QWidget>("le_plateNo")));
    EXPECT_FALSE(MissingFieldMarks::isMarked(child<QWidget>("le_length_m")));
}

TEST_F(OperatorTest, TheQueryPagesTitleBarBackButtonClosesIt)
{
    NoFramMain &w = open();
    click("tb_ReportQuery");
    ASSERT_TRUE(w.isPanelOpen(NoFramMain::ReportQuery));
    // The panel slides. Its geometry reaches PanelShown only when the animation has finished, so
    // the test polls instead of checking once.
    ASSERT_TRUE(waitFor([&] {
        return child<QWidget>("widget_ReportQuery")->geometry() == NoFramMain::PanelShown;
    }));
    click("pb_ReportQueryBack");
    EXPECT_FALSE(w.isPanelOpen(NoFramMain::ReportQuery));
    EXPECT_TRUE(waitFor([&] {
        return child<QWidget>("widget_ReportQuery")->geometry() == NoFramMain::PanelHidden;
    }));
}

TEST_F(OperatorTest, ANewMeasurementReadiesTheLightCurtainWhenAxlesAndKingpinAreMeasured)
{
    struct Case {
        const char *axles;
        const char *kingpin;
        int resets;
    };
    // Only the case with both axles and kingpin switched on expects a reset, so either setting
    // alone readies nothing.
    const Case cases[] = { { "1", "1", 1 }, { "1", "0", 0 }, { "0", "1", 0 }, { "0", "0", 0 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("axles ") + c.axles + ", kingpin " + c.kingpin);
        UserSettings::setValue("V1.0/CheckAxisDisatnce", c.axles);
        UserSettings::setValue("V1.0/AxisMeasurePinPos", c.kingpin);
        // A port number that points at no line, so the axle hardware stays out of the test.
        UserSettings::setValue("V1.0/AxisDistancePort", "250"); // no such line here
        openWithCurtain();
        startAndLearnBackground();
        ASSERT_EQ(curtain->resets, 0);
        window->NewMeasurement();
        EXPECT_EQ(curtain->resets, c.resets);
        // Destroys the window and the curtain it owns, so the next case reopens with fresh
        // settings and a count of zero.
        window.reset();
    }
}

TEST_F(OperatorTest, CameraAddressesWithoutASnapshotAddressAreReportedAtStart)
{
    struct Case {
        const char *front;
        const char *rear;
        bool reported;
    };
    // The notice is expected whenever either camera has an address while the snapshot address is
    // empty. With no cameras at all there is nothing to report.
    const Case cases[]
        = { { "192.168.1.31", "192.168.1.32", true }, { "", "10.0.0.2", true }, { "", "", false } };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.front) + " / " + c.rear);
        UserSettings::setValue("V1.0/CameraSnapshotUrl", "");
        UserSettings::setValue("V1.0/FrontCameraIP", c.front);
        UserSettings::setValue("V1.0/RearCameraIP", c.rear);
        open();
        // Other start notices may follow it on the label; its tool tip keeps them all.
        const QString recent = child<QLabel>("lb_InfoLabel")->toolTip();
        EXPECT_EQ(recent.contains(QStringLiteral("相机快照地址未设置")), c.reported)
            << recent.toStdString();
        window.reset();
    }
}

TEST_F(OperatorTest, CameraTimeoutAndIntervalAreNumbersInTheirRange)
{
    open();
    auto *timeout = child<QSpinBox>("sb_CameraTimeout");
    auto *interval = child<QSpinBox>("sb_CameraLiveInterval");
    // The defaults when nothing is stored: 3000 for the timeout and 500 for the live interval.
    EXPECT_EQ(timeout->value(), 3000);
    EXPECT_EQ(interval->value(), 500);
    EXPECT_TRUE(child<QWidget>("gb_DeviceOptions")->isAncestorOf(timeout));
    EXPECT_TRUE(
        child<QWidget>("gb_DeviceOptions")->isAncestorOf(child<QWidget>("edit_CameraSnapshotUrl")));

    // The snapshot address is typed like every text field (kept empty for the
    // restart below, which would otherwise connect the cameras).
    auto *url = child<QLineEdit>("edit_CameraSnapshotUrl");
    // Pressing Return commits the text to the settings. Clearing the field and pressing Return
    // again stores an empty address.
    QTest::keyClicks(url, "http://%1/snap.cgi");
    QTest::keyClick(url, Qt::Key_Return);
    EXPECT_EQ(UserSettings::value("V1.0/CameraSnapshotUrl").toString(), "http://%1/snap.cgi");
    url->clear();
    QTest::keyClick(url, Qt::Key_Return);
    EXPECT_EQ(UserSettings::value("V1.0/CameraSnapshotUrl").toString(), "");

    timeout->setValue(4500);
    interval->setValue(250);
    EXPECT_EQ(UserSettings::value("V1.0/CameraTimeout").toString(), "4500");
    EXPECT_EQ(UserSettings::value("V1.0/CameraLiveInterval").toString(), "250");
    // The camera layer's own bounds.
    timeout->setValue(10);
    interval->setValue(1000000);
    EXPECT_EQ(UserSettings::value("V1.0/CameraTimeout").toString(), "100");
    EXPECT_EQ(UserSettings::value("V1.0/CameraLiveInterval").toString(), "60000");

    // A new window must read the clamped values back from the settings, which shows they were
    // stored and not just shown.
    window.reset();
    open();
    EXPECT_EQ(child<QSpinBox>("sb_CameraTimeout")->value(), 100);
    EXPECT_EQ(child<QSpinBox>("sb_CameraLiveInterval")->value(), 60000);
}

TEST_F(OperatorTest, TheCalibrationPageSaysWhetherTheScannersSendLiveData)
{
    NoFramMain &w = open();
    auto *live = child<QLabel>("lb_CalibrationLive");
    w.widgetCalibrationInOut();
    ASSERT_TRUE(waitFor([&] {
        return child<QWidget>("widget_Calibration")->geometry() == NoFramMain::PanelShown;
    }));
    // Before the live view is switched on, the label is empty.
    EXPECT_TRUE(live->text().isEmpty());
    // The first click switches the live view on. With the system not started, the label says so
    // instead of showing profiles.
    click("tb_StartCalibration");
    auto *page = window->findChild<CalibrationPanel *>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isLive());
    EXPECT_TRUE(live->text().contains(QStringLiteral("系统未启动"))) << live->text().toStdString();

    // Once the system has started, one poll is enough to change the label to the live-profile
    // text.
    click("tb_SystemInit");
    ASSERT_TRUE(w.isSystemStarted());
    page->pollLiveProfiles();
    EXPECT_EQ(live->text(), QStringLiteral("显示雷达实时轮廓"));

    // A second click switches the live view off and empties the label.
    click("tb_StartCalibration");
    EXPECT_FALSE(page->isLive());
    EXPECT_TRUE(live->text().isEmpty());

    // Off screen the page asks for nothing.
    click("tb_StartCalibration");
    // The live view is switched on again, then the panel is hidden. A poll must still leave the
    // label empty.
    w.widgetCalibrationInOut();
    ASSERT_TRUE(waitFor([&] {
        return child<QWidget>("widget_Calibration")->geometry() == NoFramMain::PanelHidden;
    }));
    live->clear();
    page->pollLiveProfiles();
    EXPECT_TRUE(live->text().isEmpty());
}

} // namespace
