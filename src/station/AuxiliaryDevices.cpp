/*
 * Drives the weighing unit and the axle-distance sensor for the main window and the settings page.
 * setUpDevices runs first: it reads the options, opens the devices that are switched on, and only
 * then wires the settings editors, so loading their values writes nothing back. The scale is
 * polled by its own timer into m_currentWeight and the weight field, and GetWeight copies either a
 * fresh reading or the curb-weight file's first line into the measured weight. Axle events are
 * collected between startAxlePolling and passageAxles, written to or read from the passage's front
 * record, and evaluated by AxleEvaluation. Every option setter first asks AdminRights and does
 * nothing when refused.
 */
#include "station/AuxiliaryDevices.h"

#include "acquisition/ROD4ScannerFront.h"
#include "acquisition/serial/AxleSensor.h"
#include "acquisition/serial/WeighingUnit.h"
#include "engine/Gantrix.h"
#include "foundation/LoggingCategories.h"
#include "foundation/StationPaths.h"
#include "foundation/StationSettings.h"
#include "foundation/UserSettings.h"
#include "records/AdminRights.h"
#include "records/ParameterStore.h"
#include "station/AxleEvaluation.h"
#include "station/LostDeviceList.h"
#include "station/NumericSettings.h"
#include "station/PassageAxleEvents.h"
#include "station/StoredRecordLock.h"
#include "station/SystemSettingPanel.h"
#include "ui_NoFramMain.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QStringDecoder>
#include <QTimer>
#include <QToolButton>

// Only stores the collaborators; nothing is opened until setUpDevices runs.
AuxiliaryDevices::AuxiliaryDevices(QWidget *window, Ui::NoFramMain *ui,
    SystemSettingPanel *systemSetting, Gantrix &engine, ROD4ScannerFront *front)
    : m_window(window)
    , ui(ui)
    , m_systemSetting(systemSetting)
    , m_engine(engine)
    , m_front(front)
{ }

AuxiliaryDevices::~AuxiliaryDevices() = default;

// The editors of the settings page's device box.
template <typename T> T *AuxiliaryDevices::deviceEditor(const char *name) const
{
    // A missing editor is logged and yields null, so every caller checks the pointer before using
    // it.
    T *editor = m_systemSetting->findChild<T *>(QString::fromLatin1(name));
    if (!editor)
        qCWarning(lcStation) << "settings page has no editor" << name;
    return editor;
}

// Start-up of the axle sensor and the weighing unit with their options, rows
// and editors.
void AuxiliaryDevices::setUpDevices()
{
    m_measureAxisDistance = UserSettings::optionFlag("V1.0/CheckAxisDisatnce");
    m_measurePinPos = UserSettings::optionFlag("V1.0/AxisMeasurePinPos");
    // A non-numeric option text gives 0 here, replacing the member's default of 50.
    m_offsetWheelPin = UserSettings::optionText("V1.0/OffsetWheelPin").toInt();
    // showAxleRows also checks cb_MeasureAxisDistance; since wireDeviceEditors runs only at the
    // end, that toggle reaches no setter and nothing is stored again.
    showAxleRows(m_measureAxisDistance);
    if (auto *pin = deviceEditor<QCheckBox>("cb_MeasurePinPos"))
        pin->setChecked(m_measurePinPos);
    // The engine's light curtain follows the pin-position option from the start; setMeasurePinPos
    // keeps it in step later.
    m_engine.SetLightCurtainEnabled(m_measurePinPos);
    // The sensor is only created here, at start-up: switching the option on later shows the rows
    // but opens no sensor, which is why measuresAxles asks for both.
    if (m_measureAxisDistance) {
        m_axleSensor = std::make_unique<AxleSensor>(m_front);
        // PassageAxleEvents takes the sensor and the engine, so it must be built after the sensor;
        // it is what AxisDistanceTimeOut polls.
        m_passageAxles = std::make_unique<PassageAxleEvents>(*m_axleSensor, m_engine);
        connect(m_axleSensor.get(), &AxleSensor::LinkLost, this, [this] {
            qCWarning(lcStation) << "轴距仪连接中断";
            emit deviceLost(LostDeviceList::AxleSensor);
        });
        connect(m_axleSensor.get(), &AxleSensor::LinkRestored, this, [this] {
            qCInfo(lcStation) << "轴距仪已重新连接";
            emit deviceRestored(LostDeviceList::AxleSensor);
        });
        // Port and baud are read as integers from their option texts; a blank or non-numeric text
        // gives 0.
        m_axleSensor->open(UserSettings::optionText("V1.0/AxisDistancePort").toInt(),
            UserSettings::optionText("V1.0/AxisDistanceBaud").toInt());
        // The sensor's own timer drives AxisDistanceTimeOut.
        connect(
            &m_axleSensor->timer(), &QTimer::timeout, this, &AuxiliaryDevices::AxisDistanceTimeOut);
    }

    // Starts from no weight, so nothing older than this run is reported by currentWeight.
    m_currentWeight = 0;
    m_measureWeight = UserSettings::optionFlag("V1.0/MeasureWeight");
    m_measureWeightAuto = UserSettings::optionFlag("V1.0/CheckWeight");
    if (auto *weigh = deviceEditor<QCheckBox>("cb_MeasureWeight"))
        weigh->setChecked(m_measureWeight);
    showWeightRows(m_measureWeight);
    // Automatic reading can only be chosen while weighing is on; with weighing off, the box keeps
    // its default check state.
    if (auto *autoRead = deviceEditor<QCheckBox>("cb_MeasureWeightAuto")) {
        autoRead->setEnabled(m_measureWeight);
        if (m_measureWeight)
            autoRead->setChecked(m_measureWeightAuto);
    }
    // The scale is opened and polled at start-up only when both options are on; otherwise
    // setMeasureWeightAuto opens it later.
    if (m_measureWeight && m_measureWeightAuto)
        startWeighing();

    m_weightDataFile = UserSettings::optionText("V1.0/MeasureWeightFile");
    connect(ui->tb_GetWeight, &QToolButton::clicked, this, &AuxiliaryDevices::GetWeight);
    wireDeviceEditors();
}

void AuxiliaryDevices::wireDeviceEditors()
{
    // Each row ties a line edit to its option key and setter; the loop fills the edit from the
    // option before wiring, so the loaded text is not handed to the setter.
    const struct {
        const char *editor;
        const char *key;
        void (AuxiliaryDevices::*slot)(const QString &);
    } texts[] = {
        { "edit_PinOffset", "V1.0/OffsetWheelPin", &AuxiliaryDevices::setOffsetWheelPin },
        { "edit_WeigthDataFile", "V1.0/MeasureWeightFile", &AuxiliaryDevices::SetWeigthDataFile },
        { "edit_CameraIP1", "V1.0/FrontCameraIP", &AuxiliaryDevices::setCameraIP1 },
        { "edit_CameraIP2", "V1.0/RearCameraIP", &AuxiliaryDevices::setCameraIP2 },
        { "edit_CameraUser", "V1.0/CameraUser", &AuxiliaryDevices::setCameraUser },
        { "edit_CameraPassword", "V1.0/CameraPassword", &AuxiliaryDevices::setCameraPassword },
        { "edit_CameraSnapshotUrl", "V1.0/CameraSnapshotUrl",
            &AuxiliaryDevices::setCameraSnapshotUrl },
        { "edit_AxisDistanceComPort", "V1.0/AxisDistancePort",
            &AuxiliaryDevices::setAxisDistanceComPort },
        { "edit_AxisDistanceBaud", "V1.0/AxisDistanceBaud",
            &AuxiliaryDevices::setAxisDistanceBaud },
        { "edit_WeightComPort", "V1.0/WeightComPort", &AuxiliaryDevices::setWeightComPort },
        { "edit_WeightBaud", "V1.0/WeightBaud", &AuxiliaryDevices::setWeigthBaud },
    };
    for (const auto &t : texts) {
        if (auto *edit = deviceEditor<QLineEdit>(t.editor)) {
            edit->setText(UserSettings::optionText(t.key));
            // Cursor at 0 shows the start of a text longer than the field.
            edit->setCursorPosition(0);
            // The lambda calls the member setter through its pointer, so one loop serves every
            // text row.
            NumericSettings::connectField(edit, t.key, this,
                [this, slot = t.slot](const QString &text) { (this->*slot)(text); });
        }
    }
    // These boxes are not filled here: setUpDevices and showAxleRows have already set them, before
    // any toggled connection exists.
    const struct {
        const char *editor;
        void (AuxiliaryDevices::*slot)(bool);
    } flags[] = {
        { "cb_MeasureAxisDistance", &AuxiliaryDevices::setMeasureAxisDistance },
        { "cb_MeasurePinPos", &AuxiliaryDevices::setMeasurePinPos },
        { "cb_MeasureWeight", &AuxiliaryDevices::setMeasureWeight },
        { "cb_MeasureWeightAuto", &AuxiliaryDevices::setMeasureWeightAuto },
    };
    // toggled fires only on a change, so a box already showing the stored value calls nothing.
    for (const auto &f : flags) {
        if (auto *box = deviceEditor<QCheckBox>(f.editor))
            connect(box, &QCheckBox::toggled, this, f.slot);
    }
    const struct {
        const char *editor;
        const char *key;
        void (AuxiliaryDevices::*slot)(int);
    } numbers[] = {
        { "sb_CameraTimeout", "V1.0/CameraTimeout", &AuxiliaryDevices::setCameraTimeout },
        { "sb_CameraLiveInterval", "V1.0/CameraLiveInterval",
            &AuxiliaryDevices::setCameraLiveInterval },
    };
    for (const auto &n : numbers) {
        if (auto *box = deviceEditor<QSpinBox>(n.editor)) {
            // setValue runs before connect, so the loaded value does not reach the setter; a
            // non-numeric option gives 0, which the spin box clamps to its range.
            box->setValue(UserSettings::optionText(n.key).toInt());
            connect(box, &QSpinBox::valueChanged, this, n.slot);
        }
    }
    if (auto *chooser = deviceEditor<QToolButton>("tb_GetDataFile"))
        connect(chooser, &QToolButton::clicked, this, &AuxiliaryDevices::GetWeigthDataFile);
}

// The weighing unit's port and poll timer, opened with the configured line
// and polling.
void AuxiliaryDevices::startWeighing()
{
    // The unit and its connections are made once, so repeated calls do not connect the same slots
    // twice.
    if (!m_weighing) {
        m_weighing = std::make_unique<WeighingUnit>();
        connect(&m_weighing->timer(), &QTimer::timeout, this, &AuxiliaryDevices::WeightTimeOut);
        connect(m_weighing.get(), &WeighingUnit::LinkLost, this, &AuxiliaryDevices::scaleLost);
        connect(m_weighing.get(), &WeighingUnit::LinkRestored, this, [this] {
            qCInfo(lcStation) << "称重仪已重新连接";
            emit deviceRestored(LostDeviceList::Scale);
        });
    }
    // Each call reopens the line with the options as they are now, so a changed port or baud takes
    // effect when automatic reading is switched on again.
    m_weighing->open(UserSettings::optionText("V1.0/WeightComPort").toInt(),
        UserSettings::optionText("V1.0/WeightBaud").toInt());
    m_weighing->timer().start(WeighingUnit::PollMs);
}

// A scale that is gone shows no weight: what it read last is no reading of
// the vehicle in the lane.
void AuxiliaryDevices::scaleLost()
{
    qCWarning(lcStation) << "称重仪连接中断";
    // Both the member and the field are cleared, so neither currentWeight nor the window keeps the
    // last reading.
    m_currentWeight = 0;
    if (auto *weight = deviceEditor<QLineEdit>("edit_Weight"))
        weight->clear();
    emit deviceLost(LostDeviceList::Scale);
}

// Returns false and leaves weight untouched when there is no unit, its link is lost, its reading
// time is negative, or the reading precedes the entering time of a passage that has begun.
// Example: entered 12.0 and a reading at 11.5 gives false; a reading at 12.3 gives true and the
// unit's current weight. Before any passage begins, every non-negative reading time counts.
bool AuxiliaryDevices::freshWeight(int &weight) const
{
    if (!m_weighing || m_weighing->isLinkLost())
        return false;
    const double read = m_weighing->readingTime();
    const PassageSpan vehicle = m_engine.LastPassageSpan();
    if (read < 0.0 || (vehicle.began() && read < vehicle.entered))
        return false;
    weight = m_weighing->currentWeight();
    return true;
}

// A poll that brings nothing leaves the weight and the field as they were.
void AuxiliaryDevices::WeightTimeOut()
{
    if (!m_weighing || !m_weighing->poll())
        return;
    m_currentWeight = m_weighing->currentWeight();
    if (auto *weight = deviceEditor<QLineEdit>("edit_Weight"))
        weight->setText(QString::number(m_currentWeight));
}

// The curb weight: the scale's last reading while it is read automatically,
// otherwise the first line of the curb-weight file. A stored record shown is
// left as it was stored.
bool AuxiliaryDevices::GetWeight()
{
    // A stored record keeps the weight it was stored with.
    if (StoredRecordLock::isLocked(m_window)) {
        emit info(QStringLiteral("已保存的测量记录，不能修改"));
        return false;
    }
    // The live path is taken only when the unit exists, automatic reading is on and its poll timer
    // runs; otherwise the curb-weight file is read.
    if (m_weighing && m_measureWeightAuto && m_weighing->timer().isActive()) {
        // Only a live scale's reading of this vehicle: never an older one.
        WeightTimeOut();
        int weight = 0;
        // Checked apart from freshWeight, which also rejects a lost link, so the operator gets the
        // lost-link message instead of the no-reading one.
        if (m_weighing->isLinkLost()) {
            emit info(QStringLiteral("称重仪连接中断"));
            return false;
        }
        // WeightTimeOut has already shown the polled value in edit_Weight even when it is rejected
        // here as the measured weight.
        if (!freshWeight(weight)) {
            emit info(QStringLiteral("称重仪未读到本车的质量"));
            return false;
        }
        // Sets only the measured total weight; m_currentWeight keeps what WeightTimeOut stored.
        ui->le_TotalWeight_m->setText(QString::number(weight));
        return true;
    }
    // The configured path goes through StationPaths::fromWindowsPath before both the existence
    // check and the open.
    const QString path = StationPaths::fromWindowsPath(m_weightDataFile);
    if (!QFile::exists(path)) {
        emit info(QStringLiteral("整备质量数据文件不存在！"));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        emit info(QStringLiteral("无法读取整备质量数据！"));
        return false;
    }
    // Only the first line counts, at most 4096 bytes of it; an empty file yields an empty text and
    // still returns true.
    QByteArray line = file.readLine(4096);
    // Text mode turns CRLF into LF, but a lone CR or several line ends may still trail, so all of
    // them are chopped.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    // Written by other software of the station, in the system code page.
    QStringDecoder decode("GB18030");
    ui->le_TotalWeight_m->setText(decode(line));
    return true;
}

// Does nothing when the sensor was never set up.
void AuxiliaryDevices::AxisDistanceTimeOut()
{
    if (!m_passageAxles)
        return;
    // Events outside the vehicle's passage (before it, while a vehicle in the
    // lane is waited out, after it) are read off the line and dropped.
    const bool armed = m_passageAxles->isArmed();
    // poll runs whether or not the sensor is armed, so the line is always drained; the state read
    // before it decides whether the events count.
    const std::vector<AxleEvent> &events = m_passageAxles->poll();
    // The events are copied over, not appended, so m_axleEvents holds exactly what the last armed
    // poll returned.
    if (armed)
        m_axleEvents = events;
}

// A live measurement starts: its axle events are written to its record, not
// read back. The sensor's line is flushed and polled.
void AuxiliaryDevices::startAxlePolling()
{
    // Without the option or the sensor nothing is cleared or armed, and earlier events stay.
    if (m_measureAxisDistance && m_passageAxles) {
        m_axleEvents.clear();
        // Clearing before arming keeps the events of an earlier passage out of this one.
        m_passageAxles->arm();
    }
}

void AuxiliaryDevices::freeAxleEvents()
{
    if (m_passageAxles)
        m_passageAxles->disarm();
    m_axleEvents.clear();
    // shrink_to_fit also gives back the vector's memory, not just its contents.
    m_axleEvents.shrink_to_fit();
}

void AuxiliaryDevices::armAxleSensor()
{
    // Arms exactly as startAxlePolling does.
    startAxlePolling();
}

// The axle distances of the passage: its events are written to the front
// record (or, in an offline run, read back from it) and evaluated for the
// chosen category and start axle.
AxleEvaluation::Result AuxiliaryDevices::passageAxles(bool offline)
{
    // Only when the sensor was opened at start-up; otherwise the stored events are used as they
    // are.
    if (m_axleSensor) {
        // The passage has ended: what arrived during it has been read.
        if (!offline)
            AxisDistanceTimeOut();
        // Polling stops in both modes; an offline run skips the final poll because its events come
        // from the record.
        m_axleSensor->stopPolling();
    }
    const QString prefix = m_engine.RecordPrefix();
    // The front record is the engine's prefix plus F.rec; an empty prefix means no passage to
    // write to.
    const QString record = prefix + QStringLiteral("F.rec");
    if (!offline) {
        // Without a passage there is no record to append to.
        if (!prefix.isEmpty())
            AxleBlock::append(record, m_axleEvents);
    } else {
        // Offline, m_axleEvents is filled from the record and then evaluated like live events.
        AxleBlock::read(record, m_axleEvents);
    }

    AxleEvaluation::Input in;
    in.category = ui->cb_VehicleType->currentText();
    in.startAxle = ui->cb_StartAxis->currentText();
    in.pinPosition = m_measurePinPos;
    in.kingpin = m_engine.KingpinPosition();
    in.offsetWheelPin = m_offsetWheelPin;
    // The calibration allowance is 0 when unset or non-numeric.
    in.axisDistance
        = StationSettings::value(QStringLiteral("Calibration/AxisDistance"), "0").toInt();
    const AxleEvaluation::Result result = AxleEvaluation::evaluate(m_axleEvents, in);
    // Rule messages, such as a wrong start axle or dropped spacings, go to the information label;
    // an empty one is not emitted.
    if (!result.message.isEmpty())
        emit info(result.message);
    // The kingpin rule asks for this when the start axle lies beyond the recognised axles; the
    // sensor must then be armed again before new events count.
    if (result.freeEvents)
        freeAxleEvents();
    return result;
}

void AuxiliaryDevices::processAxleData(bool offline)
{
    qCDebug(lcStation) << "------轴距数据";
    // Four fields, matching the four entries of Result::distances, so k always stays in range.
    QLineEdit *const measured[]
        = { ui->le_AxisDis1_m, ui->le_AxisDis2_m, ui->le_AxisDis3_m, ui->le_AxisDis4_m };
    // Offline every field is cleared first, so a distance not computed shows empty; live, an
    // uncomputed field keeps its earlier text.
    if (offline) {
        for (QLineEdit *field : measured)
            field->clear();
    }
    const AxleEvaluation::Result result = passageAxles(offline);
    for (size_t k = 0; k < result.distances.size(); ++k) {
        // Only computed distances are written.
        if (result.distances[k])
            measured[k]->setText(QString::number(*result.distances[k]));
    }
}

void AuxiliaryDevices::showWeightRows(bool visible)
{
    for (QWidget *w : { static_cast<QWidget *>(ui->label_le_TotalWeight),
             static_cast<QWidget *>(ui->le_TotalWeight),
             static_cast<QWidget *>(ui->le_TotalWeight_m),
             static_cast<QWidget *>(ui->tb_GetWeight) })
        w->setVisible(visible);
}

void AuxiliaryDevices::showAxleRows(bool visible)
{
    for (QWidget *w : { static_cast<QWidget *>(ui->label_le_AxisDis1),
             static_cast<QWidget *>(ui->label_le_AxisDis2),
             static_cast<QWidget *>(ui->label_le_AxisDis3),
             static_cast<QWidget *>(ui->label_le_AxisDis4), static_cast<QWidget *>(ui->le_AxisDis1),
             static_cast<QWidget *>(ui->le_AxisDis2), static_cast<QWidget *>(ui->le_AxisDis3),
             static_cast<QWidget *>(ui->le_AxisDis4), static_cast<QWidget *>(ui->le_AxisDis1_m),
             static_cast<QWidget *>(ui->le_AxisDis2_m), static_cast<QWidget *>(ui->le_AxisDis3_m),
             static_cast<QWidget *>(ui->le_AxisDis4_m) })
        w->setVisible(visible);
    // Keeps the box in step; when reached from the box's own toggled signal, setChecked with the
    // same value emits nothing, so there is no loop.
    if (auto *box = deviceEditor<QCheckBox>("cb_MeasureAxisDistance"))
        box->setChecked(visible);
}

// Check boxes are stored as "1"/"0", which every reader of these options takes.
void AuxiliaryDevices::setMeasureAxisDistance(bool on)
{
    // Refused: nothing is stored and the member stays unchanged.
    if (!AdminRights::allows("setMeasureAxisDistance"))
        return;
    UserSettings::setValue(QStringLiteral("V1.0/CheckAxisDisatnce"), on ? "1" : "0");
    m_measureAxisDistance = on;
    // Only the flag and the rows change; the sensor is neither opened nor closed here.
    showAxleRows(on);
}

void AuxiliaryDevices::setMeasurePinPos(bool on)
{
    if (!AdminRights::allows("setMeasurePinPos"))
        return;
    UserSettings::setValue(QStringLiteral("V1.0/AxisMeasurePinPos"), on ? "1" : "0");
    m_measurePinPos = on;
    // The engine's light curtain is switched together with the option.
    m_engine.SetLightCurtainEnabled(on);
}

void AuxiliaryDevices::setOffsetWheelPin(const QString &text)
{
    if (!AdminRights::allows("setOffsetWheelPin"))
        return;
    // This option goes through ParameterStore rather than UserSettings; a non-numeric text is
    // stored as given but gives 0 to the member.
    ParameterStore::store(QStringLiteral("V1.0/OffsetWheelPin"), text);
    m_offsetWheelPin = text.toInt();
}

void AuxiliaryDevices::setMeasureWeight(bool on)
{
    if (!AdminRights::allows("setMeasureWeight"))
        return;
    UserSettings::setValue(QStringLiteral("V1.0/MeasureWeight"), on ? "1" : "0");
    m_measureWeight = on;
    showWeightRows(on);
    auto *autoRead = deviceEditor<QCheckBox>("cb_MeasureWeightAuto");
    if (autoRead)
        autoRead->setEnabled(on);
    // With automatic reading checked, turning weighing on starts the scale through
    // setMeasureWeightAuto, which checks its own right; in every other case a running poll stops.
    if (on && autoRead && autoRead->isChecked())
        setMeasureWeightAuto(true);
    else if (m_weighing)
        m_weighing->timer().stop();
}

// Automatic reading opens the scale's line (again) and polls it; switching it
// off stops the poll.
void AuxiliaryDevices::setMeasureWeightAuto(bool on)
{
    if (!AdminRights::allows("setMeasureWeightAuto"))
        return;
    UserSettings::setValue(QStringLiteral("V1.0/CheckWeight"), on ? "1" : "0");
    m_measureWeightAuto = on;
    // Switching on reopens the line each time, picking up the current port and baud.
    if (on)
        startWeighing();
    else if (m_weighing)
        m_weighing->timer().stop();
}

void AuxiliaryDevices::SetWeigthDataFile(const QString &path)
{
    if (!AdminRights::allows("SetWeigthDataFile"))
        return;
    UserSettings::setValue(QStringLiteral("V1.0/MeasureWeightFile"), path);
    // Used by the next GetWeight that reads the file.
    m_weightDataFile = path;
}

void AuxiliaryDevices::GetWeigthDataFile()
{
    if (!AdminRights::allows("GetWeigthDataFile"))
        return;
    auto *field = deviceEditor<QLineEdit>("edit_WeigthDataFile");
    // The dialog opens at the field's current path; cancelling gives an empty path and changes
    // nothing.
    const QString path
        = QFileDialog::getOpenFileName(m_window, QStringLiteral("获得整备质量数据文件"),
            field ? field->text() : QString(), QStringLiteral("File (*.*)"));
    if (!path.isEmpty() && field) {
        field->setText(path);
        // Handed to NumericSettings::commit, the helper whose connectField tied this field to
        // SetWeigthDataFile.
        NumericSettings::commit(field);
    }
}

void AuxiliaryDevices::setCameraIP1(const QString &text)
{
    if (!AdminRights::allows("setCameraIP1"))
        return;
    // The camera options are only stored here; nothing in this class reads them back.
    UserSettings::setValue(QStringLiteral("V1.0/FrontCameraIP"), text);
}

void AuxiliaryDevices::setCameraIP2(const QString &text)
{
    if (!AdminRights::allows("setCameraIP2"))
        return;
    UserSettings::setValue(QStringLiteral("V1.0/RearCameraIP"), text);
}

void AuxiliaryDevices::setCameraUser(const QString &text)
{
    if (!AdminRights::allows("setCameraUser"))
        return;
    UserSettings::setValue(QStringLiteral("V1.0/CameraUser"), text);
}

void AuxiliaryDevices::setCameraSnapshotUrl(const QString &text)
{
    if (!AdminRights::allows("setCameraSnapshotUrl"))
        return;
    UserSettings::setValue(QStringLiteral("V1.0/CameraSnapshotUrl"), text);
}

void AuxiliaryDevices::setCameraTimeout(int milliseconds)
{
    if (!AdminRights::allows("setCameraTimeout"))
        return;
    // Stored as decimal text, like the other options.
    UserSettings::setValue(QStringLiteral("V1.0/CameraTimeout"), QString::number(milliseconds));
}

void AuxiliaryDevices::setCameraLiveInterval(int milliseconds)
{
    if (!AdminRights::allows("setCameraLiveInterval"))
        return;
    UserSettings::setValue(
        QStringLiteral("V1.0/CameraLiveInterval"), QString::number(milliseconds));
}

void AuxiliaryDevices::setCameraPassword(const QString &text)
{
    if (!AdminRights::allows("setCameraPassword"))
        return;
    UserSettings::setValue(QStringLiteral("V1.0/CameraPassword"), text);
}

void AuxiliaryDevices::setAxisDistanceComPort(const QString &text)
{
    if (!AdminRights::allows("setAxisDistanceComPort"))
        return;
    // Takes effect when the sensor is next opened, which in this class happens only in
    // setUpDevices.
    UserSettings::setValue(QStringLiteral("V1.0/AxisDistancePort"), text);
}

void AuxiliaryDevices::setAxisDistanceBaud(const QString &text)
{
    if (!AdminRights::allows("setAxisDistanceBaud"))
        return;
    UserSettings::setValue(QStringLiteral("V1.0/AxisDistanceBaud"), text);
}

void AuxiliaryDevices::setWeightComPort(const QString &text)
{
    if (!AdminRights::allows("setWeightComPort"))
        return;
    // Takes effect at the next startWeighing.
    UserSettings::setValue(QStringLiteral("V1.0/WeightComPort"), text);
}

void AuxiliaryDevices::setWeigthBaud(const QString &text)
{
    if (!AdminRights::allows("setWeigthBaud"))
        return;
    UserSettings::setValue(QStringLiteral("V1.0/WeightBaud"), text);
}
