#pragma once

#include <QWidget>

#include <memory>

class QPushButton;

namespace Ui {
class SystemSettingPanel;
}

// The system settings page. It holds the operator options the workflow reads
// (automatic command-file checking, length measuring method); the device and
// network editors join it later.
class SystemSettingPanel : public QWidget
{
    Q_OBJECT

public:
    explicit SystemSettingPanel(QWidget *parent = nullptr);
    ~SystemSettingPanel() override;

    // Shows the stored options; called before the editors are wired.
    void showOptions(bool autoCheck, int measureMethod);
    QPushButton *backButton() const;

signals:
    void autoCheckChanged(bool on);

public slots:
    // Stores "V1.0/AutoCheck" at once.
    void setAutoCheck(bool on);
    // Stores "V1.0/MeasureMethod" (1 relative, 2 absolute) at once.
    void setMeasureMethod();

private:
    std::unique_ptr<Ui::SystemSettingPanel> ui;
};
