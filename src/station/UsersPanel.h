#pragma once

#include "records/UserAccounts.h"

#include <QWidget>

#include <memory>

class QModelIndex;
class QPushButton;
class UserListModel;

namespace Ui {
class UsersPanel;
}

// The user page: the account list and the form that adds, deletes and
// modifies accounts. Only administrators reach it (the window checks).
class UsersPanel : public QWidget
{
    Q_OBJECT

public:
    explicit UsersPanel(QWidget *parent = nullptr);
    ~UsersPanel() override;

    // Binds the account list to table USERS. For anyone but an administrator
    // the list stays empty for the rest of the run.
    void setUpUserList(bool administrator);
    UserListModel *userListModel() const { return model; }
    QPushButton *backButton() const;

signals:
    // The account changes were committed (true) or rolled back (false).
    void userTableSubmitted(bool committed);

public slots:
    void userinfosubmit();
    void combox_change(const QString &select);
    void combox_changeFind(const QString &select);
    void rowclick(const QModelIndex &index);

private:
    void addUser();
    void deleteUser();
    void modifyUser();
    void clearForm();
    void clearPasswords();
    void submitUserList();
    void notify(const QString &text);
    // Shows why outcome refused the change; false when it was done.
    bool reportRefusal(UserAccounts::Outcome outcome);
    bool confirmDelete(const QString &idText);
    // Asks before a new password is set; fills account with the row changed.
    bool confirmPasswordChange(const QString &idText, UserAccount *account);

    std::unique_ptr<Ui::UsersPanel> ui;
    UserListModel *model = nullptr;
};
