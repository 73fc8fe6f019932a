// Command files of the line's host program: any bytes parse into a document
// and a job without crashing or hanging.
#include "platform/CommandFile.h"
#include "platform/CommandFileReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto doc = CommandFileReader::parse(
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const VehicleJob job = CommandFile::vehicleJob(doc);
    (void)job.plate->size();
    return 0;
}
