// Background files: any bytes load without a crash.
#include "FuzzInputFile.h"

#include "foundation/BackgroundFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzInputFile(data, size);
    if (path.isEmpty())
        return 0;
    ScannerGeometry g;
    BackgroundFile::read(path, g);
    return 0;
}
