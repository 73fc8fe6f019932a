// Telegram text from a scanner as the side and front drivers handle it: parse,
// background accumulation, object detection and the frame profile must cope
// with any bytes without a crash or a read past the end.
#include "acquisition/ROD4Scanner.h"
#include "acquisition/ROD4ScannerFront.h"
#include "acquisition/leuze/ScanTelegram.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static ROD4Scanner *side = [] {
        auto *s = new ROD4Scanner(true);
        s->setBeamWindow(265, 300, 0);
        s->buildSyntheticBackground(6000, 4500);
        return s;
    }();
    static ROD4ScannerFront *front = [] {
        // The front scanner's debug log goes to the working folder.
        static QTemporaryDir workdir;
        QDir::setCurrent(workdir.path());
        auto *f = new ROD4ScannerFront;
        f->setBeamWindow(480, 515, 0);
        f->buildSyntheticBackground(60000, 1900);
        return f;
    }();
    const char *text = reinterpret_cast<const char *>(data);
    const int length = int(size);
    for (bool cartesian : { false, true }) {
        Leuze::ROD4::ScanData scan;
        if (!Leuze::ROD4::ScanTelegram::parse(text, length, 35, cartesian, scan))
            continue;
        if (side->detectObject(scan, 2))
            side->fillScanFrame(scan);
        front->detectObject(scan, 3);
    }
    front->setState(9);
    front->handleTelegram(text, length);
    return 0;
}
