/*
 * Presents table USERS as a model whose edits are held until submitInTransaction() writes them all
 * inside one transaction. It also sets up a table view as a read-only list of whole rows.
 */
#include "records/UserListModel.h"

#include "foundation/LoggingCategories.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QSqlError>
#include <QTableView>

UserListModel::UserListModel(QObject *parent, QSqlDatabase db)
    : QSqlTableModel(parent, db)
{
    setTable(QStringLiteral("USERS"));
    setEditStrategy(QSqlTableModel::OnManualSubmit);
    // A failed select leaves the model empty and is only logged; the headers are still set.
    if (!select())
        qCWarning(lcDatabase) << "user list unreadable:" << lastError().text();
    setHeaderData(0, Qt::Horizontal, QStringLiteral("ID"));
    setHeaderData(1, Qt::Horizontal, QStringLiteral("用户名"));
    setHeaderData(2, Qt::Horizontal, QStringLiteral("密码"));
    setHeaderData(3, Qt::Horizontal, QStringLiteral("权限"));
}

bool UserListModel::submitInTransaction()
{
    QSqlDatabase db = database();
    const bool transaction = db.transaction();
    if (submitAll()) {
        // If no transaction could be started, the submitted changes already stand and no commit is
        // attempted.
        if (!transaction || db.commit())
            return true;
        qCWarning(lcDatabase) << "user list not committed:" << db.lastError().text();
        return false;
    }
    qCWarning(lcDatabase) << "user list not submitted:" << lastError().text();
    if (transaction)
        db.rollback();
    return false;
}

QString UserListModel::submitErrorText() const
{
    return QStringLiteral("The database reported an error: %1").arg(lastError().text());
}

void UserListModel::setUpView(QTableView *view, UserListModel *model)
{
    view->setModel(model);
    // Column 2 holds the password digest and is never shown.
    view->setColumnHidden(2, true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->resizeColumnsToContents();
}
