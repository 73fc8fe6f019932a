// Scanner telegrams from the wire: any bytes, cut into reads of any size, must
// frame, parse (polar and cartesian) and decode (binary) without a crash, a
// read past a telegram's end or a hang.
#include "acquisition/leuze/AsciiRemoteProtocol.h"
#include "acquisition/leuze/Connection.h"
#include "acquisition/leuze/ROD4BinaryProtocol.h"
#include "acquisition/leuze/ScanTelegram.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Hands out the input in reads of a fixed size, then reports the link closed.
class ReplayConnection : public Leuze::Connection
{
public:
    ReplayConnection(const uint8_t *data, size_t size, int chunk)
        : m_data(data)
        , m_size(size)
        , m_chunk(chunk)
    { }

    int open() override { return 0; }
    bool isOpen() const override { return m_offset < m_size; }
    void close() override { m_offset = m_size; }
    int write(const char *, int length) override { return isOpen() ? length : 0; }
    int read(char *buffer, int capacity) override
    {
        const size_t count = std::min({ size_t(capacity), size_t(m_chunk), m_size - m_offset });
        std::memcpy(buffer, m_data + m_offset, count);
        m_offset += count;
        return int(count);
    }
    bool waitForReadyRead(int) override { return isOpen(); }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_offset = 0;
    int m_chunk;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int chunk = 1 + data[0] * 29; // 1 .. 7396 bytes a read
    const int beamCount = data[1] * 2; // 0 .. 510 beams
    data += 2;
    size -= 2;

    ReplayConnection ascii(data, size, chunk);
    Leuze::ROD4::AsciiRemoteProtocol protocol;
    protocol.setConnection(&ascii);
    protocol.setReceiveTimeout(0);
    Leuze::ROD4::ScanData scan;
    for (int failures = 0; failures < 2;) {
        char *text = nullptr;
        int length = 0;
        if (!protocol.receiveTelegram(&text, &length)) {
            if (!ascii.isOpen())
                ++failures;
            continue;
        }
        for (int beams : { beamCount, 235 }) {
            Leuze::ROD4::ScanTelegram::parsePolar(text, length, beams, scan);
            Leuze::ROD4::ScanTelegram::parseCartesian(text, length, beams, scan);
        }
        delete[] text;
    }

    ReplayConnection binary(data, size, chunk);
    Leuze::ROD4::ROD4BinaryProtocol decoder;
    decoder.setConnection(&binary);
    decoder.setReceiveTimeout(0);
    for (int failures = 0; failures < 2;) {
        if (!decoder.receiveBinaryTelegram() && !binary.isOpen())
            ++failures;
    }
    return 0;
}
