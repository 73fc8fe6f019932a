/*
 * Turns SIGTERM and SIGINT into an orderly exit of the Qt event loop through a self-pipe: the
 * handler writes the signal number as one byte into one end of a Unix socket pair, a
 * QSocketNotifier on the other end wakes the event loop, and stop() reads that byte and exits with
 * status 0. The socket pair is file-static, so the handlers belong to whichever object holds it,
 * and the destructor restores default handling before closing both ends.
 */
#include "LiveStopSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>

#include <sys/socket.h>
#include <unistd.h>

namespace {

int stopSockets[2] = { -1, -1 };

extern "C" void liveStopHandler(int signal)
{
    const char byte = char(signal);
    // Nothing else is safe in a signal handler; a full socket means a stop is pending already.
    [[maybe_unused]] const ssize_t written = ::write(stopSockets[1], &byte, 1);
}

void liveStopSignals(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing with EINTR
    // in the event loop.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace

LiveStopSignal::LiveStopSignal()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, stopSockets) != 0) {
        std::perror("gantrix-cli live: no stop signal handling");
        return;
    }
    m_notifier = new QSocketNotifier(stopSockets[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LiveStopSignal::stop);
    liveStopSignals(liveStopHandler);
}

LiveStopSignal::~LiveStopSignal()
{
    if (!m_notifier)
        return;
    // Default handling comes back before the sockets close, so a signal after this point ends the
    // process rather than writing to a closed descriptor.
    liveStopSignals(SIG_DFL);
    delete m_notifier;
    ::close(stopSockets[0]);
    ::close(stopSockets[1]);
    stopSockets[0] = stopSockets[1] = -1;
}

void LiveStopSignal::stop()
{
    char byte = 0;
    // A failed or empty read leaves the loop running.
    if (::read(stopSockets[0], &byte, 1) != 1)
        return;
    std::fprintf(stderr, "gantrix-cli live: stopped by signal %d\n", int(byte));
    QCoreApplication::exit(0);
}
