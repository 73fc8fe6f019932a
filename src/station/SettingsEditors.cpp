/*
 * Connects the editors of the system-settings and calibration pages to the stored settings. setUp
 * first fills every editor from the user store, the station store or the SETTING table, and only
 * then wires the editors, so showing a value writes nothing. Each wired change passes an
 * AdminRights check named after its slot, then goes through ParameterStore::store. Calibration
 * changes also refresh the page's event counters and, for the scanner geometry, the calibration
 * view. The fender, cargo box, auto-check, measure-method, CML port and command-path members are
 * cached copies of what was last shown or stored. The station identity (SETTING row "2014") and
 * the CaliParameter table are read and written directly through the default connection.
 */
#include "station/SettingsEditors.h"

#include "engine/Gantrix.h"
#include "foundation/LoggingCategories.h"
#include "foundation/StationPaths.h"
#include "foundation/StationSettings.h"
#include "foundation/UserSettings.h"
#include "records/AdminRights.h"
#include "records/ParameterStore.h"
#include "records/PlainMessageBox.h"
#include "station/CalibrationPanel.h"
#include "station/NumericSettings.h"
#include "station/SystemSettingPanel.h"
#include "station/widgets/GLWidgetCalibration.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>

// Both pages must be non-null: settingsEditor searches them without a check. The QObject parent is
// the window.
SettingsEditors::SettingsEditors(QWidget *window, Gantrix &engine,
    SystemSettingPanel *systemSetting, CalibrationPanel *calibration)
    : QObject(window)
    , m_window(window)
    , m_engine(engine)
    , m_systemSetting(systemSetting)
    , m_calibration(calibration)
{ }

// ------------------------------------------------ settings and calibration pages

namespace SettingsEditorTables {

// Chooses where showSettings reads a text key: User goes through UserSettings::valueOrDefault,
// Station through StationSettings::value with the table's own default. Writes of both kinds end in
// the same ParameterStore::store call.
enum class Store { User, Station };

// A text field of the settings page: its key, where the key lives and the
// window's default for it (the user store's defaults are in UserDefaults).
struct TextEditor {
    // Object name searched on both pages by settingsEditor.
    const char *editor;
    // Key read in showSettings and passed to NumericSettings::connectField. It must match the key
    // the slot stores under.
    const char *key;
    Store store;
    // Read only for Store::Station entries; the User entries carry nullptr and never reach
    // QString::fromLatin1.
    const char *stationDefault;
    // Called with the field's text from the lambda set up in wireSettings, after which the event
    // counters are refreshed.
    void (SettingsEditors::*slot)(const QString &);
};

// Drives both showSettings and wireSettings, so a new text field needs a row here plus a slot that
// stores under the same key and store kind.
const TextEditor textEditors[] = {
    { "edit_ServerIP", "V1.0/ServerIP", Store::User, nullptr, &SettingsEditors::setServerIP },
    { "edit_ServerPort", "V1.0/ServerPort", Store::User, nullptr, &SettingsEditors::setServerPort },
    { "edit_LocalIP", "V1.0/LocalIP", Store::User, nullptr, &SettingsEditors::setLocalIP },
    { "edit_LocalPort", "V1.0/LocalPort", Store::User, nullptr, &SettingsEditors::setLocalPort },
    { "edit_ScannerIPLeft", "TCP/IPLeft", Store::Station, "192.168.60.3",
        &SettingsEditors::setScannerIPLeft },
    { "edit_ScannerIPRight", "TCP/IPRight", Store::Station, "192.168.60.4",
        &SettingsEditors::setScannerIPRight },
    { "edit_ScannerIPFront", "TCP/IPFront", Store::Station, "192.168.60.5",
        &SettingsEditors::setScannerIPFront },
    { "edit_ScannerPort", "TCP/Port", Store::Station, "9008", &SettingsEditors::setScannerPort },
    // The light-curtain reader's default: the page shows the port the station uses.
    { "edit_PinDistanceComPort", "CML/ComPort", Store::Station, "7",
        &SettingsEditors::setPinDistanceComPort },
    { "edit_LedType", "LED/LEDType", Store::Station, "1", &SettingsEditors::setLEDType },
    { "edit_LedComPort", "LED/LEDPort", Store::Station, "1", &SettingsEditors::setLEDPort },
    { "edit_LedBaud", "LED/LEDBaudrate", Store::Station, "57600",
        &SettingsEditors::setLEDBaudrate },
    { "edit_LimitVelocity", "LED/LimitVelocity", Store::Station, "1389",
        &SettingsEditors::setLimitVelocity },
    { "edit_CommandFile", "V1.0/CommandNetFilePath", Store::User, nullptr,
        &SettingsEditors::SetCommandFilePath },
    { "le_ImagePath", "V1.0/ImagePath", Store::User, nullptr, &SettingsEditors::SetImagePath },
    { "leendpoint", "V1.0/Endpoint", Store::User, nullptr, &SettingsEditors::setEndpoint },
    { "lesoap_action", "V1.0/Soap_action", Store::User, nullptr, &SettingsEditors::setSoap_action },
    { "lesoap_action_w", "V1.0/Soap_action_w", Store::User, nullptr,
        &SettingsEditors::setSoap_action_w },
    { "lejyjgbh", "V1.0/Jyjgbh", Store::User, nullptr, &SettingsEditors::setJyjgbh },
    { "lejkid", "V1.0/WebJkid", Store::User, nullptr, &SettingsEditors::setJkid },
    { "lekey", "V1.0/WebKey", Store::User, nullptr, &SettingsEditors::setWebKey },
    { "legwjysbbh", "V1.0/Gwjysbbh", Store::User, nullptr, &SettingsEditors::setGwjysbbh },
    { "lejkxlh", "V1.0/Jkxlh", Store::User, nullptr, &SettingsEditors::setJkxlh },
    { "leWebNamespace", "V1.0/WebNamespace", Store::User, nullptr,
        &SettingsEditors::setWebNamespace },
};

// A spin box of the calibration page: its key in section "Calibration" and the
// window's default.
struct CalibrationEditor {
    // Object name of the QSpinBox, looked up like the text editors.
    const char *spinBox;
    // Stored under "Calibration/" plus this key, both when read in showSettings and when written
    // by storeCalibration.
    const char *key;
    // Shown when the station store has no value yet. For example, sb_LeftScannerOffsetX shows
    // -1700 on a fresh station.
    int defaultValue;
    // Connected directly to QSpinBox::valueChanged in wireSettings.
    void (SettingsEditors::*slot)(int);
};

// Each slot listed here calls storeCalibration with the key in its own row. Reading and writing
// therefore agree only while the two stay the same.
const CalibrationEditor calibrationEditors[] = {
    { "sb_LeftScannerHeight", "HeightLeft", 3200, &SettingsEditors::setHeightLeft },
    { "sb_RightScannerHeight", "HeightRight", 3200, &SettingsEditors::setHeightRight },
    { "sb_LeftScannerOffsetX", "OffsetLeft", -1700, &SettingsEditors::setOffsetLeft },
    { "sb_RightScannerOffsetX", "OffsetRight", 1700, &SettingsEditors::setOffsetRight },
    { "sb_LeftStart", "LeftStart", 265, &SettingsEditors::setLeftStart },
    { "sb_LeftEnd", "LeftEnd", 500, &SettingsEditors::setLeftEnd },
    { "sb_LeftRotate", "LeftRotate", 0, &SettingsEditors::setLeftRotate },
    { "sb_RightStart", "RightStart", 265, &SettingsEditors::setRightStart },
    { "sb_RightEnd", "RightEnd", 500, &SettingsEditors::setRightEnd },
    { "sb_RightRotate", "RightRotate", 0, &SettingsEditors::setRightRotate },
    { "sb_FronttScannerHeight", "HeightFront", 4600, &SettingsEditors::setHeightFront },
    { "sb_FrontStart", "FrontStart", 320, &SettingsEditors::setFrontStart },
    { "sb_FrontEnd", "FrontEnd", 497, &SettingsEditors::setFrontEnd },
    { "sb_FrontRotate", "FrontRotate", 0, &SettingsEditors::setFrontRotate },
    { "sb_LeftX", "LeftX", 6000, &SettingsEditors::setLeftX },
    { "sb_LeftY", "LeftY", 4500, &SettingsEditors::setLeftY },
    { "sb_RightX", "RightX", 6000, &SettingsEditors::setRightX },
    { "sb_RightY", "RightY", 4500, &SettingsEditors::setRightY },
    { "sb_FrontX", "FrontX", 6000, &SettingsEditors::setFrontX },
    { "sb_FrontY", "FrontY", 1700, &SettingsEditors::setFrontY },
    { "sb_Front2Start", "Front2Start", 5400, &SettingsEditors::setFront2Start },
    { "sb_FrontFilterNum", "FrontFilterNum", 3, &SettingsEditors::setFrontFilterNum },
};

// The user store's flags written by this page: "1" or "0", which every
// reader of the store takes as on or off.
QString flagText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Both stores log a change of a legally relevant parameter.
void storeUser(const char *key, const QString &text)
{
    // The key arrives as a Latin-1 C string and is widened here. The store kind does not change
    // how a value is written.
    ParameterStore::store(QString::fromLatin1(key), text);
}

// Identical to storeUser; the separate name only shows which store a caller's key was read from.
void storeStation(const char *key, const QString &text)
{
    ParameterStore::store(QString::fromLatin1(key), text);
}

} // namespace SettingsEditorTables

namespace EditorTables = SettingsEditorTables;

// Searches the system-settings page first, then the calibration page, and returns the first match.
// A name found on both pages resolves to the system page's widget. A miss is logged as critical
// and yields nullptr. Only the text loop of showSettings checks for that; the other callers
// dereference the result at once.
template <class Editor> Editor *SettingsEditors::settingsEditor(const char *name) const
{
    const QString objectName = QString::fromLatin1(name);
    for (QWidget *page :
        { static_cast<QWidget *>(m_systemSetting), static_cast<QWidget *>(m_calibration) }) {
        if (auto *editor = page->findChild<Editor *>(objectName))
            return editor;
    }
    qCCritical(lcStation) << "the settings pages have no editor" << objectName;
    return nullptr;
}

// May be null; every caller here checks before using it.
GLWidgetCalibration *SettingsEditors::calibrationView() const
{
    return m_calibration->view();
}

// The order matters: wiring first would make every value shown at start-up store itself again and
// pass through AdminRights.
void SettingsEditors::setUp()
{
    showSettings();
    wireSettings();
}

// The stored values into the editors, before they are wired: showing a value
// writes nothing.
void SettingsEditors::showSettings()
{
    for (const EditorTables::TextEditor &e : EditorTables::textEditors) {
        const QString key = QString::fromLatin1(e.key);
        // The ternary evaluates fromLatin1(e.stationDefault) only for Station entries, whose
        // default is never null.
        const QString text = e.store == EditorTables::Store::User
            ? UserSettings::valueOrDefault(key).toString()
            : StationSettings::value(key, QString::fromLatin1(e.stationDefault)).toString();
        if (auto *field = settingsEditor<QLineEdit>(e.editor)) {
            field->setText(text);
            field->setCursorPosition(0); // long addresses show their beginning
        }
    }
    // Read back from the field just filled. toUInt gives 0 for empty or non-numeric text, so a bad
    // stored port caches as 0.
    m_cmlPort = settingsEditor<QLineEdit>("edit_PinDistanceComPort")->text().toUInt();
    m_commandFilePath = settingsEditor<QLineEdit>("edit_CommandFile")->text();

    // These cached flags start from the user store; afterwards only their setters change them, and
    // only once AdminRights allows it.
    m_measureFender = UserSettings::optionFlag("V1.0/MeasureFender");
    m_measureCargobox = UserSettings::optionFlag("V1.0/MeasureCargobox");
    // Any stored method other than 2, including an empty or unreadable one, is treated as 1. For
    // example, "0" leads to rb_MeasureMethod1 being checked and m_measureMethod == 1.
    m_measureMethod = UserSettings::optionText("V1.0/MeasureMethod").toInt() == 2 ? 2 : 1;
    m_autoCheck = UserSettings::optionFlag("V1.0/AutoCheck");
    settingsEditor<QCheckBox>("cb_MeasureFender")->setChecked(m_measureFender);
    settingsEditor<QCheckBox>("cb_MeasureCargobox")->setChecked(m_measureCargobox);
    settingsEditor<QCheckBox>("cb_AutoCheck")->setChecked(m_autoCheck);
    // Only one button is checked here. Since nothing is wired yet, setMeasureMethod does not run
    // and nothing is stored.
    settingsEditor<QRadioButton>(m_measureMethod == 2 ? "rb_MeasureMethod2" : "rb_MeasureMethod1")
        ->setChecked(true);

    for (const EditorTables::CalibrationEditor &e : EditorTables::calibrationEditors) {
        // For example, HeightLeft is read as "Calibration/HeightLeft", with "3200" as the default
        // text.
        const QString key = QStringLiteral("Calibration/") + QString::fromLatin1(e.key);
        // A stored text that is not a number gives 0 from toInt. setValue then clamps the value
        // into the spin box's range before it is shown.
        settingsEditor<QSpinBox>(e.spinBox)->setValue(
            StationSettings::value(key, QString::number(e.defaultValue)).toInt());
    }
    // The view is seeded from the spin boxes, not from the store, so it gets the values after any
    // clamping.
    if (GLWidgetCalibration *view = calibrationView()) {
        view->setLeftOffsetX(settingsEditor<QSpinBox>("sb_LeftScannerOffsetX")->value());
        view->setRightOffsetX(settingsEditor<QSpinBox>("sb_RightScannerOffsetX")->value());
        view->setLeftHeight(settingsEditor<QSpinBox>("sb_LeftScannerHeight")->value());
        view->setRightHeight(settingsEditor<QSpinBox>("sb_RightScannerHeight")->value());
        view->setFrontHeight(settingsEditor<QSpinBox>("sb_FronttScannerHeight")->value());
        view->setFrontStart(settingsEditor<QSpinBox>("sb_Front2Start")->value());
    }

    // The station identity of SETTING row "2014".
    QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
    if (db.isOpen()) {
        QSqlQuery query(db);
        // Only the first row with id '2014' is shown. A failed query and a missing row both end in
        // the warning below.
        if (query.exec(QStringLiteral("select dept, linecode from SETTING where id = '2014'"))
            && query.next()) {
            settingsEditor<QLineEdit>("edit_department")->setText(query.value(0).toString());
            settingsEditor<QLineEdit>("edit_linecode")->setText(query.value(1).toString());
        } else {
            qCWarning(lcDatabase) << "no station identity row \"2014\" in SETTING"
                                  << query.lastError().text();
        }
    }
}

void SettingsEditors::wireSettings()
{
    for (const EditorTables::TextEditor &e : EditorTables::textEditors) {
        // The lambda refreshes the event counters after every finished edit, even when the slot
        // returned early because AdminRights refused.
        NumericSettings::connectField(settingsEditor<QLineEdit>(e.editor), e.key, this,
            [this, slot = e.slot](const QString &text) {
                (this->*slot)(text);
                m_calibration->showEventCounters();
            });
    }
    for (const EditorTables::CalibrationEditor &e : EditorTables::calibrationEditors) {
        // A typed value counts when its edit is finished; each arrow step counts.
        QSpinBox *spin = settingsEditor<QSpinBox>(e.spinBox);
        spin->setKeyboardTracking(false);
        // Unlike the text fields, the counters here are refreshed inside storeCalibration, so a
        // refused change leaves them as they were.
        connect(spin, &QSpinBox::valueChanged, this, e.slot);
    }
    connect(settingsEditor<QCheckBox>("cb_MeasureFender"), &QCheckBox::toggled, this,
        &SettingsEditors::setMeasureFender);
    connect(settingsEditor<QCheckBox>("cb_MeasureCargobox"), &QCheckBox::toggled, this,
        &SettingsEditors::setMeasureCargobox);
    connect(settingsEditor<QCheckBox>("cb_AutoCheck"), &QCheckBox::toggled, this,
        &SettingsEditors::setAutoCheck);
    // Switching methods toggles both buttons, so setMeasureMethod can run twice for one switch.
    // Each run stores the method of whichever button is checked at that moment.
    for (const char *button : { "rb_MeasureMethod1", "rb_MeasureMethod2" })
        connect(settingsEditor<QRadioButton>(button), &QRadioButton::toggled, this,
            &SettingsEditors::setMeasureMethod);
    // The side and front buttons both drive the view's mode and zoom, so a switch between them
    // calls setSideSetting and setFrontSetting.
    connect(settingsEditor<QRadioButton>("rb_SideScanner"), &QRadioButton::toggled, this,
        &SettingsEditors::setSideSetting);
    connect(settingsEditor<QRadioButton>("rb_FrontScanner"), &QRadioButton::toggled, this,
        &SettingsEditors::setFrontSetting);
    connect(settingsEditor<QToolButton>("tb_GetCommandFile"), &QToolButton::clicked, this,
        &SettingsEditors::GetCommandFilePath);
    connect(settingsEditor<QToolButton>("tb_GetImagePath"), &QToolButton::clicked, this,
        &SettingsEditors::GetImagePath);
    connect(settingsEditor<QPushButton>("btnTab2_confirm"), &QPushButton::clicked, this,
        &SettingsEditors::SetDepartment);
}

void SettingsEditors::setServerIP(const QString &text)
{
    // The pattern shared by every slot below: a refused check stores nothing and leaves the editor
    // showing the refused text.
    if (!AdminRights::allows("setServerIP"))
        return;
    EditorTables::storeUser("V1.0/ServerIP", text);
}

void SettingsEditors::setServerPort(const QString &text)
{
    if (!AdminRights::allows("setServerPort"))
        return;
    EditorTables::storeUser("V1.0/ServerPort", text);
}

void SettingsEditors::setLocalIP(const QString &text)
{
    if (!AdminRights::allows("setLocalIP"))
        return;
    EditorTables::storeUser("V1.0/LocalIP", text);
}

void SettingsEditors::setLocalPort(const QString &text)
{
    if (!AdminRights::allows("setLocalPort"))
        return;
    EditorTables::storeUser("V1.0/LocalPort", text);
}

void SettingsEditors::setScannerIPLeft(const QString &text)
{
    if (!AdminRights::allows("setScannerIPLeft"))
        return;
    EditorTables::storeStation("TCP/IPLeft", text);
}

void SettingsEditors::setScannerIPRight(const QString &text)
{
    if (!AdminRights::allows("setScannerIPRight"))
        return;
    EditorTables::storeStation("TCP/IPRight", text);
}

void SettingsEditors::setScannerIPFront(const QString &text)
{
    if (!AdminRights::allows("setScannerIPFront"))
        return;
    EditorTables::storeStation("TCP/IPFront", text);
}

void SettingsEditors::setScannerPort(const QString &text)
{
    if (!AdminRights::allows("setScannerPort"))
        return;
    EditorTables::storeStation("TCP/Port", text);
}

void SettingsEditors::setPinDistanceComPort(const QString &text)
{
    if (!AdminRights::allows("setPinDistanceComPort"))
        return;
    EditorTables::storeStation("CML/ComPort", text);
    // The cached port follows the store only after a successful store; non-numeric text caches as
    // 0.
    m_cmlPort = text.toUInt();
}

void SettingsEditors::setLEDType(const QString &text)
{
    if (!AdminRights::allows("setLEDType"))
        return;
    EditorTables::storeStation("LED/LEDType", text);
}

void SettingsEditors::setLEDPort(const QString &text)
{
    if (!AdminRights::allows("setLEDPort"))
        return;
    EditorTables::storeStation("LED/LEDPort", text);
}

void SettingsEditors::setLEDBaudrate(const QString &text)
{
    if (!AdminRights::allows("setLEDBaudrate"))
        return;
    EditorTables::storeStation("LED/LEDBaudrate", text);
}

void SettingsEditors::setLimitVelocity(const QString &text)
{
    if (!AdminRights::allows("setLimitVelocity"))
        return;
    EditorTables::storeStation("LED/LimitVelocity", text);
    // The engine gets the new limit at once; toFloat makes non-numeric text a limit of 0.
    m_engine.SetLimitVelocity(text.toFloat());
}

void SettingsEditors::setMeasureFender(bool on)
{
    if (!AdminRights::allows("setMeasureFender"))
        return;
    EditorTables::storeUser("V1.0/MeasureFender", EditorTables::flagText(on));
    // The cached flag is set after the store, so a refused toggle leaves the member unchanged
    // while the checkbox shows the new state.
    m_measureFender = on;
}

void SettingsEditors::setMeasureCargobox(bool on)
{
    if (!AdminRights::allows("setMeasureCargobox"))
        return;
    EditorTables::storeUser("V1.0/MeasureCargobox", EditorTables::flagText(on));
    m_measureCargobox = on;
}

// The bool from toggled is ignored; the method comes from the buttons' checked state. If neither
// is checked, the previous method is stored again unchanged.
void SettingsEditors::setMeasureMethod(bool)
{
    if (!AdminRights::allows("setMeasureMethod"))
        return;
    if (settingsEditor<QRadioButton>("rb_MeasureMethod1")->isChecked())
        m_measureMethod = 1;
    else if (settingsEditor<QRadioButton>("rb_MeasureMethod2")->isChecked())
        m_measureMethod = 2;
    EditorTables::storeUser("V1.0/MeasureMethod", QString::number(m_measureMethod));
}

void SettingsEditors::setAutoCheck(bool on)
{
    if (!AdminRights::allows("setAutoCheck"))
        return;
    EditorTables::storeUser("V1.0/AutoCheck", EditorTables::flagText(on));
    m_autoCheck = on;
}

void SettingsEditors::SetCommandFilePath(const QString &path)
{
    if (!AdminRights::allows("SetCommandFilePath"))
        return;
    EditorTables::storeUser("V1.0/CommandNetFilePath", path);
    // This cache changes only here and in showSettings.
    m_commandFilePath = path;
}

// The dialog opens at the field's path converted by StationPaths::fromWindowsPath. A cancelled
// dialog returns an empty string, and nothing changes.
void SettingsEditors::GetCommandFilePath()
{
    if (!AdminRights::allows("GetCommandFilePath"))
        return;
    QLineEdit *field = settingsEditor<QLineEdit>("edit_CommandFile");
    const QString folder = QFileDialog::getExistingDirectory(m_window,
        QStringLiteral("指定指令缓存路径"), StationPaths::fromWindowsPath(field->text()),
        QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly);
    if (!folder.isEmpty()) {
        field->setText(folder);
        // The chosen folder is committed through NumericSettings, the same helper that wired this
        // field, instead of calling SetCommandFilePath directly.
        NumericSettings::commit(field);
    }
}

void SettingsEditors::SetImagePath(const QString &path)
{
    if (!AdminRights::allows("SetImagePath"))
        return;
    EditorTables::storeUser("V1.0/ImagePath", path);
}

void SettingsEditors::GetImagePath()
{
    if (!AdminRights::allows("GetImagePath"))
        return;
    QLineEdit *field = settingsEditor<QLineEdit>("le_ImagePath");
    // Unlike the command-path dialog, this one is not opened read-only.
    const QString folder = QFileDialog::getExistingDirectory(m_window, QStringLiteral("选择文件夹"),
        StationPaths::fromWindowsPath(field->text()), QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty()) {
        field->setText(folder);
        NumericSettings::commit(field);
    }
}

void SettingsEditors::setEndpoint(const QString &text)
{
    if (!AdminRights::allows("setEndpoint"))
        return;
    EditorTables::storeUser("V1.0/Endpoint", text);
}

void SettingsEditors::setSoap_action(const QString &text)
{
    if (!AdminRights::allows("setSoap_action"))
        return;
    EditorTables::storeUser("V1.0/Soap_action", text);
}

void SettingsEditors::setSoap_action_w(const QString &text)
{
    if (!AdminRights::allows("setSoap_action_w"))
        return;
    EditorTables::storeUser("V1.0/Soap_action_w", text);
}

void SettingsEditors::setJyjgbh(const QString &text)
{
    if (!AdminRights::allows("setJyjgbh"))
        return;
    EditorTables::storeUser("V1.0/Jyjgbh", text);
}

void SettingsEditors::setJkid(const QString &text)
{
    if (!AdminRights::allows("setJkid"))
        return;
    EditorTables::storeUser("V1.0/WebJkid", text);
}

void SettingsEditors::setWebKey(const QString &text)
{
    if (!AdminRights::allows("setWebKey"))
        return;
    EditorTables::storeUser("V1.0/WebKey", text);
    // The store now holds the platform's key: only its owner may read it.
    QFile::setPermissions(
        UserSettings::filePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void SettingsEditors::setGwjysbbh(const QString &text)
{
    if (!AdminRights::allows("setGwjysbbh"))
        return;
    EditorTables::storeUser("V1.0/Gwjysbbh", text);
}

void SettingsEditors::setJkxlh(const QString &text)
{
    if (!AdminRights::allows("setJkxlh"))
        return;
    EditorTables::storeUser("V1.0/Jkxlh", text);
}

void SettingsEditors::setWebNamespace(const QString &text)
{
    if (!AdminRights::allows("setWebNamespace"))
        return;
    EditorTables::storeUser("V1.0/WebNamespace", text);
}

void SettingsEditors::storeCalibration(const char *key, int value)
{
    // Builds the full key as bytes, for example "Calibration/LeftStart", because storeStation
    // takes a Latin-1 C string.
    EditorTables::storeStation(
        QByteArray("Calibration/").append(key).constData(), QString::number(value));
    // Runs only after the caller's AdminRights check passed.
    m_calibration->showEventCounters();
}

void SettingsEditors::setHeightLeft(int value)
{
    if (!AdminRights::allows("setHeightLeft"))
        return;
    storeCalibration("HeightLeft", value);
    // Only the heights, the side offsets and Front2Start are mirrored into the view; the other
    // calibration values are only stored.
    if (GLWidgetCalibration *view = calibrationView())
        view->setLeftHeight(value);
}

void SettingsEditors::setHeightRight(int value)
{
    if (!AdminRights::allows("setHeightRight"))
        return;
    storeCalibration("HeightRight", value);
    if (GLWidgetCalibration *view = calibrationView())
        view->setRightHeight(value);
}

void SettingsEditors::setOffsetLeft(int value)
{
    if (!AdminRights::allows("setOffsetLeft"))
        return;
    storeCalibration("OffsetLeft", value);
    if (GLWidgetCalibration *view = calibrationView())
        view->setLeftOffsetX(value);
}

void SettingsEditors::setOffsetRight(int value)
{
    if (!AdminRights::allows("setOffsetRight"))
        return;
    storeCalibration("OffsetRight", value);
    if (GLWidgetCalibration *view = calibrationView())
        view->setRightOffsetX(value);
}

void SettingsEditors::setLeftStart(int value)
{
    if (!AdminRights::allows("setLeftStart"))
        return;
    storeCalibration("LeftStart", value);
}

void SettingsEditors::setLeftEnd(int value)
{
    if (!AdminRights::allows("setLeftEnd"))
        return;
    storeCalibration("LeftEnd", value);
}

void SettingsEditors::setLeftRotate(int value)
{
    if (!AdminRights::allows("setLeftRotate"))
        return;
    storeCalibration("LeftRotate", value);
}

void SettingsEditors::setRightStart(int value)
{
    if (!AdminRights::allows("setRightStart"))
        return;
    storeCalibration("RightStart", value);
}

void SettingsEditors::setRightEnd(int value)
{
    if (!AdminRights::allows("setRightEnd"))
        return;
    storeCalibration("RightEnd", value);
}

void SettingsEditors::setRightRotate(int value)
{
    if (!AdminRights::allows("setRightRotate"))
        return;
    storeCalibration("RightRotate", value);
}

void SettingsEditors::setHeightFront(int value)
{
    if (!AdminRights::allows("setHeightFront"))
        return;
    storeCalibration("HeightFront", value);
    if (GLWidgetCalibration *view = calibrationView())
        view->setFrontHeight(value);
}

void SettingsEditors::setFrontStart(int value)
{
    if (!AdminRights::allows("setFrontStart"))
        return;
    storeCalibration("FrontStart", value);
}

void SettingsEditors::setFrontEnd(int value)
{
    if (!AdminRights::allows("setFrontEnd"))
        return;
    storeCalibration("FrontEnd", value);
}

void SettingsEditors::setFrontRotate(int value)
{
    if (!AdminRights::allows("setFrontRotate"))
        return;
    storeCalibration("FrontRotate", value);
}

void SettingsEditors::setLeftX(int value)
{
    if (!AdminRights::allows("setLeftX"))
        return;
    storeCalibration("LeftX", value);
}

void SettingsEditors::setLeftY(int value)
{
    if (!AdminRights::allows("setLeftY"))
        return;
    storeCalibration("LeftY", value);
}

void SettingsEditors::setRightX(int value)
{
    if (!AdminRights::allows("setRightX"))
        return;
    storeCalibration("RightX", value);
}

void SettingsEditors::setRightY(int value)
{
    if (!AdminRights::allows("setRightY"))
        return;
    storeCalibration("RightY", value);
}

void SettingsEditors::setFrontX(int value)
{
    if (!AdminRights::allows("setFrontX"))
        return;
    storeCalibration("FrontX", value);
}

void SettingsEditors::setFrontY(int value)
{
    if (!AdminRights::allows("setFrontY"))
        return;
    storeCalibration("FrontY", value);
}

void SettingsEditors::setFront2Start(int value)
{
    if (!AdminRights::allows("setFront2Start"))
        return;
    storeCalibration("Front2Start", value);
    if (GLWidgetCalibration *view = calibrationView())
        view->setFrontStart(value);
}

void SettingsEditors::setFrontFilterNum(int value)
{
    if (!AdminRights::allows("setFrontFilterNum"))
        return;
    storeCalibration("FrontFilterNum", value);
}

// The calibration view across the lane (zoom 6) or, while the front button is
// on, out to the front scanner's start distance (zoom 80 until that button
// has set its own).
void SettingsEditors::setSideSetting(bool)
{
    if (!AdminRights::allows("setSideSetting"))
        return;
    GLWidgetCalibration *view = calibrationView();
    // With no view there is nothing to show, and nothing is stored either way.
    if (!view)
        return;
    const bool side = settingsEditor<QRadioButton>("rb_SideScanner")->isChecked();
    view->setSideMode(side);
    // Only the mode and zoom change; the pan set by setFrontSetting stays as it was.
    view->setZoom(side ? 6.0f : 80.0f);
}

void SettingsEditors::setFrontSetting(bool)
{
    if (!AdminRights::allows("setFrontSetting"))
        return;
    GLWidgetCalibration *view = calibrationView();
    if (!view)
        return;
    // The mode comes from the side button's state, not from the toggled argument, so both slots
    // agree whichever runs last.
    const bool side = settingsEditor<QRadioButton>("rb_SideScanner")->isChecked();
    view->setSideMode(side);
    if (side) {
        view->setZoom(6.0f);
        return;
    }
    // Integer division gives whole metres. For example, 5400 gives 5, then zoom 6 and pan 6 * 500
    // - 500 = 2500. Any value from 0 to 999 gives zoom 1 and pan 0.
    const int metres = settingsEditor<QSpinBox>("sb_Front2Start")->value() / 1000;
    view->setZoom(float(metres + 1));
    view->setPanX((metres + 1) * 500.0 - 500.0);
}

void SettingsEditors::SetDepartment()
{
    if (!AdminRights::allows("SetDepartment"))
        return;
    const QString department = settingsEditor<QLineEdit>("edit_department")->text();
    const QString lineCode = settingsEditor<QLineEdit>("edit_linecode")->text();
    // Stored as text with minute precision.
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "update SETTING set dept = ? , linecode = ? , updatetime = ? where id = '2014'"));
    query.addBindValue(department);
    query.addBindValue(lineCode);
    query.addBindValue(now);
    // A failed update is only logged: no signal and no message box.
    if (!query.exec()) {
        qCWarning(lcDatabase) << "cannot store the station identity:" << query.lastError().text();
        return;
    }
    // The update reported no matching row, so the identity is inserted with the same values.
    if (query.numRowsAffected() == 0) {
        // A database without the station's row: it is stored, not silently dropped.
        QSqlQuery insert(db);
        // The values are positional: after id, the table's next three columns take dept, linecode
        // and updatetime in that order.
        insert.prepare(QStringLiteral("insert into SETTING values('2014', ?, ?, ?)"));
        insert.addBindValue(department);
        insert.addBindValue(lineCode);
        insert.addBindValue(now);
        if (!insert.exec()) {
            qCWarning(lcDatabase) << "cannot store the station identity:"
                                  << insert.lastError().text();
            return;
        }
    }
    // New serial numbers carry the new line code, as the saved records do.
    emit lineCodeChanged(lineCode);
    // The operator sees a message only on success; failures reach only the database log.
    PlainMessageBox::information(m_window, QStringLiteral("提示"), QStringLiteral("设置保存成功"));
}

// Returns the stored paravalue of the first matching row. A failed query returns dv without
// storing it. A missing row stores dv through setParameterDB and returns dv even if that store is
// refused or fails.
QString SettingsEditors::getParameterDB(const QString &paraname, const QString &dv)
{
    QSqlQuery query(QSqlDatabase::database(QSqlDatabase::defaultConnection, false));
    query.prepare(QStringLiteral("SELECT * FROM  \"CaliParameter\" WHERE \"paraname\" = :pn ;"));
    query.bindValue(QStringLiteral(":pn"), paraname);
    if (!query.exec()) {
        qCWarning(lcDatabase) << "cannot read calibration parameter" << paraname << ":"
                              << query.lastError().text();
        return dv;
    }
    if (query.next())
        return query.value(QStringLiteral("paravalue")).toString();
    // The lookup's result set is released before setParameterDB runs its own queries on the same
    // connection.
    query.finish();
    setParameterDB(paraname, dv);
    return dv;
}

// Looks the name up, then updates or inserts. Returns false on refused rights, a failed lookup or
// a failed store. It logs only the database failures.
bool SettingsEditors::setParameterDB(const QString &paraname, const QString &v)
{
    if (!AdminRights::allows("setParameterDB"))
        return false;
    QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
    QSqlQuery lookup(db);
    lookup.prepare(QStringLiteral("SELECT * FROM  \"CaliParameter\" WHERE \"paraname\" = :pn ;"));
    lookup.bindValue(QStringLiteral(":pn"), paraname);
    if (!lookup.exec()) {
        qCWarning(lcDatabase) << "cannot look up calibration parameter" << paraname << ":"
                              << lookup.lastError().text();
        return false;
    }
    const bool present = lookup.next();
    // The lookup is closed before the store query on the same connection.
    lookup.finish();
    QSqlQuery store(db);
    store.prepare(present ? QStringLiteral(
                      "update  \"CaliParameter\" set \"paravalue\" = :pv where \"paraname\" = :pn;")
                          : QStringLiteral("insert into  \"CaliParameter\" values(:pn,:pv)"));
    store.bindValue(QStringLiteral(":pn"), paraname);
    store.bindValue(QStringLiteral(":pv"), v);
    if (!store.exec()) {
        qCWarning(lcDatabase) << "cannot store calibration parameter" << paraname << ":"
                              << store.lastError().text();
        return false;
    }
    return true;
}
