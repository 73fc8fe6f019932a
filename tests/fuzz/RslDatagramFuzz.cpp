// RSL 430 datagrams: any bytes, as one datagram or split into several, with a
// background so that complete scans run the detection.
#include "acquisition/RSL430Socket.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "RslDatagramFuzz";
    static char *argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    static RSL430Socket *rsl = [] {
        auto *r = new RSL430Socket(0);
        r->buildBackground(5500, 1900);
        return r;
    }();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)rsl->handleDatagram(bytes);
    // A leading byte picks a cut: the rest as two datagrams.
    if (size > 1) {
        const qsizetype cut = 1 + qsizetype(data[0]) * qsizetype(size - 1) / 256;
        (void)rsl->handleDatagram(bytes.mid(1, cut));
        (void)rsl->handleDatagram(bytes.mid(1 + cut));
    }
    return 0;
}
