/*
 * Connects the window's fields to the platform services. The constructor builds the web service
 * and hands it to the job query and the result upload, whose messages are re-emitted as this
 * object's own. QueryVehicleInfo gathers a request from the fields and stored settings, runs it
 * and writes the returned job back through applyVehicleJob. The result channels read the fields
 * through resultFields. BusyScope counts running calls in m_busyCalls, which isBusy reports, and
 * swaps the status label's text around each call.
 */
#include "station/PlatformLink.h"

#include "foundation/UserSettings.h"
#include "platform/CommandFile.h"
#include "platform/PlatformModes.h"
#include "platform/PlatformWebService.h"
#include "platform/ResultUpload.h"
#include "platform/VehicleInfoQuery.h"
#include "ui_NoFramMain.h"

namespace {

QString stationIp()
{
    // The station address sent with queries and uploads is read from the stored settings anew on
    // each call.
    return UserSettings::optionText("V1.0/LocalIP");
}

void setIfGiven(QLineEdit *field, const std::optional<QString> &value)
{
    // An absent value leaves the field's current text alone, so a partial job fills only what it
    // carries.
    if (value)
        field->setText(*value);
}

} // namespace

// While a call runs the status label says so; afterwards it shows again what
// it showed, unless the workflow wrote something new meanwhile.
class PlatformLink::BusyScope
{
public:
    // The label's text is captured before the busy text replaces it, so the destructor can put it
    // back.
    explicit BusyScope(PlatformLink &link)
        : link(link)
        , previous(link.ui->lb_InfoLabel->text())
    {
        ++link.m_busyCalls;
        link.ui->lb_InfoLabel->setText(busyText());
        // repaint draws the busy text immediately instead of waiting for the event loop, so it is
        // visible while the call runs.
        link.ui->lb_InfoLabel->repaint();
    }
    ~BusyScope()
    {
        --link.m_busyCalls;
        // The text is restored only if the label still shows the busy text; anything the workflow
        // wrote meanwhile is kept. Nested scopes unwind correctly: outer captures A, inner
        // captures the busy text, inner restores busy, outer restores A.
        if (link.ui->lb_InfoLabel->text() == busyText())
            link.ui->lb_InfoLabel->setText(previous);
        // callEnded is emitted after the counter has dropped, so a listener calling isBusy no
        // longer counts this call.
        emit link.callEnded();
    }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    PlatformLink &link;
    QString previous;
};

QString PlatformLink::busyText()
{
    return QStringLiteral("正在查询平台…");
}

PlatformLink::PlatformLink(Ui::NoFramMain *ui, const QString &operatorName, QObject *parent)
    : QObject(parent)
    , ui(ui)
    , m_operatorName(operatorName)
    , m_webService(new PlatformWebService(PlatformWebService::Settings::load(), this))
    , m_query(new VehicleInfoQuery(m_webService, this))
    , m_upload(new ResultUpload(m_webService, this))
{
    // The query forwards the web service's messages itself.
    connect(m_query, &VehicleInfoQuery::message, this, &PlatformLink::message);
    connect(m_upload, &ResultUpload::message, this, &PlatformLink::message);
}

PlatformLink::~PlatformLink() = default;

bool PlatformLink::QueryVehicleInfo()
{
    VehicleInfoQuery::Request request;
    request.serialNumber = ui->le_Serialnumber->text();
    request.operatorName = m_operatorName;
    request.stationIp = stationIp();
    request.currentPlate = ui->le_plateNo->text();
    request.commandFolder = CommandFile::commandFolder();
    request.modes = PlatformModes::load();
    // The scope begins after the request is built and lasts until return, so the busy text covers
    // both the query and the filling of the fields.
    const BusyScope busy(*this);
    const VehicleInfoQuery::Result result = m_query->QueryVehicleInfo(request);
    // The retrieved flag changes only when the result carries a value; otherwise the earlier state
    // stays.
    if (result.vehicleInfoRetrieved)
        m_vehicleInfoRetrieved = *result.vehicleInfoRetrieved;
    // Fields are filled only on an Ok outcome. The return value is the separate accepted flag, not
    // the outcome.
    if (result.outcome == VehicleInfoQuery::Outcome::Ok)
        applyVehicleJob(*ui, result.job);
    return result.accepted;
}

bool PlatformLink::consumeCommandFile()
{
    // On a missing command file a warning message goes out and the caller gets false.
    if (CommandFile::consume(CommandFile::commandFolder()))
        return true;
    PlatformMessage m;
    m.title = QStringLiteral("警告");
    m.text = QStringLiteral("开始测量前，无法找的到指令信息！");
    emit message(m);
    return false;
}

void PlatformLink::writeCommandFileResult()
{
    // Runs without a BusyScope, so it neither changes the label nor emits callEnded.
    m_upload->writeResultFile(resultFields(), CommandFile::commandFolder());
}

void PlatformLink::uploadToPlatform(bool remoteControl)
{
    const BusyScope busy(*this);
    m_upload->uploadResult(resultFields(), m_operatorName, stationIp(), remoteControl);
}

void PlatformLink::updateResultDatabase(const QDateTime &saveTime)
{
    const BusyScope busy(*this);
    m_upload->updateResultDatabase(resultFields(), saveTime);
}

ResultFields PlatformLink::resultFields() const
{
    ResultFields f;
    f.serialNumber = ui->le_Serialnumber->text();
    f.vin = ui->le_VIN->text();
    f.length = ui->le_length_m->text();
    f.width = ui->le_width_m->text();
    f.height = ui->le_height_m->text();
    f.referenceLength = ui->le_length->text();
    f.referenceWidth = ui->le_width->text();
    f.referenceHeight = ui->le_height->text();
    // Only the measured axle distances, the fields ending in _m, go into the result.
    const QLineEdit *measured[]
        = { ui->le_AxisDis1_m, ui->le_AxisDis2_m, ui->le_AxisDis3_m, ui->le_AxisDis4_m };
    for (int i = 0; i < 4; ++i)
        f.axleDistances[i] = measured[i]->text();
    f.referenceWeight = ui->le_TotalWeight->text();
    f.weight = ui->le_TotalWeight_m->text();
    // Index 1 of the check type box counts as a new vehicle; every other index does not.
    f.newVehicle = ui->cb_CheckType->currentIndex() == 1;
    return f;
}

void PlatformLink::applyVehicleJob(Ui::NoFramMain &ui, const VehicleJob &job)
{
    setIfGiven(ui.le_Serialnumber, job.serialNumber);
    if (job.checkType)
        ui.cb_CheckType->setCurrentIndex(*job.checkType);
    setIfGiven(ui.le_plateNo, job.plate);
    if (job.plateType)
        ui.cb_PlateNoType->setEditText(*job.plateType);
    setIfGiven(ui.le_VIN, job.vin);
    if (job.category) {
        // A list entry is matched against the texts of all the box's items through
        // categoryListIndex; any other kind is set as the box's edit text.
        if (job.categoryKind == VehicleJob::CategoryKind::ListEntry) {
            QStringList entries;
            for (int i = 0; i < ui.cb_VehicleType->count(); ++i)
                entries << ui.cb_VehicleType->itemText(i);
            ui.cb_VehicleType->setCurrentIndex(
                VehicleJob::categoryListIndex(entries, *job.category));
        } else {
            ui.cb_VehicleType->setEditText(*job.category);
        }
    }
    setIfGiven(ui.le_VehicleOwner, job.owner);
    setIfGiven(ui.le_CheckNo, job.checkCount);
    setIfGiven(ui.le_length, job.length);
    setIfGiven(ui.le_width, job.width);
    setIfGiven(ui.le_height, job.height);
    setIfGiven(ui.le_TotalWeight, job.weight);
    setIfGiven(ui.le_CargoboxLength, job.cargoLength);
    setIfGiven(ui.le_CargoboxWidth, job.cargoWidth);
    setIfGiven(ui.le_CargoboxHeight, job.cargoHeight);
    // Both fender fields receive the same side board value.
    setIfGiven(ui.le_LeftFender, job.sideBoard);
    setIfGiven(ui.le_RightFender, job.sideBoard);
    QLineEdit *axles[] = { ui.le_AxisDis1, ui.le_AxisDis2, ui.le_AxisDis3, ui.le_AxisDis4 };
    for (int i = 0; i < 4; ++i)
        setIfGiven(axles[i], job.axleDistances[i]);
}
