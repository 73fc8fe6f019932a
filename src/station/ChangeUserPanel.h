#pragma once

#include <QWidget>

#include <memory>

class QPushButton;

namespace Ui {
class ChangeUserPanel;
}

// The change-user panel that guards the administrator pages: another account
// logs in here without restarting the program.
class ChangeUserPanel : public QWidget
{
    Q_OBJECT

public:
    explicit ChangeUserPanel(QWidget *parent = nullptr);
    ~ChangeUserPanel() override;

    // Checks the typed name and password against table USERS. On success the
    // login state becomes the new account (the name as typed) and both error
    // labels are hidden; otherwise one label says so, the same for an unknown
    // user and a wrong password, or how long to wait after too many failures.
    bool changeUser();
    void hideErrors();

    QPushButton *loginButton() const;
    QPushButton *cancelButton() const;

private:
    void showError(const QString &text);

    std::unique_ptr<Ui::ChangeUserPanel> ui;
};
