/*
 * Connects the main window to the lane host's link. Commands from RemoteHostLink are dispatched to
 * window actions in remoteCommand(). The status and result datagrams are filled from the window's
 * result fields and handed back to the link to send. The window, its generated UI and the engine
 * are held by reference; the link and the tray icon are children of this object.
 */
#include "station/RemoteControl.h"

#include "engine/Gantrix.h"
#include "foundation/LoggingCategories.h"
#include "station/NoFramMain.h"
#include "station/PlatformLink.h"
#include "station/RemoteControlProtocol.h"
#include "station/RemoteHostLink.h"
#include "station/ReportPages.h"
#include "ui_NoFramMain.h"

#include <QComboBox>
#include <QIcon>
#include <QSystemTrayIcon>

RemoteControl::RemoteControl(
    NoFramMain &window, Ui::NoFramMain *ui, Gantrix &engine, PlatformLink *platformLink)
    : QObject(&window)
    , m_window(window)
    , ui(ui)
    , m_engine(engine)
    , m_platformLink(platformLink)
    , m_link(new RemoteHostLink(this))
{
    connect(m_link, &RemoteHostLink::commandReceived, this, &RemoteControl::remoteCommand);
}

void RemoteControl::start()
{
    // Commands wait while a platform call runs; they are read when it ends.
    m_link->listen(
        [this] {
            // The status is rebuilt from the window's fields each time the link calls this, so it
            // carries whatever is displayed then. The fields stay text here; the protocol turns
            // them into integers.
            RemoteControlProtocol::Status status;
            status.engineStatus = m_engine.Status();
            status.statusCode = m_window.statusCode();
            status.serialNumber = ui->le_Serialnumber->text();
            status.length = ui->le_length_m->text();
            status.width = ui->le_width_m->text();
            status.height = ui->le_height_m->text();
            status.leftFender = ui->le_LeftFender_m->text();
            status.rightFender = ui->le_RightFender_m->text();
            status.cargoWidth = ui->le_CargoboxWidth_m->text();
            status.cargoHeight = ui->le_CargoboxHeight_m->text();
            status.cargoLength = ui->le_CargoboxLength_m->text();
            status.curbWeight = ui->le_TotalWeight_m->text();
            status.axleDistances = { ui->le_AxisDis1_m->text(), ui->le_AxisDis2_m->text(),
                ui->le_AxisDis3_m->text(), ui->le_AxisDis4_m->text() };
            return status;
        },
        [this] { return m_platformLink->isBusy(); });
    m_trayIcon = new QSystemTrayIcon(QIcon(QStringLiteral(":/Corvanta/Resources/truck.svg")), this);
    m_trayIcon->setToolTip(QStringLiteral("车辆外廓尺寸测量系统"));
    // The icon is created in any case but shown only where the desktop offers a system tray.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_trayIcon->show();
    m_window.setStatusCode(1);
}

// Remote commands of the lane host, taken by the link from V1.0/ServerIP only.
void RemoteControl::readPendingDatagrams()
{
    m_link->readPendingDatagrams();
}

void RemoteControl::remoteCommand(const RemoteControlProtocol::Command &command)
{
    using Protocol = RemoteControlProtocol;
    // Any code without a case here is ignored.
    switch (command.code) {
    case Protocol::SystemInit:
        m_window.CvSystemInit();
        break;
    case Protocol::SystemShutdown:
        m_window.CvSystemSystemShutdown();
        break;
    case Protocol::BuildBackground:
        m_window.CvSystemBuildBackground();
        break;
    case Protocol::NewMeasurement:
        m_window.NewMeasurement();
        break;
    case Protocol::StartMeasure: {
        // The axle-start selector is a list only where axle distances are measured.
        auto *startAxis = m_window.findChild<QComboBox *>(QStringLiteral("cb_StartAxis"));
        // Both indexes are checked against the combo boxes before anything changes, so a rejected
        // command leaves the form as it was. For example, index 3 against a three-item list is
        // rejected. When the window has no start-axle selector, only the inspection kind is
        // checked.
        if (command.checkTypeIndex >= ui->cb_CheckType->count()
            || (startAxis && command.startAxisIndex >= startAxis->count())) {
            qCWarning(lcStation) << "remote control: command 7 ignored: inspection kind"
                                 << command.checkTypeIndex << "or start axle"
                                 << command.startAxisIndex << "is not in the list";
            return;
        }
        // The category and both selections are set before StartMeasure() is called.
        ui->cb_VehicleType->setEditText(command.category);
        ui->cb_CheckType->setCurrentIndex(command.checkTypeIndex);
        if (startAxis)
            startAxis->setCurrentIndex(command.startAxisIndex);
        m_window.StartMeasure();
        break;
    }
    case Protocol::SaveData:
        m_window.savedata();
        break;
    case Protocol::GoBack:
        // Paging commands do nothing when the window has no ReportPages child.
        if (auto *pages = m_window.findChild<ReportPages *>())
            pages->goback();
        break;
    case Protocol::GoNext:
        if (auto *pages = m_window.findChild<ReportPages *>())
            pages->gonext();
        break;
    case Protocol::CloseWindow:
        m_window.close();
        break;
    default:
        break;
    }
}

// The status datagram, every 100 ms in remote-control mode.
void RemoteControl::UdpSenderData()
{
    m_link->sendStatus();
}

// The result datagram in the Orvel text format, after a save.
void RemoteControl::UdpSenderDataOrvel()
{
    // Only width, height, length, left fender and four axle distances come from the window;
    // orvelDatagram() adds the remaining fields as fixed text.
    RemoteControlProtocol::OrvelResult result;
    result.width = ui->le_width_m->text();
    result.height = ui->le_height_m->text();
    result.length = ui->le_length_m->text();
    result.leftFender = ui->le_LeftFender_m->text();
    result.axleDistances = { ui->le_AxisDis1_m->text(), ui->le_AxisDis2_m->text(),
        ui->le_AxisDis3_m->text(), ui->le_AxisDis4_m->text() };
    m_link->sendResult(result);
}

void RemoteControl::SendDatagramOrvel(QByteArray &datagram)
{
    // Sends a datagram that is already built, without reading the window's fields.
    m_link->sendResultDatagram(datagram);
}
