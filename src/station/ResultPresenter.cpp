#include "station/ResultPresenter.h"

#include "engine/Gantrix.h"
#include "foundation/LoggingCategories.h"
#include "foundation/StationPaths.h"
#include "foundation/StationSettings.h"
#include "foundation/UserSettings.h"
#include "station/MissingFieldMarks.h"
#include "station/OperatorPrompts.h"
#include "station/PlatformModeBoxes.h"
#include "station/ResultDisplay.h"
#include "station/StoredRecordLock.h"
#include "station/VehicleTypeRules.h"
#include "ui_NoFramMain.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>

ResultPresenter::ResultPresenter(QWidget *window, Ui::NoFramMain *ui, Gantrix &engine,
    const OperatorPrompts &prompts, MissingFieldMarks *missingMarks)
    : m_window(window)
    , ui(ui)
    , m_engine(engine)
    , m_prompts(prompts)
    , m_missingMarks(missingMarks)
{ }

// The window shows a stored record from the query page until the next
// measurement: the record's values stay as they were stored.
void ResultPresenter::showLoadedRecord(
    const QString &serial, const QString &storedTime, const std::array<QString, 4> &pictures)
{
    // A stored record replaces the shown result (the caller asked first).
    if (m_resultShown)
        forgetPassage();
    m_storedRecord = StoredRecord::Loaded;
    m_storedSerial = serial;
    m_storedTime = storedTime;
    m_storedPictures = pictures;
    StoredRecordLock::apply(m_window, true);
}

void ResultPresenter::clearStoredRecord()
{
    m_storedRecord = StoredRecord::None;
    m_storedSerial.clear();
    StoredRecordLock::apply(m_window, false);
}

bool ResultPresenter::confirmDiscard() const
{
    if (!hasUnsavedResult())
        return true;
    return m_prompts.askYesNo(
        QStringLiteral("请确认"), QStringLiteral("当前测量结果尚未保存，是否放弃？"));
}

void ResultPresenter::discardResult()
{
    if (!hasUnsavedResult())
        return;
    qCInfo(lcStation) << "the unsaved result of" << m_resultPrefix << "is discarded";
    for (QLineEdit *field : { ui->le_length_m, ui->le_width_m, ui->le_height_m,
             ui->le_CargoboxLength_m, ui->le_CargoboxWidth_m, ui->le_CargoboxHeight_m,
             ui->le_LeftFender_m, ui->le_RightFender_m, ui->le_TotalWeight_m, ui->le_AxisDis1_m,
             ui->le_AxisDis2_m, ui->le_AxisDis3_m, ui->le_AxisDis4_m })
        field->clear();
    ui->tb_save->setEnabled(false);
    forgetPassage();
}

void ResultPresenter::takePassage(const QByteArray &imageName, const QString &recordPrefix)
{
    m_imageName = imageName;
    // Saved with the result even when the engine's prefix is cleared before
    // saving (the offline test clears it right after measuring).
    m_resultPrefix = recordPrefix;
    m_resultShown = true;
    claimCameraPictures();
}

// The pictures taken when this passage's vehicle left the lane are renamed
// after the passage: a picture taken later (the next vehicle, an empty lane)
// is written under the temporary name and never takes their place.
void ResultPresenter::claimCameraPictures()
{
    for (int i = 0; i < 2; ++i) {
        QString &claimed = m_cameraPictures[size_t(i)];
        // A picture of the result shown before (the same image name) goes.
        if (!claimed.isEmpty() && QFile::exists(claimed))
            QFile::remove(claimed);
        claimed.clear();
        m_awaitedPictures[size_t(i)] = 0;
        const QDir folder(StationPaths::imageTempDir());
        if (QFile::exists(folder.filePath(QStringLiteral("%1.jpg").arg(i + 1)))) {
            claimCameraPicture(i);
            continue;
        }
        // Still on its way: it is this passage's when it comes.
        if (m_pictureInFlight)
            m_awaitedPictures[size_t(i)] = m_pictureInFlight(i + 1);
    }
}

void ResultPresenter::claimCameraPicture(int i)
{
    const QDir folder(StationPaths::imageTempDir());
    const QString base
        = m_imageName.isEmpty() ? QStringLiteral("passage") : QString::fromLocal8Bit(m_imageName);
    QString &claimed = m_cameraPictures[size_t(i)];
    const QString taken = folder.filePath(QStringLiteral("%1.jpg").arg(i + 1));
    if (!QFile::exists(taken))
        return;
    const QString own = folder.filePath(QStringLiteral("%1_cam%2.jpg").arg(base).arg(i + 1));
    if (QFile::exists(own))
        QFile::remove(own);
    if (QFile::rename(taken, own))
        claimed = own;
    else
        qCWarning(lcStation) << "cannot keep the camera picture" << taken << "as" << own;
}

// A picture that came after the passage's result: it is the passage's when it
// is the one asked for as its vehicle left.
void ResultPresenter::pictureTaken(int camera, int ticket, bool taken)
{
    if (camera < 1 || camera > 2)
        return;
    int &awaited = m_awaitedPictures[size_t(camera - 1)];
    if (!m_resultShown || awaited == 0 || awaited != ticket)
        return;
    awaited = 0;
    if (taken)
        claimCameraPicture(camera - 1);
}

void ResultPresenter::forgetPassage()
{
    const QByteArray previousImage = m_imageName;
    m_imageName.clear();
    m_resultPrefix.clear();
    m_resultShown = false;
    m_awaitedPictures = {};
    for (QString &picture : m_cameraPictures) {
        if (!picture.isEmpty() && QFile::exists(picture))
            QFile::remove(picture);
        picture.clear();
    }
    removeTemporaryPictures(previousImage);
}

void ResultPresenter::removeUnclaimedCameraPictures()
{
    const QDir folder(StationPaths::imageTempDir());
    for (const QString &name : { QStringLiteral("1.jpg"), QStringLiteral("2.jpg") }) {
        if (folder.exists(name))
            QFile::remove(folder.filePath(name));
    }
}

void ResultPresenter::removeTemporaryPictures(const QByteArray &previousImage)
{
    QStringList names { QStringLiteral("1.jpg"), QStringLiteral("2.jpg") };
    if (!previousImage.isEmpty()) {
        names << QString::fromLocal8Bit(previousImage) + QStringLiteral("_1.jpg")
              << QString::fromLocal8Bit(previousImage) + QStringLiteral("_2.jpg");
    }
    const QDir folder(StationPaths::imageTempDir());
    for (const QString &name : names) {
        if (folder.exists(name))
            QFile::remove(folder.filePath(name));
    }
}

// The measured result: the length chosen by the measuring settings, the
// overall size, the trucks' fender and cargo-box values, the judgement and the
// sign's texts.
void ResultPresenter::showResult(int length, int width, int height, int leftfender, int rightfender,
    int cargoboxwidth, int cargoboxlength)
{
    const int shown = ResultDisplay::lengthToShow(ResultDisplay::measureTypeSetting(),
        ResultDisplay::measureMethodSetting(), m_bodyType, m_engine.CurtainSpan(),
        m_engine.TravelRemainder(), length);
    ui->le_length_m->setText(QString::number(shown));
    ui->le_width_m->setText(QString::number(width));
    ui->le_height_m->setText(QString::number(height));
    const QString dimensionText = ResultDisplay::dimensionText(
        ui->le_length_m->text(), ui->le_width_m->text(), ui->le_height_m->text());

    if (ResultDisplay::showsFenderAndCargo(m_bodyType)) {
        ui->le_LeftFender_m->setText(ResultDisplay::measuredText(leftfender));
        ui->le_RightFender_m->setText(ResultDisplay::measuredText(rightfender));
        ui->le_CargoboxWidth_m->setText(ResultDisplay::measuredText(cargoboxwidth));
        ui->le_CargoboxLength_m->setText(ResultDisplay::measuredText(cargoboxlength));
    } else {
        ui->le_LeftFender->clear();
        ui->le_RightFender->clear();
    }
    announceResult(dimensionText);
}

// The judgement header (with its pass/fail word only when the station shows
// results and the reference size is known) and the dimension text on the sign.
void ResultPresenter::announceResult(const QString &dimensionText)
{
    const int notShowResult = ResultDisplay::notShowResultSetting();
    LimitJudgement::JudgeResult result;
    judgeResult(result);
    const ResultDisplay::Header header = ResultDisplay::judgementHeader(notShowResult,
        ui->le_length->text(), ui->le_width->text(), ui->le_height->text(), result.overall);
    if (header.toInfoLabel)
        emit info(header.text);
    emit resultAnnounced(header.text, dimensionText);
}

LimitJudgement::JudgeInput ResultPresenter::judgeInput() const
{
    LimitJudgement::JudgeInput in;
    in.checkType = ui->cb_CheckType->currentIndex();
    in.category = ui->cb_VehicleType->currentText();
    in.length = { ui->le_length->text(), ui->le_length_m->text() };
    in.width = { ui->le_width->text(), ui->le_width_m->text() };
    in.height = { ui->le_height->text(), ui->le_height_m->text() };
    in.measureWeight = UserSettings::optionFlag("V1.0/MeasureWeight");
    in.weight = { ui->le_TotalWeight->text(), ui->le_TotalWeight_m->text() };
    in.measureFender = UserSettings::optionFlag("V1.0/MeasureFender");
    in.leftFender = { ui->le_LeftFender->text(), ui->le_LeftFender_m->text() };
    in.rightFender = { ui->le_RightFender->text(), ui->le_RightFender_m->text() };
    in.measureCargobox = UserSettings::optionFlag("V1.0/MeasureCargobox");
    in.cargoLength = { ui->le_CargoboxLength->text(), ui->le_CargoboxLength_m->text() };
    in.cargoWidth = { ui->le_CargoboxWidth->text(), ui->le_CargoboxWidth_m->text() };
    in.cargoHeight = { ui->le_CargoboxHeight->text(), ui->le_CargoboxHeight_m->text() };
    return in;
}

void ResultPresenter::judgeResult(LimitJudgement::JudgeResult &result) const
{
    LimitJudgement::judgeResult(judgeInput(), result);
}

ResultSaver::Job ResultPresenter::jobFromFields() const
{
    ResultSaver::Job job;
    job.serialNumber = ui->le_Serialnumber->text();
    job.plate = ui->le_plateNo->text();
    job.plateType = ui->cb_PlateNoType->currentText().trimmed();
    job.category = ui->cb_VehicleType->currentText();
    job.vin = ui->le_VIN->text();
    job.owner = ui->le_VehicleOwner->text();
    job.checkNo = ui->le_CheckNo->text();
    job.checkType = ui->cb_CheckType->currentIndex();
    job.operatorName = ui->le_surveyor->text();
    job.length = ui->le_length->text();
    job.width = ui->le_width->text();
    job.height = ui->le_height->text();
    job.lengthM = ui->le_length_m->text();
    job.widthM = ui->le_width_m->text();
    job.heightM = ui->le_height_m->text();
    job.leftFender = ui->le_LeftFender->text();
    job.rightFender = ui->le_RightFender->text();
    job.leftFenderM = ui->le_LeftFender_m->text();
    job.rightFenderM = ui->le_RightFender_m->text();
    job.cargoLength = ui->le_CargoboxLength->text();
    job.cargoWidth = ui->le_CargoboxWidth->text();
    job.cargoLengthM = ui->le_CargoboxLength_m->text();
    job.cargoWidthM = ui->le_CargoboxWidth_m->text();
    job.measureWeight = UserSettings::optionFlag("V1.0/MeasureWeight");
    job.weight = ui->le_TotalWeight->text();
    job.weightM = ui->le_TotalWeight_m->text();
    job.axleDistance = UserSettings::optionFlag("V1.0/CheckAxisDisatnce");
    const QLineEdit *reference[]
        = { ui->le_AxisDis1, ui->le_AxisDis2, ui->le_AxisDis3, ui->le_AxisDis4 };
    const QLineEdit *measured[]
        = { ui->le_AxisDis1_m, ui->le_AxisDis2_m, ui->le_AxisDis3_m, ui->le_AxisDis4_m };
    for (int i = 0; i < 4; ++i) {
        job.axis[i] = reference[i]->text();
        job.axisM[i] = measured[i]->text();
    }
    return job;
}

// Stores the shown result. Replacing the row of a repeated serial number and
// storing the new one is one transaction; a failed save keeps the old row and
// says so in the status label.
void ResultPresenter::savedata()
{
    // A record loaded from the database is shown as stored; it is not saved again.
    if (isLoadedRecord()) {
        qCInfo(lcStation) << "a loaded record is not saved again";
        emit info(QStringLiteral("查询的测量记录不能再次保存"));
        return;
    }
    ResultSaver::Context context;
    context.recordPrefix = m_resultPrefix;
    context.imageName = QString::fromLocal8Bit(m_imageName);
    context.imageTempDir = StationPaths::imageTempDir();
    context.dataImagesDir = StationPaths::dataImagesDir();
    context.remoteControl = m_prompts.isRemoteControl();
    context.now = QDateTime::currentDateTime();
    context.ask = [this](const QString &title, const QString &text) {
        return m_prompts.askYesNo(title, text);
    };
    context.warn
        = [this](const QString &title, const QString &text) { m_prompts.warnLocal(title, text); };
    context.beforePictures = [this] {
        if (PlatformModeBoxes::platformMode())
            emit uploadRequested();
    };
    context.cameraPictures = m_cameraPictures;
    // Saved again, the result keeps the pictures of its first save.
    if (m_storedRecord == StoredRecord::Saved)
        context.keptPictures = m_storedPictures;

    // Every missing field is framed in red; the focus goes to the first.
    const ResultSaver::Job job = jobFromFields();
    m_missingMarks->mark(ResultSaver::missingFields(job));
    const ResultSaver::Outcome outcome
        = ResultSaver::savedata(job, context, QSqlDatabase::database());
    if (outcome.statusCode == ResultSaver::IncompleteJobStatus)
        m_missingMarks->focusFirst();
    if (outcome.statusCode)
        emit statusCodeChanged(outcome.statusCode);
    if (!outcome.infoText.isEmpty())
        emit info(outcome.infoText);
    if (outcome.stopped)
        return;
    // A failed save leaves the last stored state (and its pictures) as it was.
    if (outcome.storedRecord) {
        m_storedPictures = outcome.picturePaths;
        m_storedTime = outcome.storedTime;
        m_storedSerial = job.serialNumber;
        m_storedRecord = StoredRecord::Saved;
    }

    if (QVariant(StationSettings::value(QStringLiteral("Calibration/Orvel"), "0")).toBool())
        emit resultDatagramRequested();
    if (StationSettings::value(QStringLiteral("ResultDB/IP"), QString()).toString().size() >= 7
        && !StationSettings::value(QStringLiteral("ResultDB/DBName"), QString())
                .toString()
                .isEmpty())
        emit resultDatabaseUpdateRequested(context.now);
}

void ResultPresenter::showCargoboxRows(bool show, bool enable)
{
    for (QWidget *w : { static_cast<QWidget *>(ui->label_le_CargoboxLength),
             static_cast<QWidget *>(ui->label_le_CargoboxWidth),
             static_cast<QWidget *>(ui->label_le_CargoboxHeight),
             static_cast<QWidget *>(ui->le_CargoboxLength),
             static_cast<QWidget *>(ui->le_CargoboxWidth),
             static_cast<QWidget *>(ui->le_CargoboxHeight),
             static_cast<QWidget *>(ui->le_CargoboxLength_m),
             static_cast<QWidget *>(ui->le_CargoboxWidth_m),
             static_cast<QWidget *>(ui->le_CargoboxHeight_m) })
        w->setVisible(show);
    // Shown rows keep their state in platform network mode (the job fills them).
    if (show && !enable)
        return;
    for (QLineEdit *field : { ui->le_CargoboxLength, ui->le_CargoboxWidth, ui->le_CargoboxHeight,
             ui->le_CargoboxLength_m, ui->le_CargoboxWidth_m, ui->le_CargoboxHeight_m })
        field->setEnabled(enable);
}

void ResultPresenter::showFenderRows(bool show, bool enable)
{
    for (QWidget *w : { static_cast<QWidget *>(ui->label_le_LeftFender),
             static_cast<QWidget *>(ui->label_le_RightFender),
             static_cast<QWidget *>(ui->le_LeftFender), static_cast<QWidget *>(ui->le_RightFender),
             static_cast<QWidget *>(ui->le_LeftFender_m),
             static_cast<QWidget *>(ui->le_RightFender_m) })
        w->setVisible(show);
    if (show && !enable)
        return;
    ui->le_LeftFender->setEnabled(enable);
    ui->le_RightFender->setEnabled(enable);
}

// Applies the chosen category: result rows, body type, light curtain and the
// axle-start selector.
void ResultPresenter::VehicleTypeChange(const QString &select)
{
    m_engine.SetLightCurtainEnabled(false);
    const VehicleTypeRules::Effect effect = VehicleTypeRules::VehicleTypeChange(
        select, VehicleTypeRules::optionsFromSettings(isStoredRecord()));
    showCargoboxRows(effect.showCargoRows, effect.enableCargoFields);
    showFenderRows(effect.showFenderRows, effect.enableFenderFields);
    m_bodyType = effect.bodyType;
    m_engine.SetBodyType(m_bodyType);
    if (effect.lightCurtain)
        m_engine.SetLightCurtainEnabled(true);
    if (effect.showStartAxis) {
        ui->cb_StartAxis->show();
        ui->label_StartEndAxis->show();
    }
    if (effect.disableStoredReferenceFields) {
        for (QLineEdit *field :
            { ui->le_RightFender, ui->le_LeftFender, ui->le_CargoboxLength, ui->le_CargoboxWidth })
            field->setEnabled(false);
    }
    if (effect.clearReferenceFields) {
        for (QLineEdit *field :
            { ui->le_LeftFender, ui->le_RightFender, ui->le_CargoboxLength, ui->le_CargoboxWidth })
            field->clear();
    }
}
