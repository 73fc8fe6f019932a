#include "station/ChangeUserPanel.h"

#include "records/UserAccounts.h"
#include "ui_ChangeUserPanel.h"

ChangeUserPanel::ChangeUserPanel(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::ChangeUserPanel>())
{
    ui->setupUi(this);
    hideErrors();
}

ChangeUserPanel::~ChangeUserPanel() = default;

QPushButton *ChangeUserPanel::loginButton() const
{
    return ui->pb_ChangeUser;
}

QPushButton *ChangeUserPanel::cancelButton() const
{
    return ui->pb_ChangeUserCancel;
}

void ChangeUserPanel::hideErrors()
{
    ui->wrongname->hide();
    ui->wrongpwd->hide();
}

bool ChangeUserPanel::changeUser()
{
    hideErrors();
    const auto outcome
        = UserAccounts::signIn(ui->le_ChangeUserName->text(), ui->le_ChangeUserPassword->text());
    switch (outcome) {
    case UserAccounts::Outcome::Done:
        ui->le_ChangeUserPassword->clear();
        return true;
    case UserAccounts::Outcome::NoSuchUser:
        ui->wrongname->show();
        return false;
    case UserAccounts::Outcome::WrongPassword:
        ui->wrongpwd->show();
        return false;
    default:
        // A query error is in the database log.
        return false;
    }
}
