#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>

#include <vector>

class QSqlTableModel;
class QTableView;
class ReportQueryModel;

// The search over table MEASURE behind the report query panel: the plate and
// chassis filters and the day range, as one condition with bound values, and
// the columns the result table shows.
//
// MEASURE.time is written "yyyy-MMdd hh:mm", so day bounds built with the same
// pattern select whole days by plain text comparison.
class ReportQuery
{
public:
    struct Filter {
        QString plate; // platenumberquery: part of the plate
        QString vin; // vinquery: part of the chassis number
        QDate from; // datestart
        QDate to; // dateend
    };

    // One shown column of the result table.
    struct Column {
        int index;
        QString header;
        int width;
    };

    // "yyyy-MMdd 00:00" of the first day and "yyyy-MMdd 24:00" of the last.
    static QString dayStart(const QDate &day);
    static QString dayEnd(const QDate &day);

    // The text of a LIKE pattern that matches any value containing text
    // literally: "%", "_" and the escape character itself are escaped.
    static QString containsPattern(const QString &text);

    // The condition of the search; its four "?" take boundValues(filter).
    static QString condition();
    static QVariantList boundValues(const Filter &filter);

    // The columns with a header and width; 8 and 10 to 25 are hidden, the
    // columns after 25 keep their column names.
    static const std::vector<Column> &columns();
    static bool isHiddenColumn(int index);

    // Runs the search on model: table MEASURE, the filter, manual submit.
    static bool Query(ReportQueryModel &model, const Filter &filter);
    // Headers of the model and widths, hidden columns and row selection of view.
    static void applyHeaders(QSqlTableModel &model);
    static void applyLayout(QTableView &view);
};
