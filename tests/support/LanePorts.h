#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>

// The geometry of the sample lane: keys of the station file's [Calibration]
// section, one per line.
inline const QByteArray LaneGeometry = "HeightLeft=4500\nHeightRight=4500\nOffsetLeft=-1708\n"
                                       "OffsetRight=1708\nLeftX=6000\nLeftY=4500\nRightX=6000\n"
                                       "RightY=4500\nFrontStart=280\nFrontEnd=515\nFrontX=60000\n"
                                       "FrontY=1900\nHeightFront=1900\nFront2Start=20000\n";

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
