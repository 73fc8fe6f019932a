#pragma once

#include <QHostAddress>
#include <QTcpServer>

// Ports for a simulated lane on the loopback: one port free on both side
// scanner addresses (127.0.0.1 and 127.0.0.2), one for the front scanner and,
// when asked, one more on both addresses (the cameras).
inline bool freeLanePorts(int &sides, int &front, int *both = nullptr)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        QTcpServer a, b, c, d, e;
        if (!a.listen(QHostAddress("127.0.0.1"), 0)
            || !b.listen(QHostAddress("127.0.0.2"), a.serverPort())
            || !c.listen(QHostAddress("127.0.0.1"), 0))
            continue;
        if (both
            && (!d.listen(QHostAddress("127.0.0.1"), 0)
                || !e.listen(QHostAddress("127.0.0.2"), d.serverPort())))
            continue;
        sides = a.serverPort();
        front = c.serverPort();
        if (both)
            *both = d.serverPort();
        return true;
    }
    return false;
}
