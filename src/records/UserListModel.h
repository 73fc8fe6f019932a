#pragma once

#include <QSqlTableModel>

class QTableView;

// The account list of the user page: table USERS with its column headers,
// changes held back until submitAll() (manual submit).
class UserListModel : public QSqlTableModel
{
    Q_OBJECT

public:
    explicit UserListModel(QObject *parent = nullptr, QSqlDatabase db = QSqlDatabase::database());

    // Submits all pending changes in one transaction on the model's connection:
    // committed on success, rolled back on failure. Returns true when committed.
    bool submitInTransaction();
    // The operator's text for the last failed submission.
    QString submitErrorText() const;

    // Read-only whole-row list, password column hidden, columns sized to contents.
    static void setUpView(QTableView *view, UserListModel *model);
};
