/*
 * Polls for the command file every 500 ms and signals on every tick it is present, while not busy
 * and in command-file mode. A receiver must therefore set busy or remove the file to stop the
 * signals repeating. The folder comes from the setting once, at construction.
 */
#include "platform/CommandFilePoller.h"

#include "platform/CommandFile.h"

CommandFilePoller::CommandFilePoller(QObject *parent)
    : QObject(parent)
    , m_folder(CommandFile::commandFolder())
{
    m_timer.setInterval(IntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &CommandFilePoller::AutoCheckTimer);
}

void CommandFilePoller::start()
{
    PlatformMessage m;
    m.icon = PlatformMessage::Icon::Information;
    m.title = QStringLiteral("提示");
    m.text = QStringLiteral("系统开始侦听控制指令");
    emit message(m);
    m_busy = false;
    m_timer.start();
}

void CommandFilePoller::stop()
{
    m_timer.stop();
}

void CommandFilePoller::AutoCheckTimer()
{
    if (m_busy || !m_commandFileMode)
        return;
    if (CommandFile::exists(m_folder))
        emit commandFileArrived();
}
