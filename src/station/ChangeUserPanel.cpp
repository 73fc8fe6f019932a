/*
 * Wraps the designer form of the change-user panel and signs in through UserAccounts, with
 * LoginThrottle deciding per typed name whether an attempt may run. Errors always go to the
 * wrongpwd label; wrongname is only ever hidden.
 */
#include "station/ChangeUserPanel.h"

#include "records/LoginThrottle.h"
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
    LoginThrottle &throttle = LoginThrottle::shared();
    const QString name = ui->le_ChangeUserName->text();
    // A nonzero wait refuses the attempt before the password is checked, so a throttled name is
    // never tried against the database.
    if (const qint64 wait = throttle.remainingMs(name)) {
        showError(LoginThrottle::waitText(wait));
        return false;
    }
    const auto outcome = UserAccounts::signIn(name, ui->le_ChangeUserPassword->text());
    switch (outcome) {
    case UserAccounts::Outcome::Done:
        throttle.recordSuccess(name);
        ui->le_ChangeUserPassword->clear();
        return true;
    case UserAccounts::Outcome::NoSuchUser:
    case UserAccounts::Outcome::WrongPassword:
        // An unknown user and a wrong password look the same from outside.
        throttle.recordFailure(name);
        // Recording this failure may already lock the name, and then the wait text replaces the
        // plain failure text.
        if (const qint64 wait = throttle.remainingMs(name))
            showError(LoginThrottle::waitText(wait));
        else
            showError(LoginThrottle::failureText());
        return false;
    // Any other outcome shows no label; the panel just stays as it was.
    default:
        // A query error is in the database log.
        return false;
    }
}

void ChangeUserPanel::showError(const QString &text)
{
    ui->wrongpwd->setText(text);
    ui->wrongpwd->show();
}
