/*
 * Replaces QSqlTableModel's select so that the filter's "?" marks take the stored values. The
 * statement that selectStatement builds from the table and filter is prepared, bound in order, run
 * and handed to the model.
 */
#include "records/ReportQueryModel.h"

#include "foundation/LoggingCategories.h"

#include <QSqlError>
#include <QSqlQuery>

ReportQueryModel::ReportQueryModel(QObject *parent, const QSqlDatabase &db)
    : QSqlTableModel(parent, db)
{ }

void ReportQueryModel::setBoundFilter(const QString &condition, const QVariantList &values)
{
    setFilter(condition);
    m_values = values;
}

bool ReportQueryModel::select()
{
    const QString statement = selectStatement();
    if (statement.isEmpty())
        return false;
    QSqlQuery query(database());
    if (!query.prepare(statement)) {
        qCWarning(lcDatabase) << "report query:" << query.lastError().text();
        QSqlQueryModel::setQuery(std::move(query));
        return false;
    }
    for (const QVariant &value : std::as_const(m_values))
        query.addBindValue(value);
    if (!query.exec())
        qCWarning(lcDatabase) << "report query:" << query.lastError().text();
    QSqlQueryModel::setQuery(std::move(query));
    // Success is read from the model's error after setQuery, so a failed exec returns false.
    return !lastError().isValid();
}
