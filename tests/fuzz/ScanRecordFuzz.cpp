// Side records from disk: any bytes must read without a crash or a hang.
#include "engine/Passage.h"
#include "engine/ScanRecordReader.h"
#include "engine/algorithms/MirrorTrimmer.h"
#include "engine/algorithms/OverallSizer.h"
#include "engine/algorithms/ProfilePreprocessor.h"
#include "foundation/RecordFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    RecordFile file;
    file.setData(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    Passage passage;
    ScannerGeometry left, right;
    left.isLeft = true;
    ScanRecordReader::ReadScanRecordLines(passage, left, right, file);
    // The frames read feed the measuring steps; they must cope with whatever came in.
    ProfilePreprocessor::FillDistanceGaps(passage);
    MirrorTrimmer::TrimMirrors(passage);
    OverallSizer::ComputeOverallSize(passage);
    return 0;
}
