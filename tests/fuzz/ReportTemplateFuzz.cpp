// Report templates are the installation's files: any bytes are filled without
// a crash, and a template without placeholders stays byte for byte.
#include "records/MeasureReport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const QHash<QString, QString> values = {
        { QStringLiteral("PlateNo"), QStringLiteral("苏A<&>$PlateNo$") },
        { QStringLiteral("dept"), QString() },
    };
    const QByteArray out = MeasureReport::substitute(text, values);
    if (!text.contains('$') && out != text)
        std::abort();
    return 0;
}
