#pragma once

#include <QCoreApplication>

// The socket tests need an event loop on the test thread: one application
// object for the whole test program, made on first use.
inline void ensureEventLoopApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "acquisition_tests";
    static char *argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
}
