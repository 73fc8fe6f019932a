#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

// The event log of the local database for an administrator: every logged
// change of a legally relevant parameter (filterable by any column, exported
// as CSV), the event counters, and the check of the log's chain and of every
// sealed measurement. It only reads: no entry can be edited or deleted here.
class EventLogDialog : public QDialog
{
    Q_OBJECT

public:
    explicit EventLogDialog(QWidget *parent = nullptr);

    // Reads the log again.
    void reload();
    // Filters the entries: a row is shown when any column contains text.
    void setFilter(const QString &text);
    int visibleRows() const;
    // Writes the shown entries as CSV to path.
    bool exportCsv(const QString &path);
    // Runs the check and shows its lines; true when everything holds.
    bool verify();
    QString verificationText() const;

private:
    void chooseCsvFile();

    QLabel *m_counters;
    QLineEdit *m_filter;
    QStandardItemModel *m_model;
    QSortFilterProxyModel *m_proxy;
    QTableView *m_table;
    QPlainTextEdit *m_verification;
};
