/*
 * Builds the side panels that cover the main window, then opens and closes them through one
 * PanelSlider, keeping an open flag per panel in m_panelOpen. The administrator pages open
 * directly only for an administrator; for anyone else the change-user panel slides in and keeps
 * the requested page in m_pendingPanel, which ChangeUserLogin opens after a successful login. The
 * 3D view counts as a panel too: it slides between its saved geometry and the shown geometry and
 * is never hidden.
 */
#include "station/PanelChrome.h"

#include "records/EventCounters.h"
#include "records/LoginSession.h"
#include "records/SeedPasswordReminder.h"
#include "station/CalibrationPanel.h"
#include "station/ChangeUserPanel.h"
#include "station/PanelSlider.h"
#include "station/PrintPreviewPanel.h"
#include "station/ReportQueryPanel.h"
#include "station/SystemSettingPanel.h"
#include "station/UsersPanel.h"
#include "ui_NoFramMain.h"

#include <QPalette>

PanelChrome::PanelChrome(QWidget *window, Ui::NoFramMain *ui)
    : QObject(window)
    , ui(ui)
{
    buildPanels(window);
}

void PanelChrome::buildPanels(QWidget *window)
{
    m_slider = new PanelSlider(AnimationMs, window);
    m_users = new UsersPanel(window);
    m_systemSetting = new SystemSettingPanel(window);
    m_calibration = new CalibrationPanel(window);
    m_reportQuery = new ReportQueryPanel(window);
    m_printPreview = new PrintPreviewPanel(window);
    m_changeUser = new ChangeUserPanel(window);
    const QList<QWidget *> pages { m_users, m_systemSetting, m_calibration, m_reportQuery,
        m_printPreview };
    // A closed panel is hidden: out of sight and out of the focus chain.
    for (QWidget *panel : pages) {
        // Each page starts at the hidden geometry, so its first slide comes in from there.
        panel->setGeometry(PanelHidden);
        panel->hide();
    }
    m_changeUser->setGeometry(ChangeUserHidden);
    m_changeUser->hide();
    // The panels cover the window: an opaque page colour of their own.
    for (QWidget *panel : pages + QList<QWidget *> { m_changeUser }) {
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, QColor(226, 233, 243));
        panel->setPalette(palette);
    }
}

void PanelChrome::closeAllPanels()
{
    for (Panel panel : { View3D, ReportQuery, PrintPreview, SystemSetting, Users, Calibration }) {
        QWidget *widget = panelWidget(panel);
        // A panel is closed when it is flagged open or when its top still lies above 200 pixels,
        // which also catches one whose flag is false but which still sits in view. The 3D view
        // goes back to View3DHome and the others go to PanelHidden.
        if (m_panelOpen[panel] || widget->geometry().top() < 200) {
            m_slider->slide(widget, panel == View3D ? View3DHome : PanelHidden, panel != View3D);
            m_panelOpen[panel] = false;
        }
    }
    // The change-user panel counts as open while it is flagged or at least 51 pixels tall. Closing
    // it also drops any page waiting for a login.
    if (m_panelOpen[ChangeUser] || m_changeUser->height() >= 51) {
        m_slider->slide(m_changeUser, ChangeUserHidden, true);
        m_panelOpen[ChangeUser] = false;
        m_pendingPanel = NoPage;
    }
}

QWidget *PanelChrome::panelWidget(Panel panel) const
{
    switch (panel) {
    case View3D:
        return ui->widget_3D;
    case ReportQuery:
        return m_reportQuery;
    case PrintPreview:
        return m_printPreview;
    case SystemSetting:
        return m_systemSetting;
    case Users:
        return m_users;
    case Calibration:
        return m_calibration;
    case ChangeUser:
    case PanelCount:
        break;
    }
    // ChangeUser and the PanelCount sentinel both fall through to the change-user panel.
    return m_changeUser;
}

void PanelChrome::togglePanel(Panel panel, QWidget *widget)
{
    // The flag sets the direction. A closed panel is shown and raised before it slides, so it is
    // visible and on top during the animation.
    const bool opening = !m_panelOpen[panel];
    if (opening) {
        widget->show();
        widget->raise();
    }
    m_slider->slide(widget, opening ? PanelShown : PanelHidden, !opening);
    m_panelOpen[panel] = opening;
}

void PanelChrome::adminPanel(Panel panel, QWidget *widget, PendingPage page)
{
    if (LoginSession::isAdministrator())
        togglePanel(panel, widget);
    else
        openChangeUser(page);
}

void PanelChrome::openChangeUser(PendingPage page)
{
    m_changeUser->hideErrors();
    // The panel is reset to the hidden geometry before it is shown, so the slide always starts
    // from the same place, whatever geometry it was left at.
    m_changeUser->setGeometry(ChangeUserHidden);
    m_changeUser->show();
    m_changeUser->raise();
    m_slider->slide(m_changeUser, ChangeUserShown);
    m_panelOpen[ChangeUser] = true;
    // The requested page waits here until ChangeUserLogin opens it. NoPage means none.
    m_pendingPanel = page;
}

void PanelChrome::closeChangeUser()
{
    m_panelOpen[ChangeUser] = false;
    m_slider->slide(m_changeUser, ChangeUserHidden, true);
}

void PanelChrome::widgetUsersInOut()
{
    adminPanel(Users, m_users, UsersPage);
}

void PanelChrome::widgetSystemSettingInOut()
{
    adminPanel(SystemSetting, m_systemSetting, SystemSettingPage);
}

void PanelChrome::widgetCalibrationInOut()
{
    adminPanel(Calibration, m_calibration, CalibrationPage);
}

void PanelChrome::widgetReportQueryInOut()
{
    togglePanel(ReportQuery, m_reportQuery);
}

void PanelChrome::widgetPrintPreviewInOut()
{
    // The preview is rebuilt on every toggle, including the one that closes it.
    m_printPreview->buildPreview();
    togglePanel(PrintPreview, m_printPreview);
}

void PanelChrome::PreviewClose()
{
    if (m_panelOpen[PrintPreview])
        togglePanel(PrintPreview, m_printPreview);
}

void PanelChrome::widgetChangeUserInOut()
{
    // This only ever closes. A panel flagged open or still taller than 5 pixels is slid away, and
    // a closed one is left alone.
    if (m_panelOpen[ChangeUser] || m_changeUser->height() > 5)
        closeChangeUser();
}

void PanelChrome::ChangeUserLogin()
{
    // A failed change returns early, so the panel stays open and the pending page is kept.
    if (!m_changeUser->changeUser())
        return;
    ui->le_surveyor->setText(LoginSession::userName());
    closeChangeUser();
    // The role is checked again after the switch, since the new account may lack it.
    if (!LoginSession::isAdministrator()) {
        // The administrator pages close for an account without the role.
        for (Panel panel : { Users, SystemSetting, Calibration }) {
            if (m_panelOpen[panel])
                togglePanel(panel, panelWidget(panel));
        }
    }
    if (LoginSession::isAdministrator())
        emit info(administratorStatus());
    if (const QString reminder = SeedPasswordReminder::forCurrentUser(); !reminder.isEmpty())
        emit info(reminder);
    // The pending page is taken and cleared before it is opened, so the open below starts with no
    // page pending.
    const int page = m_pendingPanel;
    m_pendingPanel = NoPage;
    openPendingPage(page);
    m_pendingPanel = NoPage;
}

QString PanelChrome::administratorStatus()
{
    return QStringLiteral("管理员 %1 已登录：%2")
        .arg(LoginSession::userName(), EventCounters::current().text());
}

void PanelChrome::openPendingPage(int page)
{
    switch (page) {
    case SystemSettingPage:
        widgetSystemSettingInOut();
        break;
    case UsersPage:
        widgetUsersInOut();
        break;
    case CalibrationPage:
        widgetCalibrationInOut();
        break;
    default:
        break;
    }
}

void PanelChrome::widget3DResize()
{
    // The 3D view's geometry is saved once, on the first call. Every later shrink slides back to
    // that saved geometry.
    if (m_saved3DGeometry.isNull())
        m_saved3DGeometry = ui->widget_3D->geometry();
    // The view is raised only when it grows to PanelShown, so that it covers the widgets beneath
    // it.
    if (!m_panelOpen[View3D])
        ui->widget_3D->raise();
    m_slider->slide(ui->widget_3D, m_panelOpen[View3D] ? m_saved3DGeometry : PanelShown);
    m_panelOpen[View3D] = !m_panelOpen[View3D];
}
