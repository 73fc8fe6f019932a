/*
 * Shows the local database's event log in a filterable, read-only table together with the event
 * counters, and runs the station check into a text box. reload rebuilds the model from
 * EventLog::entries; the proxy filters it across every column, and the table shows the proxy.
 * exportCsv writes what the proxy shows, rebuilding each entry from the cells plus the hash kept
 * in the first cell's UserRole. verify reloads first, so the table and the check see the same
 * database state.
 */
#include "station/EventLogDialog.h"

#include "foundation/LoggingCategories.h"
#include "records/EventCounters.h"
#include "records/EventLog.h"
#include "records/PlainMessageBox.h"
#include "records/StationVerification.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QSqlDatabase localDatabase()
{
    // Passing false returns the connection without opening it; reload checks isOpen itself.
    return QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
}

} // namespace

EventLogDialog::EventLogDialog(QWidget *parent)
    : QDialog(parent)
    , m_counters(new QLabel(this))
    , m_filter(new QLineEdit(this))
    , m_model(new QStandardItemModel(0, 6, this))
    , m_proxy(new QSortFilterProxyModel(this))
    , m_table(new QTableView(this))
    , m_verification(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("dialog_EventLog"));
    setWindowTitle(QStringLiteral("事件记录"));
    resize(1000, 640);
    m_counters->setObjectName(QStringLiteral("lb_EventLogCounters"));
    m_filter->setObjectName(QStringLiteral("le_EventLogFilter"));
    m_filter->setPlaceholderText(QStringLiteral("筛选：参数、用户、时间或数值"));
    m_filter->setClearButtonEnabled(true);
    m_table->setObjectName(QStringLiteral("tv_EventLog"));
    m_verification->setObjectName(QStringLiteral("pte_Verification"));
    m_verification->setReadOnly(true);
    m_verification->setMaximumHeight(140);
    m_verification->setPlaceholderText(
        QStringLiteral("点击“校验”检查事件记录与全部封存的测量记录"));

    m_model->setHorizontalHeaderLabels(
        { QStringLiteral("序号"), QStringLiteral("时间"), QStringLiteral("用户"),
            QStringLiteral("参数"), QStringLiteral("原值"), QStringLiteral("新值") });
    m_proxy->setSourceModel(m_model);
    // Column -1 makes a row match when any of the six columns contains the filter text.
    m_proxy->setFilterKeyColumn(-1);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_table->setModel(m_proxy);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    connect(m_filter, &QLineEdit::textChanged, this, &EventLogDialog::setFilter);

    auto *exportButton = new QPushButton(QStringLiteral("导出 CSV"), this);
    exportButton->setObjectName(QStringLiteral("pb_EventLogExport"));
    auto *verifyButton = new QPushButton(QStringLiteral("校验"), this);
    verifyButton->setObjectName(QStringLiteral("pb_EventLogVerify"));
    auto *closeButton = new QPushButton(QStringLiteral("关闭"), this);
    connect(exportButton, &QPushButton::clicked, this, &EventLogDialog::chooseCsvFile);
    connect(verifyButton, &QPushButton::clicked, this, &EventLogDialog::verify);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *top = new QHBoxLayout;
    top->addWidget(m_counters);
    top->addStretch();
    top->addWidget(m_filter, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(exportButton);
    buttons->addWidget(verifyButton);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_verification);
    layout->addLayout(buttons);
    // Filling the table here means the dialog shows entries as soon as it is created.
    reload();
}

void EventLogDialog::reload()
{
    QSqlDatabase db = localDatabase();
    m_counters->setText(EventCounters::of(db).text());
    // Rows are removed before the open check, so a closed database leaves an empty table while the
    // counters label is still set.
    m_model->removeRows(0, m_model->rowCount());
    if (!db.isOpen())
        return;
    for (const EventLog::Entry &e : EventLog::entries(db)) {
        QList<QStandardItem *> row;
        for (const QString &text :
            { QString::number(e.sequence), e.time, e.user, e.parameter, e.oldValue, e.newValue })
            row << new QStandardItem(text);
        // The hash has no column of its own; it lives in the first cell's UserRole and the
        // tooltip, and exportCsv reads it back from there.
        row.first()->setData(e.hash, Qt::UserRole);
        row.first()->setToolTip(QStringLiteral("SHA-256：") + e.hash);
        m_model->appendRow(row);
    }
    m_table->resizeColumnsToContents();
}

void EventLogDialog::setFilter(const QString &text)
{
    // setText emits textChanged, which calls this slot again; the guard makes that second call
    // skip setText, so the recursion stops after one round.
    if (m_filter->text() != text)
        m_filter->setText(text);
    m_proxy->setFilterFixedString(text);
}

int EventLogDialog::visibleRows() const
{
    return m_proxy->rowCount();
}

bool EventLogDialog::exportCsv(const QString &path)
{
    QList<EventLog::Entry> shown;
    // Rows come from the proxy, so only filtered rows are exported, in the table's current order.
    for (int r = 0; r < m_proxy->rowCount(); ++r) {
        EventLog::Entry e;
        // The sequence is parsed back from the shown text; a cell that is not a number gives 0.
        e.sequence = m_proxy->index(r, 0).data().toLongLong();
        e.time = m_proxy->index(r, 1).data().toString();
        e.user = m_proxy->index(r, 2).data().toString();
        e.parameter = m_proxy->index(r, 3).data().toString();
        e.oldValue = m_proxy->index(r, 4).data().toString();
        e.newValue = m_proxy->index(r, 5).data().toString();
        e.hash = m_proxy->index(r, 0).data(Qt::UserRole).toString();
        shown << e;
    }
    // QSaveFile replaces the target only on commit, so a failed open or write leaves any existing
    // file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(EventLog::toCsv(shown)) < 0
        || !file.commit()) {
        qCWarning(lcStation) << "cannot export the event log to" << path;
        return false;
    }
    return true;
}

void EventLogDialog::chooseCsvFile()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出事件记录"),
        QStringLiteral("事件记录.csv"), QStringLiteral("CSV (*.csv)"));
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;
    if (!exportCsv(path))
        PlainMessageBox::warning(
            this, QStringLiteral("导出事件记录"), QStringLiteral("无法写入文件：") + path);
}

bool EventLogDialog::verify()
{
    // Reloading first keeps the table in step with the database the check is about to read.
    reload();
    const StationVerification v = StationVerification::run(localDatabase());
    // Problems come first, one per line, and the summary is always the last line.
    QStringList lines = v.problems;
    lines << v.summary();
    m_verification->setPlainText(lines.join(u'\n'));
    return v.holds();
}

QString EventLogDialog::verificationText() const
{
    return m_verification->toPlainText();
}
