// Release descriptions of the updater: any bytes give a stamp or nothing, and
// a stamp that reads as a time is exactly twelve digits.
#include "platform/UpdateChecker.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString stamp = UpdateChecker::releaseStampOf(
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QDateTime time = UpdateChecker::stampTime(stamp);
    if (time.isValid() && time.toString(QStringLiteral("yyyyMMddhhmm")) != stamp)
        std::abort();
    return 0;
}
