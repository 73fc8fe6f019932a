#pragma once

#include <QSqlTableModel>
#include <QVariantList>

// The table model of the report query: table MEASURE selected with a condition
// whose values are bound, never pasted into the statement, so a quote or any
// other character typed into a filter is only ever text to look for.
class ReportQueryModel : public QSqlTableModel
{
    Q_OBJECT

public:
    explicit ReportQueryModel(QObject *parent = nullptr, const QSqlDatabase &db = QSqlDatabase());

    // The condition with "?" marks, and the values for them in order.
    void setBoundFilter(const QString &condition, const QVariantList &values);

    bool select() override;

private:
    QVariantList m_values;
};
