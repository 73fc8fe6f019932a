/*
 * Connects the lane host's command datagrams to LiveStation. The constructor routes the link's
 * commandReceived signal to command(). start() makes the link listen and hands it a callback, so
 * each status is built on demand from the station's current state. command() maps each protocol
 * code to one station call: command 7 first checks its two list indices, the stored-record
 * commands are only logged, and unknown codes are dropped.
 */
#include "LiveRemoteControl.h"

#include "LiveStation.h"
#include "engine/Gantrix.h"
#include "station/RemoteHostLink.h"

#include <cstdio>
#include <iterator>

namespace {

// The window's lists that command 7 indexes: the inspection kinds (在用车,
// 新车) and the start axles of the axle-distance evaluation.
constexpr int RemoteCheckTypeCount = 2;
// Indexed by the command's startAxisIndex: with six entries, index 1 gives "2.5" and index 6 is
// refused.
const char *const RemoteStartAxles[] = { "2", "2.5", "3", "3.5", "4", "5" };

void remoteSay(const QString &line)
{
    std::fprintf(stderr, "gantrix-cli live: %s\n", line.toUtf8().constData());
}

} // namespace

LiveRemoteControl::LiveRemoteControl(LiveStation &station, RemoteHostLink &link)
    : m_station(station)
    , m_link(link)
{
    // Connected at construction, so commands received once start() has made the link listen reach
    // command().
    connect(&m_link, &RemoteHostLink::commandReceived, this, &LiveRemoteControl::command);
}

bool LiveRemoteControl::start()
{
    // The callback captures this and calls status() whenever the link needs a status.
    if (!m_link.listen([this] { return status(); }))
        return false;
    remoteSay("remote control: commands on " + m_link.commandAddress());
    return true;
}

void LiveRemoteControl::command(const RemoteControlProtocol::Command &command)
{
    using Protocol = RemoteControlProtocol;
    switch (command.code) {
    case Protocol::SystemInit:
        m_station.systemInit();
        break;
    case Protocol::SystemShutdown:
        m_station.systemShutdown();
        break;
    case Protocol::BuildBackground:
        m_station.buildBackground();
        break;
    case Protocol::NewMeasurement:
        m_station.newMeasurement();
        break;
    case Protocol::StartMeasure:
        if (command.checkTypeIndex >= RemoteCheckTypeCount
            || command.startAxisIndex >= int(std::size(RemoteStartAxles))) {
            remoteSay(
                QStringLiteral("remote control: command 7 ignored: inspection kind %1 or start "
                               "axle %2 is not in the list")
                    .arg(command.checkTypeIndex)
                    .arg(command.startAxisIndex));
            return;
        }
        // The inspection kind chooses the limits of a judgement; without a
        // job there is none, so it is only checked.
        m_station.startMeasure(
            command.category, QString::fromLatin1(RemoteStartAxles[command.startAxisIndex]));
        break;
    case Protocol::SaveData:
        m_station.save();
        break;
    case Protocol::GoBack:
    case Protocol::GoNext:
        remoteSay(
            QStringLiteral("remote control: command %1 ignored: stored records are shown by the "
                           "station window only")
                .arg(command.code));
        break;
    case Protocol::CloseWindow:
        m_station.leave();
        break;
    default:
        break;
    }
}

RemoteControlProtocol::Status LiveRemoteControl::status() const
{
    // Read fresh on each call, so the host sees the station's status code, serial number and shown
    // result as they are at that moment.
    RemoteControlProtocol::Status s;
    s.engineStatus = m_station.engine().Status();
    s.statusCode = m_station.statusCode();
    s.serialNumber = m_station.serialNumber();
    const LiveResult &r = m_station.shownResult();
    s.length = r.length;
    s.width = r.width;
    s.height = r.height;
    s.leftFender = r.leftFender;
    s.rightFender = r.rightFender;
    s.cargoWidth = r.cargoWidth;
    s.cargoHeight = r.cargoHeight;
    s.cargoLength = r.cargoLength;
    s.curbWeight = r.curbWeight;
    s.axleDistances = r.axleDistances;
    return s;
}
