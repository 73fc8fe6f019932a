// Light-curtain records: any bytes read and search without a crash or a hang.
#include "FuzzInputFile.h"

#include "engine/Passage.h"
#include "engine/algorithms/KingpinLocator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzInputFile(data, size);
    if (path.isEmpty())
        return 0;
    Passage passage;
    KingpinLocator::ReadPinRecord(passage, path);
    return 0;
}
