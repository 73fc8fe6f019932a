// Light-curtain byte stream: any bytes, cut into any reads, decode without a
// crash, keep the receive buffer small and give only well-formed patterns.
#include "acquisition/serial/CurtainMessageDecoder.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // First byte: beam count (may be out of range); second: read size.
    const int rays = int(int8_t(data[0]));
    const size_t chunk = size_t(data[1] % 80) + 1;
    data += 2;
    size -= 2;
    CurtainMessageDecoder decoder(rays);
    const int expected = 8 * decoder.beamBytes();
    for (size_t at = 0; at < size; at += chunk) {
        const size_t n = size - at < chunk ? size - at : chunk;
        const bool decoded = decoder.feed(reinterpret_cast<const char *>(data + at), int(n));
        if (decoder.buffer().size() > CurtainMessageDecoder::MessageSize + qsizetype(n))
            std::abort();
        if (decoded) {
            if (decoder.pattern().size() != expected)
                std::abort();
            for (char c : decoder.pattern())
                if (c != '0' && c != '1')
                    std::abort();
        }
    }
    return 0;
}
