#pragma once

#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>

// One temporary file reused across fuzz runs, for readers that take a path.
// Returns the file's path holding exactly the given bytes, or an empty string.
inline QString fuzzInputFile(const uint8_t *data, size_t size)
{
    static QTemporaryFile file;
    if (!file.isOpen() && !file.open())
        return {};
    file.resize(0);
    file.seek(0);
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.flush();
    return file.fileName();
}
