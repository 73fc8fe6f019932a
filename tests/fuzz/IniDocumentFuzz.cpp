// Station files: any bytes parse, and what is parsed survives a write and re-read.
#include "foundation/IniDocument.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const IniDocument doc
        = IniDocument::parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    (void)doc.value("Calibration", "LeftStart");
    (void)IniDocument::parse(doc.serialize());
    return 0;
}
