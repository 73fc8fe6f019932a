/*
 * Runs the account page. The mode box chooses which form fields are enabled. Submit dispatches on
 * the mode's index to UserAccounts, then commits the list model in a transaction and emits
 * userTableSubmitted. reportRefusal shows refusals from UserAccounts as an inline label or a
 * message box. The list model exists only after setUpUserList has found an open default
 * connection; until then row clicks and list submits return without doing anything.
 */
#include "station/UsersPanel.h"

#include "foundation/LoggingCategories.h"
#include "records/AdminRights.h"
#include "records/LoginSession.h"
#include "records/PlainMessageBox.h"
#include "records/UserAccounts.h"
#include "records/UserListModel.h"
#include "ui_UsersPanel.h"

#include <QMessageBox>

UsersPanel::UsersPanel(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::UsersPanel>())
{
    ui->setupUi(this);
    ui->lb_PasswordMismatch->hide();
    ui->lb_IdMissing->hide();
    // Applies the starting mode's field states by hand, because setupUi chose the box's first text
    // before the signal below was connected.
    combox_change(ui->combox_select->currentText());

    connect(ui->btn_submit, &QPushButton::clicked, this, &UsersPanel::userinfosubmit);
    connect(ui->combox_select, &QComboBox::currentTextChanged, this, &UsersPanel::combox_change);
    connect(ui->combox_find, &QComboBox::currentTextChanged, this, &UsersPanel::combox_changeFind);
    connect(ui->userList, &QTableView::clicked, this, &UsersPanel::rowclick);
}

UsersPanel::~UsersPanel() = default;

QPushButton *UsersPanel::backButton() const
{
    return ui->pb_UsersBack;
}

void UsersPanel::setUpUserList(bool administrator)
{
    // The false argument only looks the connection up and does not open it. With none open, no
    // model is made and model stays null.
    if (!QSqlDatabase::database(QSqlDatabase::defaultConnection, false).isOpen()) {
        qCWarning(lcDatabase) << "user page: no open database, the account list stays empty";
        return;
    }
    model = new UserListModel(this);
    UserListModel::setUpView(ui->userList, model);
    // A non-administrator still gets a model, so model is non-null and later submits still go
    // through it.
    if (!administrator)
        model->clear();
}

void UsersPanel::combox_change(const QString &select)
{
    struct Fields {
        bool id, others, search;
    };
    // Adding is the default: the id and the other fields are enabled and search is hidden. Any
    // text not matched below keeps this.
    Fields f { true, true, false };
    if (select == QStringLiteral("删除用户"))
        f = { true, false, false };
    else if (select == QStringLiteral("修改用户"))
        f = { false, true, false };
    else if (select == QStringLiteral("查询用户"))
        f = { true, false, true };
    ui->edit_id->setEnabled(f.id);
    for (QWidget *w :
        { static_cast<QWidget *>(ui->combox_permission), static_cast<QWidget *>(ui->edit_name),
            static_cast<QWidget *>(ui->edit_pwd), static_cast<QWidget *>(ui->edit_pwdconfirm) })
        w->setEnabled(f.others);
    // The find box and its label show only in query mode. The find box's own choice, through
    // combox_changeFind, enables one search field.
    ui->combox_find->setVisible(f.search);
    ui->label_find->setVisible(f.search);
    // A password typed for one operation never carries over to another.
    clearPasswords();
}

void UsersPanel::combox_changeFind(const QString &select)
{
    // A known choice enables exactly one of the three fields; any other text disables all three.
    const bool byId = select == QStringLiteral("用户ID");
    const bool byName = select == QStringLiteral("用户名");
    const bool byRole = select.startsWith(QStringLiteral("权限"));
    ui->edit_id->setEnabled(byId);
    ui->edit_name->setEnabled(byName);
    ui->combox_permission->setEnabled(byRole);
}

void UsersPanel::rowclick(const QModelIndex &index)
{
    if (!index.isValid() || !model)
        return;
    const int row = index.row();
    // Nor to another account.
    clearPasswords();
    ui->edit_id->setText(model->index(row, 0).data().toString());
    // MatchFixedString compares the role text case-insensitively. A role not in the box leaves the
    // box's current choice as it was.
    const int role = ui->combox_permission->findText(
        model->index(row, 3).data().toString(), Qt::MatchFixedString);
    if (role >= 0)
        ui->combox_permission->setCurrentIndex(role);
    ui->edit_name->setText(model->index(row, 1).data().toString());
}

void UsersPanel::userinfosubmit()
{
    // Index 0 adds, 1 deletes and 2 modifies; any other mode index does nothing on submit.
    switch (ui->combox_select->currentIndex()) {
    case 0:
        addUser();
        break;
    case 1:
        deleteUser();
        break;
    case 2:
        modifyUser();
        break;
    default:
        break;
    }
}

void UsersPanel::notify(const QString &text)
{
    PlainMessageBox::information(nullptr, QStringLiteral("提示"), text);
}

bool UsersPanel::reportRefusal(UserAccounts::Outcome outcome)
{
    switch (outcome) {
    case UserAccounts::Outcome::Done:
        return false;
    case UserAccounts::Outcome::PasswordMismatch:
        ui->lb_PasswordMismatch->show();
        return true;
    case UserAccounts::Outcome::NoSuchId:
        ui->lb_IdMissing->show();
        return true;
    case UserAccounts::Outcome::DatabaseError:
        // In the database log; the form stays as it was.
        return true;
    // Any other refusal is shown in a message box, with its text from UserAccounts.
    default:
        notify(UserAccounts::text(outcome));
        return true;
    }
}

void UsersPanel::addUser()
{
    if (!AdminRights::allows("addUser"))
        return;
    // Both inline error labels are hidden before each attempt, so only this attempt's refusal
    // shows.
    ui->lb_PasswordMismatch->hide();
    ui->lb_IdMissing->hide();
    const auto outcome = UserAccounts::add(ui->edit_id->text(), ui->edit_name->text(),
        ui->edit_pwd->text(), ui->edit_pwdconfirm->text(), ui->combox_permission->currentText());
    // An insert error is in the database log; the list is refreshed either way.
    if (outcome != UserAccounts::Outcome::DatabaseError && reportRefusal(outcome))
        return;
    submitUserList();
}

bool UsersPanel::confirmDelete(const QString &idText)
{
    UserAccount account;
    // Returning true here means go on with the deletion, not that the operator agreed.
    if (UserAccounts::find(idText, &account) != UserAccounts::Outcome::Done)
        return true; // the deletion itself reports what is wrong
    // The name is whatever an administrator typed: plain text, never markup.
    const auto answer = PlainMessageBox::question(this, QStringLiteral("请确认"),
        QStringLiteral("确定删除用户“%1”（ID %2）吗？").arg(account.name).arg(account.id),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

bool UsersPanel::confirmPasswordChange(const QString &idText, UserAccount *account)
{
    // Only a non-empty new password that matches its confirmation gets a question. A change of
    // name or role alone goes through unasked.
    if (ui->edit_pwd->text().isEmpty() || ui->edit_pwd->text() != ui->edit_pwdconfirm->text())
        return true; // no new password, or the change reports the mismatch
    if (UserAccounts::find(idText, account) != UserAccounts::Outcome::Done)
        return true; // the change itself reports what is wrong
    const auto answer = PlainMessageBox::question(this, QStringLiteral("请确认"),
        QStringLiteral("确定修改用户“%1”（ID %2）的密码吗？").arg(account->name).arg(account->id),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void UsersPanel::deleteUser()
{
    if (!AdminRights::allows("deleteUser"))
        return;
    ui->lb_PasswordMismatch->hide();
    ui->lb_IdMissing->hide();
    const QString idText = ui->edit_id->text();
    // An empty or blank id skips the question and goes straight to UserAccounts::remove, whose
    // outcome reportRefusal shows.
    if (!idText.trimmed().isEmpty() && !confirmDelete(idText))
        return;
    if (reportRefusal(UserAccounts::remove(idText)))
        return;
    // The form is cleared only after a successful removal, so a refused id stays in place to be
    // corrected.
    clearForm();
    submitUserList();
}

void UsersPanel::modifyUser()
{
    if (!AdminRights::allows("modifyUser"))
        return;
    ui->lb_PasswordMismatch->hide();
    ui->lb_IdMissing->hide();
    const QString idText = ui->edit_id->text();
    UserAccount account;
    if (!confirmPasswordChange(idText, &account))
        return;
    // Captured before clearForm empties the password and name fields, which the notice below still
    // needs.
    const bool passwordChanged = !ui->edit_pwd->text().isEmpty();
    const QString name = ui->edit_name->text();
    const auto outcome = UserAccounts::modify(idText, name, ui->edit_pwd->text(),
        ui->edit_pwdconfirm->text(), ui->combox_permission->currentText());
    if (reportRefusal(outcome))
        return;
    clearForm();
    submitUserList();
    if (passwordChanged) {
        // account.id is the one confirmPasswordChange filled in. The notice uses the typed name,
        // which may be the new one.
        qCInfo(lcDatabase) << "password of account" << account.id << "changed";
        notify(QStringLiteral("用户“%1”（ID %2）的密码已修改").arg(name).arg(account.id));
    }
}

void UsersPanel::clearPasswords()
{
    ui->edit_pwd->clear();
    ui->edit_pwdconfirm->clear();
    // The mismatch label belongs to the passwords, so it is hidden with them; the id label stays
    // as it is.
    ui->lb_PasswordMismatch->hide();
}

void UsersPanel::clearForm()
{
    ui->edit_id->clear();
    ui->edit_name->clear();
    ui->edit_pwd->clear();
    ui->edit_pwdconfirm->clear();
    ui->combox_permission->setCurrentIndex(0);
    ui->lb_PasswordMismatch->hide();
    ui->lb_IdMissing->hide();
}

void UsersPanel::submitUserList()
{
    if (!model)
        return;
    const bool committed = model->submitInTransaction();
    // Under remote control a failed commit shows no box, but the signal below reports it either
    // way.
    if (!committed && !LoginSession::isRemoteControl()) {
        PlainMessageBox::warning(this, QStringLiteral("Cached Table"), model->submitErrorText());
    }
    emit userTableSubmitted(committed);
}
