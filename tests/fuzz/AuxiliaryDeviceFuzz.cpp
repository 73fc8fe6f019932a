// Scale and axle-sensor bytes, cut into any reads, and the axle block of a
// front record: decode without a crash, keep the scale's buffer to one
// unfinished frame, and evaluate any events read back in every mode.
#include "acquisition/camera/JpegProbe.h"
#include "acquisition/serial/AxleSensor.h"
#include "acquisition/serial/ScaleFrameDecoder.h"
#include "foundation/AxleBlock.h"
#include "station/AxleEvaluation.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t chunk = size_t(data[0] % 40) + 1;
    const uint8_t selector = data[1];
    data += 2;
    size -= 2;
    const char *bytes = reinterpret_cast<const char *>(data);

    ScaleFrameDecoder scale;
    for (size_t at = 0; at < size; at += chunk) {
        const size_t n = size - at < chunk ? size - at : chunk;
        if (scale.feed(bytes + at, int(n)) && (scale.weight() < 0 || scale.weight() > 999999))
            std::abort();
        if (scale.buffer().size() >= ScaleFrameDecoder::FrameSize)
            std::abort();
    }
    const QByteArray codes = AxleSensor::eventCodes(bytes, int(size));
    for (char c : codes)
        if (c != 'A' && c != 'B' && c != 'C')
            std::abort();

    const std::vector<AxleEvent> events = AxleBlock::parse(QByteArrayView(bytes, qsizetype(size)));
    // Events come only from a block.
    if (!events.empty() && !AxleBlock::holdsBlock(QByteArrayView(bytes, qsizetype(size))))
        std::abort();
    static const char *const categories[] = { "H11", "Q11", "B12", "G12" };
    static const char *const starts[] = { "2", "2.5", "3", "3.5", "4", "5", "", "9" };
    AxleEvaluation::Input in;
    in.category = QString::fromLatin1(categories[selector & 3]);
    in.startAxle = QString::fromLatin1(starts[(selector >> 2) & 7]);
    in.pinPosition = selector & 0x20;
    in.kingpin = int(selector) * 997 - 50000;
    in.axisDistance = selector & 0x40 ? -1000000 : 100;
    AxleEvaluation::evaluate(events, in);

    JpegProbe::probe(QByteArrayView(bytes, qsizetype(size)));
    return 0;
}
