/*
 * A dialog for a reference vehicle check. buildForm lays out the certified values, the limits, the
 * pass count, the buttons and two tables. startCheck validates the inputs, builds a plan and
 * starts the ReferenceCheckRun. The run's armed, passFinished and finished signals then update the
 * status line, add one row per pass and fill the figure table. checkFinished stores the entry
 * through ReferenceCheckStore and enables printing; printReport and showHistory turn entries into
 * pages for a printer or a PDF file. setRunning keeps the buttons and the owner's takingPassages
 * callback in step with the run.
 */
#include "station/ReferenceCheckPanel.h"

#include "records/LoginSession.h"
#include "records/ReferenceCheckReport.h"
#include "records/ReportPrinter.h"
#include "station/ReferenceCheckRun.h"

#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// Row labels for length, width and height, in the same order as m_dims.
const char *const DimensionLabels[] = { "长", "宽", "高" };

// Maps a pass's result code to the text shown in the table and the status line; any unknown code
// gets the generic unfinished text.
QString resultText(const QString &result)
{
    if (result == QLatin1String("ok"))
        return QStringLiteral("测量完成");
    if (result == QLatin1String("over_speed"))
        return QStringLiteral("超过限定车速");
    if (result == QLatin1String("no_vehicle"))
        return QStringLiteral("未测到完整车辆");
    if (result == QLatin1String("several_vehicles"))
        return QStringLiteral("多辆车辆");
    if (result == QLatin1String("device_lost"))
        return QStringLiteral("设备连接中断");
    return QStringLiteral("测量未完成");
}

QTableWidgetItem *cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    // Cells are enabled and selectable but lack ItemIsEditable, so they can be selected but not
    // edited.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

ReferenceCheckPanel::ReferenceCheckPanel(ReferenceCheckRun &run, Context context, QWidget *parent)
    : QDialog(parent)
    , m_run(run)
    , m_context(std::move(context))
{
    setWindowTitle(QStringLiteral("参考车检查"));
    buildForm();
    connect(&m_run, &ReferenceCheckRun::passFinished, this, &ReferenceCheckPanel::passFinished);
    connect(&m_run, &ReferenceCheckRun::finished, this, &ReferenceCheckPanel::checkFinished);
    // Announces the next pass as the count of recorded passes plus one; with two passes done it
    // asks for pass 3.
    connect(&m_run, &ReferenceCheckRun::armed, this, [this] {
        m_status->setText(QStringLiteral("第%1次通过：请驾驶参考车通过测量区")
                              .arg(int(m_run.passes().size()) + 1));
    });
}

void ReferenceCheckPanel::buildForm()
{
    auto *vehicle = new QGroupBox(QStringLiteral("参考车"), this);
    auto *form = new QGridLayout(vehicle);
    m_vehicle = new QLineEdit(vehicle);
    m_vehicle->setObjectName(QStringLiteral("le_ReferenceVehicle"));
    m_vehicle->setPlaceholderText(QStringLiteral("名称或号牌"));
    form->addWidget(new QLabel(QStringLiteral("名称/号牌"), vehicle), 0, 0);
    form->addWidget(m_vehicle, 0, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("标准值(mm)"), vehicle), 1, 1);
    form->addWidget(new QLabel(QStringLiteral("限值(%)"), vehicle), 1, 2);
    form->addWidget(new QLabel(QStringLiteral("允许偏差(mm)"), vehicle), 1, 3);
    const char *const names[] = { "Length", "Width", "Height" };
    // Used for the three dimensions and for the axle line. The defaults are 1 % or 50 mm; percent
    // runs from 0.1 to 10 in steps of 0.1, and the allowance from 1 to 1000 mm.
    auto limitInputs = [vehicle](DimensionInputs &in, const QString &name) {
        in.percent = new QDoubleSpinBox(vehicle);
        in.percent->setRange(0.1, 10.0);
        in.percent->setSingleStep(0.1);
        in.percent->setValue(1.0);
        in.percent->setObjectName(QStringLiteral("sb_Percent%1").arg(name));
        in.allowance = new QSpinBox(vehicle);
        in.allowance->setRange(1, 1000);
        in.allowance->setValue(50);
        in.allowance->setObjectName(QStringLiteral("sb_Allowance%1").arg(name));
    };
    // Rows 2 to 4 hold length, width and height; row 0 is the name and row 1 the column headings.
    for (int d = 0; d < 3; ++d) {
        DimensionInputs &in = m_dims[d];
        in.certified = new QSpinBox(vehicle);
        // The spin box accepts 0, but startCheck refuses to start until every certified value is
        // above zero.
        in.certified->setRange(0, 30000);
        in.certified->setObjectName(QStringLiteral("sb_Reference%1").arg(names[d]));
        limitInputs(in, QString::fromLatin1(names[d]));
        form->addWidget(new QLabel(QString::fromUtf8(DimensionLabels[d]), vehicle), d + 2, 0);
        form->addWidget(in.certified, d + 2, 1);
        form->addWidget(in.percent, d + 2, 2);
        form->addWidget(in.allowance, d + 2, 3);
    }
    // Axle distances 1-2, 2-3, ... in one line; empty: not checked.
    m_axles = new QLineEdit(vehicle);
    m_axles->setObjectName(QStringLiteral("le_ReferenceAxles"));
    m_axles->setPlaceholderText(QStringLiteral("如 3200,1350；空为不检查"));
    limitInputs(m_axleLimit, QStringLiteral("Axles"));
    form->addWidget(new QLabel(QStringLiteral("轴距"), vehicle), 5, 0);
    form->addWidget(m_axles, 5, 1);
    form->addWidget(m_axleLimit.percent, 5, 2);
    form->addWidget(m_axleLimit.allowance, 5, 3);
    m_passes = new QSpinBox(vehicle);
    m_passes->setObjectName(QStringLiteral("sb_ReferencePasses"));
    // The allowed pass count and its default come from ReferenceCheck.
    m_passes->setRange(ReferenceCheck::MinPasses, ReferenceCheck::MaxPasses);
    m_passes->setValue(ReferenceCheck::DefaultPasses);
    form->addWidget(new QLabel(QStringLiteral("通过次数"), vehicle), 6, 0);
    form->addWidget(m_passes, 6, 1);
    auto *note
        = new QLabel(QStringLiteral("限值取允许偏差与标准值百分比中的较大者；默认值为新车检测的"
                                    "1%或50mm，应改为本站计量检定机构规定的限值。"
                                    "轴距（1-2、2-3…轴，逗号分隔）由轴距仪按主界面所选车型和"
                                    "起始轴测量；某次通过未测得的轴距记为“缺”，该项不合格。"),
            vehicle);
    note->setWordWrap(true);
    form->addWidget(note, 7, 0, 1, 4);

    m_start = new QPushButton(QStringLiteral("开始检查"), this);
    m_start->setObjectName(QStringLiteral("pb_StartReferenceCheck"));
    m_stop = new QPushButton(QStringLiteral("停止"), this);
    m_print = new QPushButton(QStringLiteral("打印报告"), this);
    m_print->setObjectName(QStringLiteral("pb_PrintReferenceCheck"));
    m_history = new QPushButton(QStringLiteral("历史记录"), this);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    // Stop and print start disabled: there is no run yet to stop and no finished entry to print.
    m_stop->setEnabled(false);
    m_print->setEnabled(false);
    connect(m_start, &QPushButton::clicked, this, &ReferenceCheckPanel::startCheck);
    connect(m_stop, &QPushButton::clicked, this, &ReferenceCheckPanel::stopCheck);
    connect(m_print, &QPushButton::clicked, this, &ReferenceCheckPanel::printReport);
    connect(m_history, &QPushButton::clicked, this, &ReferenceCheckPanel::showHistory);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : { m_start, m_stop, m_print, m_history, close })
        buttons->addWidget(b);

    m_passTable = new QTableWidget(0, 7, this);
    m_passTable->setObjectName(QStringLiteral("tw_ReferencePasses"));
    m_passTable->setHorizontalHeaderLabels({ QStringLiteral("次序"), QStringLiteral("结果"),
        QStringLiteral("长"), QStringLiteral("宽"), QStringLiteral("高"), QStringLiteral("计入"),
        QStringLiteral("轴距") });
    // Column 6 holds the axle distances; startCheck shows it only when certified axle distances
    // were given.
    m_passTable->setColumnHidden(6, true);
    m_figureTable = new QTableWidget(0, 9, this);
    m_figureTable->setObjectName(QStringLiteral("tw_ReferenceFigures"));
    m_figureTable->setHorizontalHeaderLabels(
        { QStringLiteral("项目"), QStringLiteral("标准值"), QStringLiteral("各次误差"),
            QStringLiteral("平均误差"), QStringLiteral("最大误差"), QStringLiteral("极差"),
            QStringLiteral("标准差"), QStringLiteral("限值"), QStringLiteral("结论") });
    for (QTableWidget *t : { m_passTable, m_figureTable }) {
        t->verticalHeader()->hide();
        t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        t->horizontalHeader()->setStretchLastSection(true);
    }
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lb_ReferenceStatus"));
    // Plain text keeps the vehicle name or a store error quoted in the status from being read as
    // markup.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(vehicle);
    layout->addLayout(buttons);
    layout->addWidget(m_status);
    layout->addWidget(new QLabel(QStringLiteral("各次通过"), this));
    layout->addWidget(m_passTable, 2);
    layout->addWidget(new QLabel(QStringLiteral("检查结果（误差 = 测量值 − 标准值，mm）"), this));
    layout->addWidget(m_figureTable, 3);
    resize(760, 720);
}

QString ReferenceCheckPanel::statusText() const
{
    return m_status->text();
}

ReferenceCheck::Limit ReferenceCheckPanel::limitOf(const DimensionInputs &in) const
{
    ReferenceCheck::Limit limit;
    limit.percent = in.percent->value();
    limit.allowance = in.allowance->value();
    return limit;
}

void ReferenceCheckPanel::setRunning(bool running)
{
    // History is locked while running. Print is only ever disabled here; it is enabled again by
    // checkFinished, not by setRunning(false).
    m_start->setEnabled(!running);
    m_stop->setEnabled(running);
    m_history->setEnabled(!running);
    if (running)
        m_print->setEnabled(false);
    // The optional callback tells the owner whether passages are currently being taken for the
    // check.
    if (m_context.takingPassages)
        m_context.takingPassages(running);
}

void ReferenceCheckPanel::startCheck()
{
    // Length, width and height must all be above zero; the first missing one gets focus.
    for (const DimensionInputs &in : m_dims) {
        if (in.certified->value() <= 0) {
            in.certified->setFocus();
            m_status->setText(QStringLiteral("请输入参考车的长、宽、高标准值"));
            return;
        }
    }
    ReferenceCheckRun::Plan plan;
    // Empty axle text means no axle check. Text that parseAxles rejects stops the start, and the
    // message names the MaxAxles limit.
    if (!ReferenceCheck::parseAxles(m_axles->text(), plan.vehicle.axles)) {
        m_axles->setFocus();
        m_status->setText(QStringLiteral("轴距标准值应为以逗号分隔的毫米数（最多%1个），或留空")
                              .arg(ReferenceCheck::MaxAxles));
        return;
    }
    // Certified axle distances need a run that measures axles, since otherwise no pass could
    // supply values to compare against them.
    if (!plan.vehicle.axles.empty() && !m_run.measuresAxles()) {
        m_axles->setFocus();
        m_status->setText(QStringLiteral("轴距仪未启用，无法检查轴距：请在系统设置中启用轴距测量"
                                         "（轴距仪须已连接），或清空轴距标准值"));
        return;
    }
    plan.vehicle.name = m_vehicle->text().trimmed();
    plan.vehicle.length = m_dims[0].certified->value();
    plan.vehicle.width = m_dims[1].certified->value();
    plan.vehicle.height = m_dims[2].certified->value();
    plan.passes = m_passes->value();
    plan.length = limitOf(m_dims[0]);
    plan.width = limitOf(m_dims[1]);
    plan.height = limitOf(m_dims[2]);
    plan.axles = limitOf(m_axleLimit);
    // Both tables are cleared so rows from an earlier check do not mix with this one.
    m_passTable->setRowCount(0);
    m_passTable->setColumnHidden(6, plan.vehicle.axles.empty());
    m_figureTable->setRowCount(0);
    // The buttons switch before the start and switch back if the run refuses, which the message
    // attributes to devices that are not ready.
    setRunning(true);
    if (!m_run.start(plan)) {
        setRunning(false);
        m_status->setText(QStringLiteral("设备没有准备就绪：请先系统启动并建立背景"));
    }
}

void ReferenceCheckPanel::stopCheck()
{
    // Nothing is stored here, and print stays disabled because checkFinished has not run for this
    // check.
    m_run.stop();
    setRunning(false);
    m_status->setText(QStringLiteral("检查已停止，未保存"));
}

void ReferenceCheckPanel::passFinished(int index)
{
    // index is the pass's position in passes(); the row comes from the table's current count, so
    // rows follow the order the signals arrive.
    const ReferenceCheck::Pass &p = m_run.passes().at(size_t(index));
    const int row = m_passTable->rowCount();
    m_passTable->insertRow(row);
    m_passTable->setItem(row, 0, cell(QString::number(index + 1)));
    m_passTable->setItem(row, 1, cell(resultText(p.result)));
    // Values of a pass that does not count show as /, and the count column says whether the pass
    // entered the figures.
    m_passTable->setItem(
        row, 2, cell(p.counts() ? QString::number(p.length) : QStringLiteral("/")));
    m_passTable->setItem(row, 3, cell(p.counts() ? QString::number(p.width) : QStringLiteral("/")));
    m_passTable->setItem(
        row, 4, cell(p.counts() ? QString::number(p.height) : QStringLiteral("/")));
    m_passTable->setItem(row, 5, cell(p.counts() ? QStringLiteral("是") : QStringLiteral("否")));
    m_passTable->setItem(row, 6, cell(p.counts() ? axleText(p) : QStringLiteral("/")));
    // A pass that does not count asks for another pass and names the reason; pass 2 with
    // over_speed, for example, reports that pass 2 was not counted because of over speed.
    if (!p.counts())
        m_status->setText(QStringLiteral("第%1次通过未计入（%2），请再次通过")
                              .arg(index + 1)
                              .arg(resultText(p.result)));
}

// The pass's value of every certified axle distance; 缺 where the sensor gave none.
QString ReferenceCheckPanel::axleText(const ReferenceCheck::Pass &p) const
{
    QStringList texts;
    for (size_t i = 0; i < m_run.plan().vehicle.axles.size(); ++i) {
        // Gives one entry per certified distance; a pass with fewer or empty values gets 缺 there.
        // Certified 3200,1350 with a pass that measured only 3198 reads 3198 / 缺.
        texts << (i < p.axles.size() && p.axles[i] ? QString::number(*p.axles[i], 'f', 0)
                                                   : QStringLiteral("缺"));
    }
    return texts.join(QStringLiteral(" / "));
}

void ReferenceCheckPanel::checkFinished(const ReferenceCheck::Result &result)
{
    setRunning(false);
    showFigures(result);
    // The entry is rebuilt from scratch, so nothing from an earlier check carries over.
    m_entry = {};
    m_entry.time = QDateTime::currentDateTime();
    m_entry.user = LoginSession::userName();
    m_entry.vehicle = m_run.plan().vehicle.name;
    m_entry.axles = ReferenceCheck::axlesText(m_run.plan().vehicle.axles);
    // Software and counter texts come from optional context callbacks and stay empty when those
    // are not set.
    m_entry.software = m_context.software ? m_context.software() : QString();
    m_entry.counters = m_context.counters ? m_context.counters() : QString();
    for (const auto &p : m_run.passes())
        m_entry.recordPrefixes << p.recordPrefix;
    m_entry.figures = ReferenceCheck::toJson(m_run.plan().vehicle, m_run.passes(), result);
    m_entry.pass = result.pass;
    ReferenceCheckStore store;
    // The id returned by store doubles as the saved flag for the status line; when it tests false,
    // lastError gives the reason.
    m_entry.id = store.store(m_entry);
    const QString verdict = result.pass ? QStringLiteral("合格") : QStringLiteral("不合格");
    m_status->setText(m_entry.id
            ? QStringLiteral("检查完成：%1（已保存）").arg(verdict)
            : QStringLiteral("检查完成：%1；保存失败：%2").arg(verdict, store.lastError()));
    // Print is enabled even when saving failed, because printReport also accepts an entry that has
    // figures but no id.
    m_print->setEnabled(true);
}

void ReferenceCheckPanel::showFigures(const ReferenceCheck::Result &result)
{
    m_figureTable->setRowCount(0);
    for (const ReferenceCheck::Figures &f : result.dimensions) {
        const int row = m_figureTable->rowCount();
        m_figureTable->insertRow(row);
        QStringList errors;
        // One error per pass; a pass without a value for this item shows 缺.
        for (const auto &e : f.errorsByPass())
            errors << (e ? QString::number(*e, 'f', 0) : QStringLiteral("缺"));
        QString label = f.name == QLatin1String("length") ? QStringLiteral("长")
            : f.name == QLatin1String("width")            ? QStringLiteral("宽")
            : f.name == QLatin1String("height")           ? QStringLiteral("高")
                                                          : f.name;
        // Axle items are named axle plus a suffix, so axle1 becomes 轴距1; other unknown names stay
        // as given.
        if (f.name.startsWith(QLatin1String("axle")))
            label = QStringLiteral("轴距") + f.name.mid(4);
        QString verdict = f.pass() ? QStringLiteral("合格") : QStringLiteral("不合格");
        // An item with neither values nor missing passes shows / instead of a verdict. Missing
        // passes are appended to the verdict, as in 不合格（缺1次）.
        if (f.values.empty() && f.missing.empty())
            verdict = QStringLiteral("/");
        else if (!f.missing.empty())
            verdict += QStringLiteral("（缺%1次）").arg(f.missing.size());
        // Without a value there are no figures to give.
        auto figure = [&f](double v, int decimals) {
            return f.values.empty() ? QStringLiteral("/") : QString::number(v, 'f', decimals);
        };
        // The nine texts follow the nine headings set in buildForm.
        const QStringList texts
            = { label, QString::number(f.certified, 'f', 0), errors.join(QStringLiteral(" / ")),
                  figure(f.meanError, 1), figure(f.largestError, 0), figure(f.range, 0),
                  figure(f.standardDeviation, 1), QString::number(f.limit, 'f', 0), verdict };
        for (int c = 0; c < texts.size(); ++c)
            m_figureTable->setItem(row, c, cell(texts[c]));
    }
}

QString ReferenceCheckPanel::printReport()
{
    // Before any check has finished, an entry with neither id nor figures prints nothing and
    // returns an empty string.
    if (!m_entry.id && m_entry.figures.isEmpty())
        return {};
    auto page = ReferenceCheckReport::checkPage(m_entry);
    QString where;
    // With a configured printer the report goes there and the printer's name is returned;
    // otherwise it is written as a PDF and the path is returned. An empty result means it failed.
    if (ReportPrinter::printerConfigured()) {
        QPrinter printer(QPrinter::ScreenResolution);
        ReportPrinter::configure(printer);
        if (ReportPrinter::print(*page, printer))
            where = printer.printerName();
    } else {
        const QString path = ReferenceCheckReport::pdfPath(m_entry);
        if (ReferenceCheckReport::printToPdf(*page, path))
            where = path;
    }
    m_status->setText(where.isEmpty() ? QStringLiteral("报告打印失败")
                                      : QStringLiteral("报告已打印：%1").arg(where));
    return where;
}

QString ReferenceCheckPanel::showHistory()
{
    ReferenceCheckStore store;
    const std::vector<ReferenceCheckStore::Entry> entries = store.history();
    // The history is written to PDF first; whether that worked decides the label and the return
    // value.
    auto page = ReferenceCheckReport::historyPage(entries);
    const QString path = ReferenceCheckReport::historyPdfPath();
    const bool written = ReferenceCheckReport::printToPdf(*page, path);
    auto *dialog = new QDialog(this);
    // WA_DeleteOnClose deletes the dialog when it closes, since no member keeps a pointer to it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("dlg_ReferenceHistory"));
    dialog->setWindowTitle(QStringLiteral("参考车检查记录"));
    auto *browser = new QTextBrowser(dialog);
    // The printed page was laid out for the printer, which is gone: the view
    // gets a page of its own.
    auto shown = ReferenceCheckReport::historyPage(entries);
    shown->setParent(browser);
    // The document is parented to the browser before release, so it is deleted together with the
    // browser.
    browser->setDocument(shown.release());
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(browser);
    layout->addWidget(new QLabel(
        written ? QStringLiteral("已写入：%1").arg(path) : QStringLiteral("无法写入：%1").arg(path),
        dialog));
    dialog->resize(760, 760);
    dialog->show();
    // Returns the PDF path only if writing succeeded; the dialog is shown either way.
    return written ? path : QString();
}
