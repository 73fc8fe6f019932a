/*
 * Builds the bound search over MEASURE for ReportQueryModel and sets up the result table's headers
 * and columns. Query sets the table, the condition with its four "?" marks and the values from
 * boundValues in the same order, then selects. It applies the headers even when the select fails.
 * applyLayout sizes and hides the columns of whatever model the view holds.
 */
#include "records/ReportQuery.h"

#include "foundation/LoggingCategories.h"
#include "records/ReportQueryModel.h"

#include <QHeaderView>
#include <QSqlError>
#include <QSqlRecord>
#include <QTableView>

QString ReportQuery::dayStart(const QDate &day)
{
    // The dash comes only after the year, matching how MEASURE.time is written.
    return day.toString(QStringLiteral("yyyy-MMdd")) + QStringLiteral(" 00:00");
}

QString ReportQuery::dayEnd(const QDate &day)
{
    // "24:00" sorts after every "hh:mm" of that day, so "<=" takes in the last minute of the day.
    return day.toString(QStringLiteral("yyyy-MMdd")) + QStringLiteral(" 24:00");
}

QString ReportQuery::containsPattern(const QString &text)
{
    // For example, "A_1" becomes "%A\_1%", and an empty text becomes "%%", which matches every
    // non-null value.
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += QLatin1Char('%');
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    escaped += QLatin1Char('%');
    return escaped;
}

QString ReportQuery::condition()
{
    // In the SQL text, the escape character is a single backslash, the same character
    // containsPattern puts before "%", "_" and "\".
    return QStringLiteral("carnumber like ? escape '\\' and vehicleId like ? escape '\\' "
                          "and time >= ? and time <= ?");
}

QVariantList ReportQuery::boundValues(const Filter &filter)
{
    return { containsPattern(filter.plate), containsPattern(filter.vin), dayStart(filter.from),
        dayEnd(filter.to) };
}

const std::vector<ReportQuery::Column> &ReportQuery::columns()
{
    static const std::vector<Column> shown = {
        { 0, QStringLiteral("流水号"), 120 },
        { 1, QStringLiteral("车牌号"), 80 },
        { 2, QStringLiteral("车型"), 50 },
        { 3, QStringLiteral("长"), 50 },
        { 4, QStringLiteral("宽"), 50 },
        { 5, QStringLiteral("高"), 60 },
        { 6, QStringLiteral("识别代码"), 130 },
        { 7, QStringLiteral("时间"), 110 },
        { 9, QStringLiteral("所属单位"), 200 },
    };
    return shown;
}

bool ReportQuery::isHiddenColumn(int index)
{
    // Column 9 is shown although it lies between hidden columns.
    return index == 8 || (index >= 10 && index <= 25);
}

bool ReportQuery::Query(ReportQueryModel &model, const Filter &filter)
{
    model.setTable(QStringLiteral("MEASURE"));
    model.setEditStrategy(QSqlTableModel::OnManualSubmit);
    model.setBoundFilter(condition(), boundValues(filter));
    const bool ok = model.select();
    if (!ok)
        qCWarning(lcDatabase) << "report search failed:" << model.lastError().text();
    applyHeaders(model);
    return ok;
}

void ReportQuery::applyHeaders(QSqlTableModel &model)
{
    for (const Column &column : columns())
        model.setHeaderData(column.index, Qt::Horizontal, column.header);
}

void ReportQuery::applyLayout(QTableView &view)
{
    for (const Column &column : columns())
        view.setColumnWidth(column.index, column.width);
    // Without a model the count is 0, so no column is hidden, but the widths are still set.
    const int count = view.model() ? view.model()->columnCount() : 0;
    for (int i = 0; i < count; ++i)
        view.setColumnHidden(i, isHiddenColumn(i));
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
}
