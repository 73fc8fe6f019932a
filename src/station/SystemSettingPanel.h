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

private:
    std::unique_ptr<Ui::SystemSettingPanel> ui;
};
