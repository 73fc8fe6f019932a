#pragma once

#include "WorkingDirectory.h"

#include "engine/Passage.h"
#include "foundation/ScanFrame.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <vector>

// Hand-made frame lists for the body-type steps.
namespace frames {

// `count` frames of one side approaching the front distance source: the
// distance falls by `step` mm per frame from `first`.
inline std::vector<ScanFrame> pass(bool left, int count, int first = 20000, int step = 50)
{
    std::vector<ScanFrame> list(count);
    for (int i = 0; i < count; ++i) {
        list[i].isLeft = left;
        list[i].distance = first - step * i;
    }
    return list;
}

// Applies `shape` to every frame with its index.
inline void shape(std::vector<ScanFrame> &list, const std::function<void(int, ScanFrame &)> &fn)
{
    for (size_t i = 0; i < list.size(); ++i)
        fn(static_cast<int>(i), list[i]);
}

// Indices of the usable frames.
inline std::vector<int> usable(const std::vector<ScanFrame> &list)
{
    std::vector<int> out;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].usable)
            out.push_back(static_cast<int>(i));
    }
    return out;
}

// Every index from `from` up to `to`, inclusive.
inline std::vector<int> range(int from, int to)
{
    std::vector<int> out;
    for (int i = from; i <= to; ++i)
        out.push_back(i);
    return out;
}

// Runs a test body in a fresh working directory holding the station file with
// the given Calibration/MeasureStr (no station file when `measureStr` is empty).
// A fresh working directory whose station file sets MeasureStr (none when empty).
class StationDir : public WorkingDirectory
{
public:
    explicit StationDir(const QByteArray &measureStr)
    {
        if (!measureStr.isEmpty())
            writeStationFile("[Calibration]\r\nMeasureStr=" + measureStr + "\r\n");
    }
};

} // namespace frames
