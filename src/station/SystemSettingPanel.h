#pragma once

#include <QWidget>

#include <memory>

class QPushButton;

namespace Ui {
class SystemSettingPanel;
}

// The system settings page: the editors of the station's options, addresses,
// folders, platform link and identity. The window shows the stored values and
// wires each editor to the slot that stores it.
class SystemSettingPanel : public QWidget
{
    Q_OBJECT

public:
    explicit SystemSettingPanel(QWidget *parent = nullptr);
    ~SystemSettingPanel() override;

    QPushButton *backButton() const;

    // The result database's password is not a setting of this page: it is in
    // the station file, empty until the installer enters the line's one. The
    // page says whether it is set; missing: configured without a password.
    static QString resultDatabaseNote(bool *missing = nullptr);
    void showResultDatabaseNote();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::SystemSettingPanel> ui;
};
