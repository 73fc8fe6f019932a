#pragma once

// One widget application for the station test program (offscreen).

#include <QApplication>

namespace stationtest {

inline void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "station_tests";
    static char *argv[] = { name, nullptr };
    new QApplication(argc, argv);
}

} // namespace stationtest
