// Answers of the inspection platform: any text parses or is refused, and a
// parsed answer gives a job.
#include "platform/PlatformAnswer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const PlatformAnswer answer = PlatformAnswer::parse(
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (answer.status == PlatformAnswer::Status::Parsed)
        (void)answer.vehicleJob(QString());
    return 0;
}
