/*
 * Connects the query and print-preview pages to the main window's controls, which are looked up by
 * object name at each use, so a control missing from the form is skipped without error. Query
 * fills the model from the filter fields. QuerySelect, goback and gonext go through load, which
 * fetches a record from MeasureRecordLoader, asks the window before replacing an unsaved result,
 * marks the window as showing a stored record, locks the job fields and copies the record into
 * them. buildReport takes its values from currentFields, which prefers the database copy of a
 * stored record, and keeps the HTML in the view's reportHtml property; printHtml and Preview build
 * first and then use that HTML.
 */
#include "station/ReportPages.h"

#include "foundation/LoggingCategories.h"
#include "foundation/UserSettings.h"
#include "records/MeasureRecordLoader.h"
#include "records/MeasureReport.h"
#include "records/PlainMessageBox.h"
#include "records/ReportPrinter.h"
#include "records/ReportQuery.h"
#include "records/ReportQueryModel.h"
#include "records/ReportTemplate.h"
#include "station/NoFramMain.h"
#include "station/PrintPreviewPanel.h"
#include "station/ReportQueryPanel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QSqlRecord>
#include <QTableView>
#include <QTextBrowser>
#include <QTextDocument>

ReportPages::ReportPages(NoFramMain *window)
    : QObject(window)
    , m_window(window)
    , m_model(new ReportQueryModel(this))
{
    // The view is looked up once. Without a webView4Print, buildReport still reports success or
    // failure but shows nothing, and printHtml stops after building.
    m_view = child<QTextBrowser>("webView4Print");
    // A button is connected only when a QAbstractButton of that name exists, so a form without it
    // gets no connection.
    auto connectClick = [this](const char *name, auto slot) {
        if (auto *button = child<QAbstractButton>(name))
            connect(button, &QAbstractButton::clicked, this, slot);
    };
    connectClick("pb_Query", &ReportPages::Query);
    connectClick("pb_Reset", &ReportPages::QueryReset);
    connectClick("pb_Select", &ReportPages::QuerySelect);
    connectClick("tb_back", &ReportPages::goback);
    connectClick("tb_gonext", &ReportPages::gonext);
    // tb_print reaches printHtml through the window's printRequested.
    connectClick("pb_PreviewPrint", &ReportPages::printHtml);
    // printHtml is reached both from pb_PreviewPrint and from the window's printRequested signal.
    connect(window, &NoFramMain::printRequested, this, &ReportPages::printHtml);
    if (auto *preview = window->findChild<PrintPreviewPanel *>())
        connect(preview, &PrintPreviewPanel::previewRequested, this, &ReportPages::buildReport);
    // A double click makes a row current, and QuerySelect then loads that current row just as
    // pb_Select does.
    if (auto *table = child<QTableView>("tableView")) {
        table->setModel(m_model);
        connect(table, &QTableView::doubleClicked, this, &ReportPages::QuerySelect);
    }
}

ReportPages *ReportPages::attach(NoFramMain *window)
{
    return new ReportPages(window);
}

template <typename T> T *ReportPages::child(const char *name) const
{
    return m_window->findChild<T *>(QString::fromLatin1(name));
}

QString ReportPages::text(const char *name) const
{
    // A QLineEdit wins over a QComboBox of the same name; a name that matches neither gives an
    // empty text.
    if (auto *edit = child<QLineEdit>(name))
        return edit->text();
    if (auto *box = child<QComboBox>(name))
        return box->currentText();
    return {};
}

void ReportPages::setText(const char *name, const QString &value)
{
    // A combo box gets its text through setEditText, not through its current index.
    if (auto *edit = child<QLineEdit>(name))
        edit->setText(value);
    else if (auto *box = child<QComboBox>(name))
        box->setEditText(value);
}

void ReportPages::warn(const QString &title, const QString &text)
{
    // In remote-control mode no box is shown; the error code that buildReport recorded still
    // reaches the window.
    if (m_window->isRemoteControl())
        return;
    PlainMessageBox::warning(m_window, title, text);
}

void ReportPages::Query()
{
    ReportQuery::Filter filter;
    filter.plate = text("platenumberquery");
    filter.vin = text("vinquery");
    if (auto *start = child<QDateEdit>("datestart"))
        filter.from = start->date();
    if (auto *end = child<QDateEdit>("dateend"))
        filter.to = end->date();
    ReportQuery::Query(*m_model, filter);
    // The table layout is applied again after every query, once the model holds the new rows.
    if (auto *table = child<QTableView>("tableView"))
        ReportQuery::applyLayout(*table);
}

void ReportPages::QueryReset()
{
    // Only the plate field is cleared; the VIN query field keeps its text while both dates go to
    // today.
    setText("platenumberquery", {});
    for (const char *name : { "datestart", "dateend" }) {
        if (auto *date = child<QDateEdit>(name))
            date->setDate(QDate::currentDate());
    }
}

void ReportPages::QuerySelect()
{
    m_window->widgetReportQueryInOut();
    QString key;
    if (auto *table = child<QTableView>("tableView")) {
        const QModelIndex current = table->currentIndex();
        // With no current row the key stays empty, and the loader is still asked for the Selected
        // step with that empty key.
        if (current.isValid())
            key = m_model->record(current.row()).value(0).toString();
    }
    load(int(MeasureRecordLoader::Step::Selected), key);
}

void ReportPages::goback()
{
    // goback and gonext step from the serial number the window shows now, so each click moves one
    // record further from the last one loaded.
    load(int(MeasureRecordLoader::Step::Previous), text("le_Serialnumber"));
}

void ReportPages::gonext()
{
    load(int(MeasureRecordLoader::Step::Next), text("le_Serialnumber"));
}

// Without a row the window keeps what it shows, an unsaved result included.
void ReportPages::load(int step, const QString &key)
{
    const auto stored
        = MeasureRecordLoader::load(QSqlDatabase::database(), MeasureRecordLoader::Step(step), key);
    if (!stored)
        return;
    // An unsaved result is not replaced without the operator's word.
    if (!m_window->confirmDiscardResult())
        return;
    // Set before the category is filled in, whose rules read it.
    m_window->showLoadedRecord(stored->serialNumber, stored->timeText, stored->images);
    // After a load the job fields are disabled; with V1.0/ConnectNetmode set, the platform fields
    // are disabled as well.
    setJobFieldsEnabled(false);
    fill(*stored);
    // The preview shows the report of the record the window now shows.
    if (m_window->isPanelOpen(NoFramMain::PrintPreview))
        buildReport();
}

void ReportPages::fill(const StoredMeasurement &m)
{
    setText("le_Serialnumber", m.serialNumber);
    setText("le_plateNo", m.plate);
    setText("cb_VehicleType", m.category);
    setText("le_length_m", m.lengthM);
    setText("le_width_m", m.widthM);
    setText("le_height_m", m.heightM);
    setText("le_VIN", m.vin);
    setText("le_VehicleOwner", m.owner);
    m_recordFile = m.recordFile;
    setText("le_length", m.length);
    setText("le_width", m.width);
    setText("le_height", m.height);
    setText("le_LeftFender", m.leftFender);
    setText("le_RightFender", m.rightFender);
    setText("le_LeftFender_m", m.leftFenderM);
    setText("le_RightFender_m", m.rightFenderM);
    setText("le_CargoboxLength", m.cargoLength);
    setText("le_CargoboxWidth", m.cargoWidth);
    setText("le_CargoboxLength_m", m.cargoLengthM);
    setText("le_CargoboxWidth_m", m.cargoWidthM);
    // The check type is applied as a combo index, while the category and plate type are applied as
    // text.
    if (auto *checkType = child<QComboBox>("cb_CheckType"))
        checkType->setCurrentIndex(m.checkType);
    setText("cb_PlateNoType", m.plateType);
    setText("le_TotalWeight", m.weight);
    setText("le_TotalWeight_m", m.weightM);
    static const char *const reference[]
        = { "le_AxisDis1", "le_AxisDis2", "le_AxisDis3", "le_AxisDis4" };
    static const char *const measured[]
        = { "le_AxisDis1_m", "le_AxisDis2_m", "le_AxisDis3_m", "le_AxisDis4_m" };
    // For N = i + 1, axis[i] goes to le_AxisDisN and axisM[i] goes to le_AxisDisN_m, so index 0 is
    // the distance between axles 1 and 2.
    for (int i = 0; i < 4; ++i) {
        setText(reference[i], m.axis[i]);
        setText(measured[i], m.axisM[i]);
    }
    setText("le_CheckNo", m.checkNo);
    // The label name and the area name are the same here, so the size lookup finds a widget of
    // that name and the picture is scaled to it.
    showPicture("widget_FrontImage", "widget_FrontImage", m.images[0]);
    showPicture("widget_RearImage", "widget_RearImage", m.images[1]);
    auto *threeD = child<QCheckBox>("cb_3d2d");
    // A stored record is replayed only when cb_3d2d exists and is checked and the record has a
    // record file.
    if (threeD && threeD->isChecked() && !m.recordFile.isEmpty())
        m_window->replayRecord(m.recordFile);
}

void ReportPages::showPicture(const char *label, const char *area, const QString &path)
{
    auto *picture = child<QLabel>(label);
    auto *frame = child<QWidget>(area);
    // Without the label nothing is shown; without the frame the picture is scaled to the label's
    // own size.
    if (!picture)
        return;
    picture->setVisible(true);
    // The picture covers the live view beneath it, its text included.
    picture->setAutoFillBackground(true);
    picture->setAlignment(Qt::AlignCenter);
    QPixmap pixmap;
    // An empty path or a failed load clears any earlier pixmap and shows a fixed text instead.
    if (!path.isEmpty() && pixmap.load(MeasureReport::localImagePath(path))) {
        // scaled with no aspect argument stretches the picture to the target size exactly.
        picture->setPixmap(pixmap.scaled(frame ? frame->size() : picture->size()));
    } else {
        picture->clear();
        picture->setText(QStringLiteral("图片丢失"));
    }
}

void ReportPages::setJobFieldsEnabled(bool enabled)
{
    static const char *const jobFields[] = { "le_plateNo", "cb_PlateNoType", "le_VIN",
        "cb_VehicleType", "cb_CheckType", "le_VehicleOwner", "le_CheckNo", "le_length", "le_width",
        "le_height", "le_CargoboxLength", "le_CargoboxWidth", "le_LeftFender", "le_RightFender",
        "le_TotalWeight", "le_AxisDis1", "le_AxisDis2", "le_AxisDis3", "le_AxisDis4" };
    for (const char *name : jobFields) {
        if (auto *widget = child<QWidget>(name))
            widget->setEnabled(enabled);
    }
    // The second pass runs only with V1.0/ConnectNetmode on. It disables the platform fields
    // whatever enabled says, so enabling the job fields with that option on still leaves these
    // fields locked. le_CargoboxHeight appears only in this list.
    if (!UserSettings::optionFlag("V1.0/ConnectNetmode"))
        return;
    static const char *const platformFields[] = { "le_VehicleOwner", "le_length", "le_width",
        "le_height", "le_CargoboxLength", "le_CargoboxWidth", "le_CargoboxHeight", "le_LeftFender",
        "le_RightFender", "le_AxisDis1", "le_AxisDis2", "le_AxisDis3", "le_AxisDis4" };
    for (const char *name : platformFields) {
        if (auto *widget = child<QWidget>(name))
            widget->setEnabled(false);
    }
}

ReportFields ReportPages::currentFields() const
{
    // A stored record prints as it is stored, whatever the fields show now.
    if (isStoredRecord()) {
        // When the read-back fails, error holds the loader's reason and the code falls through to
        // the window's fields, where storedRecord is still set true.
        QString error;
        const auto stored = MeasureRecordLoader::load(QSqlDatabase::database(),
            MeasureRecordLoader::Step::Selected, m_window->storedSerial(), &error);
        if (stored) {
            ReportFields f = MeasureReport::fieldsOf(*stored);
            // The time and pictures come from the window's stored-record state, not from the
            // database row.
            f.storedTime = storedTime();
            f.storedImages = storedImages();
            f.dept = MeasureReport::dept(QSqlDatabase::database());
            return f;
        }
        qCWarning(lcDatabase) << "the stored record" << m_window->storedSerial()
                              << "cannot be read back; the report shows the window's fields"
                              << error;
    }
    ReportFields f;
    f.serialNumber = text("le_Serialnumber");
    f.plate = text("le_plateNo");
    f.category = text("cb_VehicleType");
    f.vin = text("le_VIN");
    f.owner = text("le_VehicleOwner");
    f.checkNo = text("le_CheckNo");
    if (auto *checkType = child<QComboBox>("cb_CheckType"))
        f.checkType = checkType->currentIndex();
    f.length = text("le_length");
    f.width = text("le_width");
    f.height = text("le_height");
    f.lengthM = text("le_length_m");
    f.widthM = text("le_width_m");
    f.heightM = text("le_height_m");
    f.leftFender = text("le_LeftFender");
    f.rightFender = text("le_RightFender");
    f.leftFenderM = text("le_LeftFender_m");
    f.rightFenderM = text("le_RightFender_m");
    // Cargo-box values enter this path only as measured texts, and the axle distances only as the
    // measured ones.
    f.cargoLengthM = text("le_CargoboxLength_m");
    f.cargoWidthM = text("le_CargoboxWidth_m");
    f.cargoHeightM = text("le_CargoboxHeight_m");
    f.weight = text("le_TotalWeight");
    f.weightM = text("le_TotalWeight_m");
    f.axisM = { text("le_AxisDis1_m"), text("le_AxisDis2_m"), text("le_AxisDis3_m"),
        text("le_AxisDis4_m") };
    f.storedRecord = isStoredRecord();
    f.storedTime = storedTime();
    f.storedImages = storedImages();
    f.imageName = QString::fromLocal8Bit(m_window->imageName());
    // The live camera pictures are added only when the window does not show a stored record.
    if (!f.storedRecord)
        f.liveCameraPictures = m_window->resultCameraPictures();
    // The measure flags are read from the user settings at each build.
    f.measureAxis = UserSettings::optionFlag("V1.0/CheckAxisDisatnce");
    f.measureFender = UserSettings::optionFlag("V1.0/MeasureFender");
    f.measureCargobox = UserSettings::optionFlag("V1.0/MeasureCargobox");
    f.measureWeight = UserSettings::optionFlag("V1.0/MeasureWeight");
    f.dept = MeasureReport::dept(QSqlDatabase::database());
    // Trust data is added only on this path; the stored-record path returns before reaching it.
    MeasureReport::addTrust(f, QSqlDatabase::database());
    return f;
}

bool ReportPages::buildReport()
{
    const MeasureReport::Outcome report = MeasureReport::buildReport(currentFields(),
        QString::fromLatin1(ReportTemplate::DefaultPath), QDateTime::currentDateTime());
    // On failure the code goes to both lastErrorCode and the window's status code, and the view
    // keeps its previous report.
    if (!report.built) {
        m_errorCode = report.errorCode;
        m_window->setStatusCode(report.errorCode);
        warn(report.title, report.text);
        return false;
    }
    // A successful build resets lastErrorCode to 0.
    m_errorCode = 0;
    if (m_view) {
        m_view->setHtml(report.html);
        // printHtml reads the built HTML back from this property rather than from the browser's
        // document.
        m_view->setProperty("reportHtml", report.html);
    }
    return true;
}

void ReportPages::printHtml()
{
    // Printing always rebuilds first, so it prints the current state; a failed build or a missing
    // view prints nothing.
    if (!buildReport() || !m_view)
        return;
    const QString html = m_view->property("reportHtml").toString();
    // Without a configured printer, the report is written as a PDF named after the shown serial
    // number in the report folder. The info label shows the path only when writing succeeds.
    if (!ReportPrinter::printerConfigured()) {
        const QString pdf
            = ReportPrinter::pdfPath(ReportPrinter::reportFolder(), text("le_Serialnumber"));
        if (ReportPrinter::printToPdf(html, pdf)) {
            if (auto *info = child<QLabel>("lb_InfoLabel"))
                info->setText(QStringLiteral("报表已保存：%1").arg(pdf));
        }
        return;
    }
    QPrinter printer(QPrinter::ScreenResolution);
    QPrintDialog dialog(&printer, m_window);
    dialog.setWindowTitle(QStringLiteral("打印测量结果"));
    // Cancelling the dialog prints nothing; ReportPrinter::configure runs only on the printer the
    // operator accepted.
    if (dialog.exec() != QDialog::Accepted)
        return;
    ReportPrinter::configure(printer);
    ReportPrinter::print(html, printer);
}

// The report at the preview's reading size, with the preview shown.
void ReportPages::Preview()
{
    // The build result is ignored here, so after a failed build the previous report is still
    // shown.
    buildReport();
    if (m_view) {
        QFont font = m_view->document()->defaultFont();
        // The first point size seen is stored as basePointSize, and every preview scales from it.
        // With a 10 pt base each preview shows 8.5 pt, rather than 8.5 pt, then 7.2 pt, and so on.
        const qreal base = m_view->property("basePointSize").isValid()
            ? m_view->property("basePointSize").toReal()
            : font.pointSizeF();
        m_view->setProperty("basePointSize", base);
        font.setPointSizeF(base * PreviewZoom);
        m_view->document()->setDefaultFont(font);
        m_view->show();
    }
    if (auto *preview = child<QWidget>("widgetPreview"))
        preview->show();
}

void ReportPages::QueryShow()
{
    if (auto *query = child<QWidget>("widgetQuery"))
        query->show();
}

bool ReportPages::isStoredRecord() const
{
    // The stored-record state lives in the window; this and the two getters below only forward to
    // it.
    return m_window->isStoredRecord();
}

QString ReportPages::storedTime() const
{
    return m_window->storedTime();
}

const std::array<QString, 4> &ReportPages::storedImages() const
{
    return m_window->storedPictures();
}
