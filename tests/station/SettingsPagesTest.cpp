// The settings and calibration pages: every editor writes its key into the
// user store or the station file when its edit is finished, the window shows the stored values when
// it opens again, and the speed limit, station identity and named calibration
// parameters take effect where they belong.
#include "StationWindowFixture.h"

#include "foundation/IniDocument.h"
#include "foundation/PrivateProfile.h"
#include "foundation/StationSettings.h"
#include "foundation/UserSettings.h"
#include "records/EventCounters.h"
#include "records/EventLog.h"
#include "station/PlainToolTip.h"
#include "station/widgets/WidgetTestSupport.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

using namespace stationtest;

namespace {

// A station file as an installer leaves it: GBK comments, CR LF line ends and
// values the pages show when they open.
QByteArray installedStationFile()
{
    return IniDocument::encodeLocal(QString::fromUtf8("; 车辆外廓尺寸测量站 站点配置\r\n"
                                                      "[TCP]\r\n"
                                                      "; 侧扫雷达（左、右）与前置雷达\r\n"
                                                      "IPLeft=192.168.60.13\r\n"
                                                      "Port=9008\r\n"
                                                      "\r\n"
                                                      "# 标定参数，单位毫米\r\n"
                                                      "[Calibration]\r\n"
                                                      "HeightLeft=3150\r\n"
                                                      "Front2Start=12000\r\n"
                                                      "[LED]\r\n"
                                                      "; 限定车速 mm/s\r\n"
                                                      "LimitVelocity=1389\r\n"));
}

QByteArray stationFileBytes()
{
    QFile f(QStringLiteral("VUD4odorOreruv.ini"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString stationValue(const char *key)
{
    return StationSettings::value(QString::fromLatin1(key), QStringLiteral("<missing>")).toString();
}

QString userValue(const char *key)
{
    return UserSettings::value(QString::fromLatin1(key), QStringLiteral("<missing>")).toString();
}

class SettingsPages : public StationWindowTest
{
public:
    void SetUp() override
    {
        StationWindowTest::SetUp();
        QFile f(QStringLiteral("VUD4odorOreruv.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(installedStationFile());
    }

    // Closes the window and opens it again, as a restart of the program does.
    NoFramMain &reopen()
    {
        window.reset();
        return open();
    }

    // Slides a page into view at once, as its button does in 300 ms.
    void showPage(const char *name)
    {
        QWidget *page = child<QWidget>(name);
        page->setGeometry(NoFramMain::PanelShown);
        page->show(); // a closed page is hidden
        page->raise();
    }

    // A click on a check box's or radio button's indicator.
    static void clickIndicator(QAbstractButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }

    // Types text into a field key by key, as an integrator does, and ends the
    // edit with Return.
    void retype(QLineEdit *field, const QString &text)
    {
        type(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    void type(QLineEdit *field, const QString &text)
    {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        // Key events exist for ASCII only; other text comes as an input method commits it.
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(field, text);
        else
            field->insert(text);
    }
};

} // namespace

TEST_F(SettingsPages, TextFieldsStoreTheirKeysAndShowThemAfterARestart)
{
    struct Case {
        const char *editor;
        const char *key;
        bool station; // the station file, else the user store
        const char *text;
    } cases[] = {
        { "edit_ServerIP", "V1.0/ServerIP", false, "10.20.30.40" },
        { "edit_ServerPort", "V1.0/ServerPort", false, "7789" },
        { "edit_LocalIP", "V1.0/LocalIP", false, "127.0.0.9" },
        { "edit_LocalPort", "V1.0/LocalPort", false, "9967" },
        { "edit_ScannerIPLeft", "TCP/IPLeft", true, "10.0.0.3" },
        { "edit_ScannerIPRight", "TCP/IPRight", true, "10.0.0.4" },
        { "edit_ScannerIPFront", "TCP/IPFront", true, "10.0.0.5" },
        { "edit_ScannerPort", "TCP/Port", true, "9010" },
        { "edit_PinDistanceComPort", "CML/ComPort", true, "9" },
        { "edit_LedType", "LED/LEDType", true, "2" },
        { "edit_LedComPort", "LED/LEDPort", true, "4" },
        { "edit_LedBaud", "LED/LEDBaudrate", true, "9600" },
        { "edit_LimitVelocity", "LED/LimitVelocity", true, "1500" },
        { "edit_CommandFile", "V1.0/CommandNetFilePath", false, "d:/指令/" },
        { "le_ImagePath", "V1.0/ImagePath", false, "D:\\图片" },
        { "leendpoint", "V1.0/Endpoint", false, "http://10.1.1.1:8080/svc?wsdl" },
        { "lesoap_action", "V1.0/Soap_action", false, "urn:query" },
        { "lesoap_action_w", "V1.0/Soap_action_w", false, "urn:write" },
        { "lejyjgbh", "V1.0/Jyjgbh", false, "3201000001" },
        { "lejkid", "V1.0/WebJkid", false, "18C49" },
        { "lekey", "V1.0/WebKey", false, "s3cr3t-key" },
        { "legwjysbbh", "V1.0/Gwjysbbh", false, "320100000101" },
        { "lejkxlh", "V1.0/Jkxlh", false, "7C1E0F0B02" },
        { "leWebNamespace", "V1.0/WebNamespace", false, "http://jcpt.example/outService" },
    };
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.editor);
        auto *field = child<QLineEdit>(c.editor);
        ASSERT_NE(field, nullptr);
        retype(field, QString::fromUtf8(c.text));
        EXPECT_EQ(c.station ? stationValue(c.key) : userValue(c.key), QString::fromUtf8(c.text));
    }
    // The station's own reader sees the station file's values.
    EXPECT_EQ(PrivateProfile::readString("TCP", "IPLeft", ""), "10.0.0.3");
    EXPECT_EQ(PrivateProfile::readInt("TCP", "Port", 0), 9010);
    EXPECT_EQ(PrivateProfile::readString("CML", "ComPort", "7"), "9");
    EXPECT_EQ(window->cmlPort(), 9u);
    EXPECT_EQ(window->commandFilePath(), QString::fromUtf8("d:/指令/"));

    reopen();
    for (const Case &c : cases)
        EXPECT_EQ(child<QLineEdit>(c.editor)->text(), QString::fromUtf8(c.text)) << c.editor;
    EXPECT_EQ(window->cmlPort(), 9u);
    EXPECT_EQ(window->commandFilePath(), QString::fromUtf8("d:/指令/"));
}

TEST_F(SettingsPages, PagesOpenWithTheStoredValuesOrTheWindowsDefaults)
{
    UserSettings::setValue("V1.0/ServerIP", "192.168.7.7");
    NoFramMain &w = open();
    struct Case {
        const char *editor;
        const char *shown;
    } cases[] = {
        { "edit_ScannerIPLeft", "192.168.60.13" }, // from the station file
        { "edit_ScannerIPRight", "192.168.60.4" },
        { "edit_ScannerIPFront", "192.168.60.5" },
        { "edit_ScannerPort", "9008" },
        { "edit_PinDistanceComPort", "7" }, // the port the light-curtain reader opens
        { "edit_LedType", "1" },
        { "edit_LedComPort", "1" },
        { "edit_LedBaud", "57600" },
        { "edit_LimitVelocity", "1389" },
        { "edit_ServerIP", "192.168.7.7" }, // from the user store
        { "edit_ServerPort", "7788" },
        { "edit_LocalIP", "127.0.0.1" },
        { "edit_CommandFile", "c:/Program Files/" },
        { "le_ImagePath", "C:\\GxTemp" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(child<QLineEdit>(c.editor)->text(), QString::fromUtf8(c.shown)) << c.editor;
    struct Spin {
        const char *spinBox;
        int shown;
    } spins[] = {
        { "sb_LeftScannerHeight", 3150 }, // from the station file
        { "sb_Front2Start", 12000 },
        { "sb_LeftScannerOffsetX", -1700 }, // the window's defaults
        { "sb_RightScannerOffsetX", 1700 },
        { "sb_FrontStart", 320 },
        { "sb_FrontEnd", 497 },
        { "sb_FronttScannerHeight", 4600 },
        { "sb_FrontX", 6000 },
        { "sb_FrontY", 1700 },
        { "sb_FrontFilterNum", 3 },
    };
    for (const Spin &s : spins)
        EXPECT_EQ(child<QSpinBox>(s.spinBox)->value(), s.shown) << s.spinBox;
    EXPECT_EQ(w.cmlPort(), 7u);
    // Showing the values wrote nothing.
    EXPECT_EQ(stationFileBytes(), installedStationFile());
    EXPECT_EQ(child<QLineEdit>("lekey")->echoMode(), QLineEdit::Password);
    // A long value is shown whole on the field's tool tip; a password never.
    // It shows the value as it is, never as markup.
    auto *endpoint = child<QLineEdit>("leendpoint");
    EXPECT_EQ(endpoint->toolTip(), PlainToolTip::of(endpoint->text()));
    EXPECT_TRUE(endpoint->toolTip().contains(endpoint->text()));
    endpoint->setText("http://10.0.0.1/a-long-service-address-that-does-not-fit-its-field<b>x</b>");
    EXPECT_TRUE(endpoint->toolTip().contains(
        "http://10.0.0.1/a-long-service-address-that-does-not-fit-its-field&lt;b&gt;x&lt;/b&gt;"))
        << endpoint->toolTip().toStdString();
    child<QLineEdit>("lekey")->setText("secret");
    child<QLineEdit>("edit_CameraPassword")->setText("secret");
    EXPECT_TRUE(child<QLineEdit>("lekey")->toolTip().isEmpty());
    EXPECT_TRUE(child<QLineEdit>("edit_CameraPassword")->toolTip().isEmpty());
}

// The room a line edit has for its text, as the style draws it.
int textRoom(const QLineEdit *field)
{
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->rect();
    option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
    option.state |= QStyle::State_Sunken;
    const QRect contents
        = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
    const QMargins margins = field->textMargins();
    const int horizontalMargin = 2; // the line edit's own inner margin on either side
    return contents.width() - margins.left() - margins.right() - 2 * horizontalMargin;
}

TEST_F(SettingsPages, TheServiceAddressesAreShownWholeOnThePage)
{
    open();
    showPage("widget_SystemSetting");
    QApplication::processEvents(); // lay the page out at its shown size
    for (const char *name :
        { "leendpoint", "lesoap_action", "lesoap_action_w", "leWebNamespace" }) {
        auto *field = child<QLineEdit>(name);
        ASSERT_TRUE(field->isVisible()) << name;
        EXPECT_LE(field->fontMetrics().horizontalAdvance(field->text()), textRoom(field))
            << name << ": " << field->text().toStdString();
    }
    // The longest of them, the write action, is one of the shipped defaults.
    EXPECT_GE(child<QLineEdit>("lesoap_action_w")->text().size(), 60);
}

TEST_F(SettingsPages, AnAddressIsStoredWhenItsEditIsFinishedAndTheCommentsStay)
{
    open();
    auto *field = child<QLineEdit>("edit_ScannerIPLeft");
    QStringList seen; // what the station file holds after each keystroke
    QObject::connect(field, &QLineEdit::textChanged, field,
        [&seen] { seen << PrivateProfile::readString("TCP", "IPLeft", "<none>"); });
    type(field, QStringLiteral("10.1.2.3"));
    EXPECT_EQ(seen, QStringList(9, "192.168.60.13"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(PrivateProfile::readString("TCP", "IPLeft", "<none>"), "10.1.2.3");

    // Only the one line changed: comments in GBK, other keys and CR LF stay.
    QByteArray expected = installedStationFile();
    expected.replace("IPLeft=192.168.60.13\r\n", "IPLeft=10.1.2.3\r\n");
    EXPECT_EQ(stationFileBytes(), expected);
    EXPECT_TRUE(IniDocument::decodeLocal(stationFileBytes())
                    .contains(QString::fromUtf8("; 侧扫雷达（左、右）与前置雷达")));

    // Escape gives the edit up: the field shows the stored value again.
    type(field, QStringLiteral("10.9.9.9"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(field->text(), "10.1.2.3");
    EXPECT_EQ(PrivateProfile::readString("TCP", "IPLeft", "<none>"), "10.1.2.3");
}

// Text that is no value in range is never stored, whether typed or put into
// the field: when the edit ends the field shows the stored value again.
TEST_F(SettingsPages, APortIsStoredAsShownNeverKeystrokeByKeystroke)
{
    open();
    auto *port = child<QLineEdit>("edit_ScannerPort");
    struct Case {
        const char *text;
        bool typed; // key by key, else put into the field as a paste would
        const char *stored;
    } cases[] = {
        { "x1", true, "9008" },
        { "x1", false, "9008" },
        { "99999", false, "9008" },
        { "99999", true, "9008" },
        { "9010", true, "9010" },
        { "", true, "9010" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.typed ? " typed" : " set"));
        if (c.typed) {
            type(port, QString::fromLatin1(c.text));
        } else {
            port->setFocus();
            port->setText(QString::fromLatin1(c.text));
        }
        // Never the digits on the way; shown as it is, red.
        EXPECT_NE(stationValue("TCP/Port"), "1");
        EXPECT_NE(stationValue("TCP/Port"), "9999");
        EXPECT_EQ(port->text(), QString::fromLatin1(c.text));
        QTest::keyClick(port, Qt::Key_Return);
        EXPECT_EQ(stationValue("TCP/Port"), QString::fromLatin1(c.stored));
        EXPECT_EQ(port->text(), QString::fromLatin1(c.stored));
        EXPECT_NE(port->palette().color(QPalette::Text), QColor(200, 0, 0));
    }
    // Leaving the field ends the edit as Return does.
    port->setText("99999");
    EXPECT_EQ(port->palette().color(QPalette::Text), QColor(200, 0, 0));
    child<QLineEdit>("edit_ScannerIPLeft")->setFocus();
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(port, &out);
    EXPECT_EQ(port->text(), "9010");
    EXPECT_EQ(stationValue("TCP/Port"), "9010");
}

// A calibration change logs the user, the old and the new value, and counts.
TEST_F(SettingsPages, ACalibrationChangeIsLoggedWithItsUserAndCounted)
{
    open();
    auto *height = child<QSpinBox>("sb_LeftScannerHeight");
    ASSERT_EQ(height->value(), 3150);
    const qsizetype before = EventLog::entries(QSqlDatabase::database()).size();
    // Typed digits count only when the edit is finished.
    height->setFocus();
    height->selectAll();
    QTest::keyClicks(height, "3175");
    EXPECT_EQ(stationValue("Calibration/HeightLeft"), "3150");
    QTest::keyClick(height, Qt::Key_Return);
    EXPECT_EQ(stationValue("Calibration/HeightLeft"), "3175");
    retype(child<QLineEdit>("edit_ScannerPort"), "9010");
    retype(child<QLineEdit>("edit_LedComPort"), "4"); // not legally relevant

    const QList<EventLog::Entry> entries = EventLog::entries(QSqlDatabase::database());
    ASSERT_EQ(entries.size(), before + 2);
    const EventLog::Entry &calibration = entries[before];
    EXPECT_EQ(calibration.user, "admin");
    EXPECT_EQ(calibration.parameter, "Calibration/HeightLeft");
    EXPECT_EQ(calibration.oldValue, "3150");
    EXPECT_EQ(calibration.newValue, "3175");
    EXPECT_EQ(entries[before + 1].parameter, "TCP/Port");
    EXPECT_EQ(entries[before + 1].oldValue, "9008");
    EXPECT_EQ(entries[before + 1].newValue, "9010");
    EXPECT_TRUE(EventLog::verify(QSqlDatabase::database()).isEmpty());
    EXPECT_EQ(child<QLabel>("lb_EventCounters")->text(), EventCounters::current().text());
    EXPECT_EQ(EventCounters::current(), (EventCounters { 1, 1 }));
}

TEST_F(SettingsPages, OptionButtonsStoreTheirFlagsAndMembers)
{
    NoFramMain &w = open();
    showPage("widget_SystemSetting");
    auto *fender = child<QCheckBox>("cb_MeasureFender");
    auto *cargo = child<QCheckBox>("cb_MeasureCargobox");
    auto *autoCheck = child<QCheckBox>("cb_AutoCheck");
    auto *relative = child<QRadioButton>("rb_MeasureMethod1");
    auto *absolute = child<QRadioButton>("rb_MeasureMethod2");
    EXPECT_TRUE(relative->isChecked());

    clickIndicator(fender);
    clickIndicator(cargo);
    clickIndicator(autoCheck);
    clickIndicator(absolute);
    EXPECT_EQ(userValue("V1.0/MeasureFender"), "1");
    EXPECT_EQ(userValue("V1.0/MeasureCargobox"), "1");
    EXPECT_EQ(userValue("V1.0/AutoCheck"), "1");
    EXPECT_EQ(userValue("V1.0/MeasureMethod"), "2");
    EXPECT_TRUE(w.measureFender());
    EXPECT_TRUE(w.measureCargobox());
    EXPECT_TRUE(w.isAutoCheck());
    EXPECT_EQ(w.measureMethod(), 2);

    NoFramMain &again = reopen();
    EXPECT_TRUE(child<QCheckBox>("cb_MeasureFender")->isChecked());
    EXPECT_TRUE(child<QCheckBox>("cb_MeasureCargobox")->isChecked());
    EXPECT_TRUE(child<QCheckBox>("cb_AutoCheck")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("rb_MeasureMethod2")->isChecked());
    EXPECT_EQ(again.measureMethod(), 2);

    child<QCheckBox>("cb_MeasureFender")->setChecked(false);
    child<QCheckBox>("cb_MeasureCargobox")->setChecked(false);
    child<QCheckBox>("cb_AutoCheck")->setChecked(false);
    child<QRadioButton>("rb_MeasureMethod1")->setChecked(true);
    EXPECT_EQ(userValue("V1.0/MeasureFender"), "0");
    EXPECT_EQ(userValue("V1.0/MeasureCargobox"), "0");
    EXPECT_EQ(userValue("V1.0/AutoCheck"), "0");
    EXPECT_EQ(userValue("V1.0/MeasureMethod"), "1");
    EXPECT_FALSE(again.measureFender());
    EXPECT_FALSE(again.measureCargobox());
    EXPECT_FALSE(again.isAutoCheck());
    EXPECT_EQ(again.measureMethod(), 1);
}

TEST_F(SettingsPages, CalibrationSpinBoxesStoreEveryValueAndStep)
{
    struct Case {
        const char *spinBox;
        const char *key;
        int value;
    } cases[] = {
        { "sb_LeftScannerHeight", "HeightLeft", 3210 },
        { "sb_RightScannerHeight", "HeightRight", 3220 },
        { "sb_LeftScannerOffsetX", "OffsetLeft", -1711 },
        { "sb_RightScannerOffsetX", "OffsetRight", 1712 },
        { "sb_LeftStart", "LeftStart", 270 },
        { "sb_LeftEnd", "LeftEnd", 490 },
        { "sb_LeftRotate", "LeftRotate", -3 },
        { "sb_RightStart", "RightStart", 271 },
        { "sb_RightEnd", "RightEnd", 491 },
        { "sb_RightRotate", "RightRotate", 4 },
        { "sb_FronttScannerHeight", "HeightFront", 1900 },
        { "sb_FrontStart", "FrontStart", 280 },
        { "sb_FrontEnd", "FrontEnd", 885 },
        { "sb_FrontRotate", "FrontRotate", 2 },
        { "sb_LeftX", "LeftX", 6100 },
        { "sb_LeftY", "LeftY", 4600 },
        { "sb_RightX", "RightX", 6200 },
        { "sb_RightY", "RightY", 4700 },
        { "sb_FrontX", "FrontX", 60000 },
        { "sb_FrontY", "FrontY", 1950 },
        { "sb_Front2Start", "Front2Start", 30000 },
        { "sb_FrontFilterNum", "FrontFilterNum", 5 },
    };
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spinBox);
        auto *spin = child<QSpinBox>(c.spinBox);
        ASSERT_NE(spin, nullptr);
        spin->setValue(c.value - 1);
        EXPECT_EQ(PrivateProfile::readInt("Calibration", c.key, 99999), c.value - 1);
        // One step of the arrows is written too.
        QTest::keyClick(spin, Qt::Key_Up);
        EXPECT_EQ(PrivateProfile::readInt("Calibration", c.key, 99999), c.value);
    }
    reopen();
    for (const Case &c : cases)
        EXPECT_EQ(child<QSpinBox>(c.spinBox)->value(), c.value) << c.spinBox;
    // The installer's comments are still there.
    const QString text = IniDocument::decodeLocal(stationFileBytes());
    EXPECT_TRUE(text.contains(QString::fromUtf8("# 标定参数，单位毫米\r\n[Calibration]\r\n")));
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("; 车辆外廓尺寸测量站 站点配置\r\n")));
}

TEST_F(SettingsPages, SpeedLimitReachesTheEngineAtOnce)
{
    NoFramMain &w = open();
    auto *field = child<QLineEdit>("edit_LimitVelocity");
    struct Case {
        const char *text;
        float limit;
        const char *stored;
    } cases[] = {
        { "2778", 2778.0f, "2778" },
        { "1388.9", 1388.9f, "1388.9" },
        { "fast", 1388.9f, "1388.9" }, // no number: not stored, the field shows 1388.9 again
        { "", 1388.9f, "1388.9" },
        { "1389", 1389.0f, "1389" },
    };
    for (const Case &c : cases) {
        retype(field, QString::fromLatin1(c.text));
        EXPECT_FLOAT_EQ(w.engine().LimitVelocity(), c.limit) << c.text;
        EXPECT_EQ(stationValue("LED/LimitVelocity"), QString::fromLatin1(c.stored)) << c.text;
        EXPECT_EQ(field->text(), QString::fromLatin1(c.stored)) << c.text;
    }
}

// A numeric field shows what is typed, red while it is no number in range;
// only a number in range is stored, and when the edit ends the field shows
// the stored value (or the default the page showed, when nothing is stored).
TEST_F(SettingsPages, NumericFieldsStoreOnlyNumbersInTheirRange)
{
    open();
    struct Case {
        const char *editor;
        const char *key;
        const char *typed;
        const char *after; // what the field shows, and the store holds, afterwards
        bool stored; // the store holds after, else the key is not stored
    } cases[] = {
        { "edit_ScannerPort", "TCP/Port", "9010", "9010", true },
        { "edit_ScannerPort", "TCP/Port", "abc", "9010", true },
        { "edit_ScannerPort", "TCP/Port", "70000", "9010", true },
        { "edit_ServerPort", "V1.0/ServerPort", "7x7y8", "7788", false },
        { "edit_ServerPort", "V1.0/ServerPort", "778", "778", true },
        { "edit_LocalPort", "V1.0/LocalPort", "0", "0", true },
        { "edit_PinDistanceComPort", "CML/ComPort", "COM7", "7", false },
        { "edit_PinDistanceComPort", "CML/ComPort", "9", "9", true },
        { "edit_PinDistanceComPort", "CML/ComPort", "0", "9", true }, // no COM0
        { "edit_LedType", "LED/LEDType", "2", "2", true },
        { "edit_LedComPort", "LED/LEDPort", "9", "9", true },
        { "edit_LedBaud", "LED/LEDBaudrate", "9600bd", "57600", false },
        { "edit_LedBaud", "LED/LEDBaudrate", "9600", "9600", true },
        { "edit_LimitVelocity", "LED/LimitVelocity", "1,5", "1389", true },
        { "edit_LimitVelocity", "LED/LimitVelocity", "15", "15", true },
        { "edit_LimitVelocity", "LED/LimitVelocity", "0", "15", true },
        { "edit_PinOffset", "V1.0/OffsetWheelPin", "-120", "-120", true },
        { "edit_PinOffset", "V1.0/OffsetWheelPin", "x", "-120", true },
        { "edit_AxisDistanceComPort", "V1.0/AxisDistancePort", "4", "4", true },
        { "edit_AxisDistanceBaud", "V1.0/AxisDistanceBaud", "19200", "19200", true },
        { "edit_WeightComPort", "V1.0/WeightComPort", "n/a", "5", false },
        { "edit_WeightBaud", "V1.0/WeightBaud", "2400", "2400", true },
        // Text settings stay free text.
        { "edit_ScannerIPLeft", "TCP/IPLeft", "lidar-left", "lidar-left", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.editor) + " <- " + c.typed);
        auto *field = child<QLineEdit>(c.editor);
        ASSERT_NE(field, nullptr);
        type(field, QString::fromLatin1(c.typed));
        EXPECT_EQ(field->text(), QString::fromLatin1(c.typed)); // nothing is dropped
        const bool acceptable = QByteArray(c.typed) == c.after;
        EXPECT_EQ(field->palette().color(QPalette::Text) == QColor(200, 0, 0), !acceptable);
        QTest::keyClick(field, Qt::Key_Return);
        const bool station = !QByteArray(c.key).startsWith("V1.0/");
        const QString stored = station ? stationValue(c.key) : userValue(c.key);
        EXPECT_EQ(stored, c.stored ? QString::fromLatin1(c.after) : QString("<missing>"));
        EXPECT_EQ(field->text(), QString::fromLatin1(c.after));
        EXPECT_NE(field->palette().color(QPalette::Text), QColor(200, 0, 0));
    }
}

TEST_F(SettingsPages, StoredValuesThatAreNoNumbersAreReportedAndReplacedAtStart)
{
    ASSERT_TRUE(StationSettings::setValue("LED/LimitVelocity", "abc"));
    ASSERT_TRUE(StationSettings::setValue("TCP/Port", "90o8"));
    ASSERT_TRUE(StationSettings::setValue("LED/LEDBaudrate", "9600")); // a number
    UserSettings::setValue("V1.0/ServerPort", "port");
    UserSettings::setValue("V1.0/OffsetWheelPin", "");
    BoxWatcher boxes(QMessageBox::Ok);
    NoFramMain &w = open();
    ASSERT_TRUE(waitFor([&] { return !boxes.boxes().isEmpty(); }));

    EXPECT_EQ(boxes.boxes().size(), 1);
    const QString text = boxes.boxes().value(0).text;
    EXPECT_EQ(boxes.boxes().value(0).title, QStringLiteral("提示"));
    for (const char *named : { "LED/LimitVelocity", "TCP/Port", "V1.0/ServerPort",
             "V1.0/OffsetWheelPin", "abc", "90o8", "1389", "9008", "7788" })
        EXPECT_TRUE(text.contains(QString::fromLatin1(named))) << named;
    EXPECT_FALSE(text.contains("LEDBaudrate"));
    EXPECT_TRUE(child<QLabel>("lb_InfoLabel")->text().contains("LED/LimitVelocity"));

    // Replaced in the stores, shown on the page and used by the engine.
    EXPECT_EQ(stationValue("LED/LimitVelocity"), "1389");
    EXPECT_EQ(stationValue("TCP/Port"), "9008");
    EXPECT_EQ(stationValue("LED/LEDBaudrate"), "9600");
    EXPECT_EQ(userValue("V1.0/ServerPort"), "7788");
    EXPECT_EQ(userValue("V1.0/OffsetWheelPin"), "50");
    EXPECT_FLOAT_EQ(w.engine().LimitVelocity(), 1389.0f);
    EXPECT_EQ(child<QLineEdit>("edit_LimitVelocity")->text(), "1389");
    EXPECT_EQ(child<QLineEdit>("edit_PinOffset")->text(), "50");
    EXPECT_EQ(PrivateProfile::readInt("TCP", "Port", 0), 9008);
    // The comments of the installed file stay.
    EXPECT_TRUE(QString::fromLocal8Bit(stationFileBytes()).contains("[Calibration]"));

    // A second start finds nothing to report.
    boxes.clear();
    reopen();
    QCoreApplication::processEvents();
    QTest::qWait(50);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(SettingsPages, ThePlatformKeyIsNeitherShownNorLogged)
{
    open();
    auto *key = child<QLineEdit>("lekey");
    ASSERT_EQ(key->echoMode(), QLineEdit::Password);
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { messages << text; });
    const QString secret = QStringLiteral("Zq7-platform-key");
    retype(key, secret);
    // A store that cannot be written says so, still without the key.
    const QString storeFile = UserSettings::filePath();
    QFile::setPermissions(storeFile, QFileDevice::ReadOwner);
    retype(key, secret + "2");
    QFile::setPermissions(storeFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    retype(key, secret);
    qInstallMessageHandler(previous);
    for (const QString &m : messages)
        EXPECT_FALSE(m.contains(QStringLiteral("Zq7"))) << m.toStdString();
    EXPECT_NE(key->displayText(), secret);
    EXPECT_EQ(userValue("V1.0/WebKey"), secret);
    // The store holding the key is readable by its owner only.
    EXPECT_EQ(QFile::permissions(storeFile) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
        QFileDevice::Permissions());
}

// The result database's password has no default: the page tells whether the
// installer has entered it in the station file, never what it is.
TEST_F(SettingsPages, ThePageSaysWhetherTheResultDatabasePasswordIsSet)
{
    struct Case {
        const char *what;
        QByteArray section;
        const char *says;
        bool red;
    };
    const Case cases[] = {
        { "not configured", "", "未配置结果数据库", false },
        { "configured without password", "[ResultDB]\r\nIP=10.1.2.34\r\nDBName=line\r\n",
            "结果数据库密码未设置", true },
        { "configured with password",
            "[ResultDB]\r\nIP=10.1.2.34\r\nDBName=line\r\nPassword=Qx9-line\r\n",
            "结果数据库密码已设置", false },
    };
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile f(QStringLiteral("VUD4odorOreruv.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(installedStationFile() + c.section);
        f.close();
        // The page reads the station file each time it slides in.
        child<QWidget>("widget_SystemSetting")->hide();
        showPage("widget_SystemSetting");
        auto *note = child<QLabel>("lb_ResultDbPassword");
        EXPECT_TRUE(note->isVisible());
        EXPECT_TRUE(note->text().startsWith(QString::fromUtf8(c.says)))
            << note->text().toStdString();
        EXPECT_TRUE(note->text().contains("[ResultDB]"));
        EXPECT_FALSE(note->text().contains("Qx9"));
        EXPECT_EQ(note->styleSheet().contains("red"), c.red);
    }
}

TEST_F(SettingsPages, StationIdentityIsStoredWithBoundValues)
{
    open();
    auto *department = child<QLineEdit>("edit_department");
    auto *lineCode = child<QLineEdit>("edit_linecode");
    // The seed row of a new database.
    EXPECT_EQ(department->text(), QString::fromUtf8("XX检测站"));
    EXPECT_EQ(lineCode->text(), "01");

    const QString name = QString::fromUtf8("南京检测站' , linecode = 'zz");
    department->setText(name);
    lineCode->setText("07");
    BoxWatcher boxes(QMessageBox::Ok);
    click("btnTab2_confirm");
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, QString::fromUtf8("提示"));
    EXPECT_EQ(boxes.boxes()[0].text, QString::fromUtf8("设置保存成功"));

    QSqlQuery query;
    ASSERT_TRUE(query.exec("select dept, linecode, updatetime from SETTING where id = '2014'"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), name);
    EXPECT_EQ(query.value(1).toString(), "07");
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$")
                    .match(query.value(2).toString())
                    .hasMatch())
        << query.value(2).toString().toStdString();
    EXPECT_FALSE(query.next());

    // New serial numbers carry the new line code.
    startAndLearnBackground();
    click("tb_next");
    EXPECT_TRUE(child<QLineEdit>("le_Serialnumber")->text().startsWith("07"))
        << info().toStdString();

    reopen();
    EXPECT_EQ(child<QLineEdit>("edit_department")->text(), name);
    EXPECT_EQ(child<QLineEdit>("edit_linecode")->text(), "07");
}

TEST_F(SettingsPages, StationIdentityOfADatabaseWithoutTheRowIsStoredNotDropped)
{
    QSqlQuery query;
    ASSERT_TRUE(query.exec("delete from SETTING"));
    open();
    EXPECT_TRUE(child<QLineEdit>("edit_department")->text().isEmpty());
    child<QLineEdit>("edit_department")->setText(QString::fromUtf8("新站"));
    child<QLineEdit>("edit_linecode")->setText("02");
    BoxWatcher boxes(QMessageBox::Ok);
    click("btnTab2_confirm");
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, QString::fromUtf8("设置保存成功"));
    ASSERT_TRUE(query.exec("select id, dept, linecode from SETTING"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), "2014");
    EXPECT_EQ(query.value(1).toString(), QString::fromUtf8("新站"));
    EXPECT_EQ(query.value(2).toString(), "02");
}

TEST_F(SettingsPages, StationIdentityFailureSaysNothingSaved)
{
    open();
    QSqlQuery query;
    ASSERT_TRUE(query.exec("drop table SETTING"));
    BoxWatcher boxes(QMessageBox::Ok);
    click("btnTab2_confirm");
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(SettingsPages, NamedCalibrationParametersLiveInTheDatabase)
{
    NoFramMain &w = open();
    const auto stored = [](const QString &name) -> QString {
        QSqlQuery q;
        q.prepare("select paravalue from CaliParameter where paraname = ?");
        q.addBindValue(name);
        if (!q.exec() || !q.next())
            return QStringLiteral("<no row>");
        return q.value(0).toString();
    };
    // A name without a row gets one holding the default.
    EXPECT_EQ(w.getParameterDB("LeftTilt", "0.35"), "0.35");
    EXPECT_EQ(stored("LeftTilt"), "0.35");
    // A stored value wins over the default.
    EXPECT_TRUE(w.setParameterDB("LeftTilt", "0.42"));
    EXPECT_EQ(w.getParameterDB("LeftTilt", "0.35"), "0.42");
    EXPECT_TRUE(w.setParameterDB("Right\"Tilt'; drop table CaliParameter; --", "1"));
    EXPECT_EQ(w.getParameterDB("Right\"Tilt'; drop table CaliParameter; --", "x"), "1");
    EXPECT_EQ(stored("LeftTilt"), "0.42");
    QSqlQuery count("select count(*) from CaliParameter");
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.value(0).toInt(), 2);
    count.finish();

    // Without the table: the default comes back and nothing claims success.
    QSqlQuery drop;
    ASSERT_TRUE(drop.exec("drop table CaliParameter"));
    EXPECT_EQ(w.getParameterDB("LeftTilt", "0.35"), "0.35");
    EXPECT_FALSE(w.setParameterDB("LeftTilt", "0.5"));
}

// The choosers: a folder picked in the dialog goes into the field, which stores it.
TEST_F(SettingsPages, FolderChoosersFillTheirFields)
{
    open();
    const QString folder = root.filePath("chosen");
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        const char *button;
        const char *field;
        const char *key;
        const char *title;
    } cases[] = {
        { "tb_GetCommandFile", "edit_CommandFile", "V1.0/CommandNetFilePath", "指定指令缓存路径" },
        { "tb_GetImagePath", "le_ImagePath", "V1.0/ImagePath", "选择文件夹" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        QString title;
        bool foldersOnly = false;
        QTimer::singleShot(0, [&] {
            waitFor([&] {
                for (QWidget *top : QApplication::topLevelWidgets()) {
                    auto *dialog = qobject_cast<QFileDialog *>(top);
                    if (!dialog || !dialog->isVisible())
                        continue;
                    title = dialog->windowTitle();
                    foldersOnly = dialog->fileMode() == QFileDialog::Directory
                        && dialog->testOption(QFileDialog::ShowDirsOnly);
                    dialog->setDirectory(folder);
                    chooseInFileDialog(dialog, folder);
                    return true;
                }
                return false;
            });
        });
        click(c.button);
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        EXPECT_TRUE(foldersOnly);
        EXPECT_EQ(QDir(child<QLineEdit>(c.field)->text()), QDir(folder));
        EXPECT_EQ(QDir(userValue(c.key)), QDir(folder));

        // Cancelling keeps the field.
        QTimer::singleShot(0, [&] {
            waitFor([&] {
                for (QWidget *top : QApplication::topLevelWidgets()) {
                    if (auto *dialog = qobject_cast<QFileDialog *>(top);
                        dialog && dialog->isVisible()) {
                        dialog->reject();
                        return true;
                    }
                }
                return false;
            });
        });
        click(c.button);
        EXPECT_EQ(QDir(child<QLineEdit>(c.field)->text()), QDir(folder));
    }
}

// Pictures of both pages for a person to look at (GANTRIX_SCREENSHOT_DIR).
TEST_F(SettingsPages, PagesAreLaidOutForAnIntegrator)
{
    open();
    for (const char *name : { "widget_SystemSetting", "widget_Calibration" }) {
        showPage(name);
        QWidget *page = child<QWidget>(name);
        QCoreApplication::processEvents();
        // Every editor can be seen and is wide enough for its text.
        for (QWidget *editor : page->findChildren<QWidget *>()) {
            if (!qobject_cast<QLineEdit *>(editor) && !qobject_cast<QSpinBox *>(editor))
                continue;
            EXPECT_TRUE(editor->isVisibleTo(page)) << editor->objectName().toStdString();
            EXPECT_GE(editor->width(), 80) << editor->objectName().toStdString();
            const QRect inPage(editor->mapTo(page, QPoint(0, 0)), editor->size());
            EXPECT_TRUE(page->rect().contains(inPage)) << editor->objectName().toStdString();
        }
        widgettest::saveScreenshot(page->grab().toImage(), QString::fromLatin1(name));
    }
}
