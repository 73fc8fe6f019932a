#include "station/RemoteControl.h"

#include "engine/Gantrix.h"
#include "foundation/LoggingCategories.h"
#include "foundation/StationSettings.h"
#include "foundation/UserSettings.h"
#include "station/NoFramMain.h"
#include "station/PlatformLink.h"
#include "station/RemoteControlProtocol.h"
#include "station/ReportPages.h"
#include "ui_NoFramMain.h"

#include <QComboBox>
#include <QHostAddress>
#include <QIcon>
#include <QNetworkDatagram>
#include <QSystemTrayIcon>
#include <QUdpSocket>

RemoteControl::RemoteControl(
    NoFramMain &window, Ui::NoFramMain *ui, Gantrix &engine, PlatformLink *platformLink)
    : QObject(&window)
    , m_window(window)
    , ui(ui)
    , m_engine(engine)
    , m_platformLink(platformLink)
{
    m_serverIP = UserSettings::optionText("V1.0/ServerIP");
    m_serverPort = quint16(UserSettings::optionText("V1.0/ServerPort").toUInt());
    if (QVariant(StationSettings::value(QStringLiteral("Calibration/Orvel"), "0")).toBool()) {
        m_orvelSocket = new QUdpSocket(this);
        m_orvelSocket->setObjectName(QStringLiteral("orvelSocket"));
    }
}

void RemoteControl::start()
{
    m_commandSocket = new QUdpSocket(this);
    m_commandSocket->setObjectName(QStringLiteral("commandSocket"));
    const QHostAddress address(UserSettings::optionText("V1.0/LocalIP"));
    const quint16 port = quint16(UserSettings::optionText("V1.0/LocalPort").toUInt());
    if (!m_commandSocket->bind(address, port)) {
        qCWarning(lcStation) << "remote control: cannot listen on" << address.toString() << port
                             << m_commandSocket->errorString();
    }
    connect(m_commandSocket, &QUdpSocket::readyRead, this, &RemoteControl::readPendingDatagrams);
    m_statusTimer.setInterval(100);
    connect(&m_statusTimer, &QTimer::timeout, this, &RemoteControl::UdpSenderData);
    m_statusTimer.start();
    m_trayIcon = new QSystemTrayIcon(QIcon(QStringLiteral(":/Corvanta/Resources/truck.svg")), this);
    m_trayIcon->setToolTip(QStringLiteral("车辆外廓尺寸测量系统"));
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_trayIcon->show();
    m_window.setStatusCode(1);
}

// Remote commands of the lane host. Only the configured host (V1.0/ServerIP)
// commands the station; datagrams from elsewhere, of a wrong length or with an
// unknown command are logged and ignored.
void RemoteControl::readPendingDatagrams()
{
    // Commands wait while a platform call runs; they are read when it ends.
    if (!m_commandSocket || m_platformLink->isBusy())
        return;
    while (m_commandSocket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_commandSocket->receiveDatagram();
        if (!RemoteControlProtocol::isFromPeer(datagram.senderAddress(), m_serverIP)) {
            qCWarning(lcStation).noquote()
                << "remote control: datagram from" << datagram.senderAddress().toString()
                << "ignored; commands are taken from V1.0/ServerIP" << m_serverIP << "only";
            continue;
        }
        remoteCommand(datagram.data());
    }
}

void RemoteControl::remoteCommand(const QByteArray &datagram)
{
    using Protocol = RemoteControlProtocol;
    const Protocol::Command command = Protocol::decode(datagram);
    if (!command.isValid()) {
        qCWarning(lcStation).noquote() << "remote control: datagram of" << datagram.size()
                                       << "bytes ignored:" << command.error;
        return;
    }
    qCInfo(lcStation) << "remote command" << command.code;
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
        if (command.checkTypeIndex >= ui->cb_CheckType->count()
            || (startAxis && command.startAxisIndex >= startAxis->count())) {
            qCWarning(lcStation) << "remote control: command 7 ignored: inspection kind"
                                 << command.checkTypeIndex << "or start axle"
                                 << command.startAxisIndex << "is not in the list";
            return;
        }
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
    if (!m_commandSocket)
        return;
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
    // A datagram that cannot be sent is dropped; the next one follows in 100 ms.
    m_commandSocket->writeDatagram(
        RemoteControlProtocol::statusDatagram(status), QHostAddress(m_serverIP), m_serverPort);
}

// The result datagram in the Orvel text format, after a save.
void RemoteControl::UdpSenderDataOrvel()
{
    RemoteControlProtocol::OrvelResult result;
    result.width = ui->le_width_m->text();
    result.height = ui->le_height_m->text();
    result.length = ui->le_length_m->text();
    result.leftFender = ui->le_LeftFender_m->text();
    result.axleDistances = { ui->le_AxisDis1_m->text(), ui->le_AxisDis2_m->text(),
        ui->le_AxisDis3_m->text(), ui->le_AxisDis4_m->text() };
    QByteArray datagram = RemoteControlProtocol::orvelDatagram(result);
    SendDatagramOrvel(datagram);
}

void RemoteControl::SendDatagramOrvel(QByteArray &datagram)
{
    if (!m_orvelSocket)
        return;
    if (m_orvelSocket->writeDatagram(datagram, QHostAddress(m_serverIP), m_serverPort) < 0)
        qCWarning(lcStation) << "result datagram not sent:" << m_orvelSocket->errorString();
}
