// Passages no vehicle should produce: the pipeline of every body type completes
// on them without reading out of range or dividing by zero, with a result or
// as no_vehicle.
#include "RecordBuilder.h"
#include "WorkingDirectory.h"

#include "engine/Gantrix.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

struct Shape {
    const char *name;
    int leftFrames;
    int rightFrames;
    int step; // mm of travel per frame
    int beams; // beams per frame line (the header says 235)
    bool allNear; // every beam in front of the background
};

const Shape shapes[] = {
    { "one side empty", 300, 0, 40, 235, false },
    { "single frame", 1, 1, 40, 235, false },
    { "zero travel", 300, 300, 0, 235, false },
    { "short frames", 250, 250, 40, 12, false },
    { "everything near", 250, 250, 40, 235, true },
    { "no frames", 0, 0, 40, 235, false },
};

void writeSide(const QString &path, bool left, int frames, const Shape &s)
{
    RecordBuilder b;
    b.left = left;
    b.offset = left ? -1708 : 1708;
    for (int f = 0; f < frames; ++f) {
        RecordBuilder::Frame fr { 100.0 + 0.04 * f, 30000 - s.step * f, {} };
        for (int i = 0; i < s.beams; ++i)
            fr.beams.push_back(s.allNear ? 1000 : (i > 60 && f % 7 ? 2500 : 6000));
        b.frames.push_back(fr);
    }
    ASSERT_TRUE(b.write(path));
}

TEST(DegeneratePassages, EveryBodyTypeCompletes)
{
    WorkingDirectory wd;
    QFile pin(wd.filePath("p$Pin.rec"));
    ASSERT_TRUE(pin.open(QIODevice::WriteOnly));
    for (int i = 0; i < 20; ++i)
        pin.write("1.0\t25000\t" + QByteArray(96, i % 3 ? '0' : '1') + "\n");
    pin.close();

    for (const Shape &s : shapes) {
        writeSide(wd.filePath("p$1.rec"), true, s.leftFrames, s);
        writeSide(wd.filePath("p$0.rec"), false, s.rightFrames, s);
        for (int bodyType : { 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 15, 99 }) {
            Gantrix engine;
            engine.SetImageFolder(wd.filePath("pictures"));
            engine.SetBodyType(bodyType);
            engine.SetLightCurtainEnabled(true);
            int completed = 0;
            int noVehicle = 0;
            QObject::connect(
                &engine, &Gantrix::ScanComplete, [&](int length, int width, int height) {
                    ++completed;
                    // A result is a whole vehicle: never a dimension of 0.
                    EXPECT_GT(length, 0) << s.name << " / " << bodyType;
                    EXPECT_GT(width, 0) << s.name << " / " << bodyType;
                    EXPECT_GT(height, 0) << s.name << " / " << bodyType;
                });
            QObject::connect(&engine, &Gantrix::NoVehicle, [&] { ++noVehicle; });
            engine.SetRecordPrefix("p$");
            engine.SetPresentBefore(true);
            engine.SetPresentNow(false);
            const bool ok = engine.ProcessPassage();
            // Completes with a result or as no_vehicle.
            EXPECT_EQ(completed + noVehicle, 1) << s.name << " / " << bodyType;
            EXPECT_EQ(ok, completed == 1) << s.name << " / " << bodyType;
        }
    }
}

} // namespace
