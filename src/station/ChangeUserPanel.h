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
    // labels are hidden; otherwise the matching error label is shown.
    bool changeUser();
    void hideErrors();

    QPushButton *loginButton() const;
    QPushButton *cancelButton() const;

private:
    std::unique_ptr<Ui::ChangeUserPanel> ui;
};
