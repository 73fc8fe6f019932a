#pragma once

#include <QObject>
#include <QRect>

class CalibrationPanel;
class ChangeUserPanel;
class PanelSlider;
class PrintPreviewPanel;
class ReportQueryPanel;
class SystemSettingPanel;
class UsersPanel;
class QWidget;

namespace Ui {
class NoFramMain;
}

// The side panels of the window: the pages that slide in over it (users,
// settings, calibration, report query, print preview), the change-of-user
// panel that guards the administrator pages, and the enlarged 3D view.
class PanelChrome : public QObject
{
    Q_OBJECT

public:
    // The side panels in the order Escape closes them.
    enum Panel {
        View3D,
        ReportQuery,
        PrintPreview,
        SystemSetting,
        Users,
        Calibration,
        ChangeUser,
        PanelCount
    };
    // Page to open after a successful change of user.
    enum PendingPage { NoPage = 0, SystemSettingPage = 1, UsersPage = 2, CalibrationPage = 3 };

    // The window design's rectangles.
    static constexpr QRect PanelShown { 0, 20, 1280, 700 };
    static constexpr QRect PanelHidden { 0, 719, 1280, 720 };
    static constexpr QRect ChangeUserShown { 0, 20, 1280, 720 };
    static constexpr QRect ChangeUserHidden { 0, 20, 1280, 0 };
    static constexpr QRect View3DHome { 378, 426, 520, 270 };
    static constexpr int AnimationMs = 300;

    // The administrator's status line: who is logged in and the event counters.
    static QString administratorStatus();

    // Builds the panels, closed, as children of window.
    PanelChrome(QWidget *window, Ui::NoFramMain *ui);

    UsersPanel *users() const { return m_users; }
    SystemSettingPanel *systemSetting() const { return m_systemSetting; }
    CalibrationPanel *calibration() const { return m_calibration; }
    ReportQueryPanel *reportQuery() const { return m_reportQuery; }
    PrintPreviewPanel *printPreview() const { return m_printPreview; }
    ChangeUserPanel *changeUser() const { return m_changeUser; }

    bool isPanelOpen(Panel panel) const { return m_panelOpen[panel]; }
    int pendingPanel() const { return m_pendingPanel; }
    // Escape: every open panel closes, the 3D view goes home.
    void closeAllPanels();

signals:
    // A line for the window's information label.
    void info(const QString &text);

public slots:
    void widgetUsersInOut();
    void widgetSystemSettingInOut();
    void widgetReportQueryInOut();
    void widgetPrintPreviewInOut();
    void widgetCalibrationInOut();
    void widgetChangeUserInOut();
    void ChangeUserLogin();
    void PreviewClose();
    void widget3DResize();

private:
    void buildPanels(QWidget *window);
    QWidget *panelWidget(Panel panel) const;
    void togglePanel(Panel panel, QWidget *widget);
    void adminPanel(Panel panel, QWidget *widget, PendingPage page);
    void openChangeUser(PendingPage page);
    void closeChangeUser();
    void openPendingPage(int page);

    Ui::NoFramMain *ui;
    PanelSlider *m_slider = nullptr;
    UsersPanel *m_users = nullptr;
    SystemSettingPanel *m_systemSetting = nullptr;
    CalibrationPanel *m_calibration = nullptr;
    ReportQueryPanel *m_reportQuery = nullptr;
    PrintPreviewPanel *m_printPreview = nullptr;
    ChangeUserPanel *m_changeUser = nullptr;

    bool m_panelOpen[PanelCount] = {};
    int m_pendingPanel = NoPage;
    QRect m_saved3DGeometry;
};
