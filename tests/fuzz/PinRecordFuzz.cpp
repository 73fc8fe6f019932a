// Light-curtain records: any bytes read and search without a crash or a hang.
#include "engine/Passage.h"
#include "engine/algorithms/KingpinLocator.h"

#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryFile file;
    if (!file.isOpen() && !file.open())
        return 0;
    file.resize(0);
    file.seek(0);
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.flush();
    Passage passage;
    KingpinLocator::ReadPinRecord(passage, file.fileName());
    return 0;
}
