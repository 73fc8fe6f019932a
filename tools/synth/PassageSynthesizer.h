#pragma once

#include "VehicleModel.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

// Writes the record files of one synthetic passage: the vehicle drives towards the front
// scanner through the side scanners' plane and every scanner beam is ray-cast against the
// vehicle's boxes, the road and the lane walls.
//
// Files: <out>/Datas/<body type>/R<date>_<time>$1.rec (left), $0.rec (right), $F.rec
// (front) and, when asked, $Pin.rec (light curtain). Side frames are written only while
// the vehicle cuts the side plane; the front and curtain records go on for the frames the
// station keeps recording after the vehicle has left.
class PassageSynthesizer
{
public:
    struct SideScanner {
        int offset = 0; // lateral offset as in the station file: the scanner stands at -offset
        int height = 4500; // mounting height
        int firstBeam = 265;
        int lastBeam = 500; // exclusive
        int rotation = 0;
    };

    struct Station {
        SideScanner left { -1708 };
        SideScanner right { 1708 };
        // Each side scanner looks across the lane at a wall this far from itself (the
        // geometry of the scanners' synthetic background), so with the default offsets the
        // walls stand at x = +-4292.
        double wallDistance = 6000.0;
        int planeDistance = 30000; // front distance of the side scanners' plane
        // Front scanner: on the lane axis, looking along the lane at the approaching vehicle.
        int frontFirstBeam = 280;
        int frontLastBeam = 515;
        int frontHeight = 1900;
        double frontFarWall = 60000.0;
        double frontLateral = 0.0;
        // Light curtain: a column of horizontal beams across the lane at a longitudinal
        // plane, the lowest at curtainBottom, one every curtainPitch mm.
        int curtainPlane = 30000;
        int curtainBottom = 300;
        int curtainPitch = 10;
        int curtainBeams = 96;
    };

    struct Motion {
        double startDistance = 30020.0; // front distance of frame 0
        double speed = 1000.0; // mm/s, towards the front scanner
        double frameRate = 25.0; // frames per second
        double timeOffset = 1234.48; // station clock of frame 0, s
        int trailingFrames = 28; // front/curtain frames recorded after the vehicle left
    };

    struct Noise {
        double sigma = 0.0; // Gaussian range noise, mm
        unsigned seed = 1;
    };

    struct Options {
        Station station;
        Motion motion;
        Noise noise;
        bool lightCurtain = false;
        QDateTime recordTime = defaultRecordTime();
    };

    struct Result {
        bool ok = false;
        QString error;
        QString leftRecord;
        QString rightRecord;
        QString frontRecord;
        QString pinRecord; // empty without light curtain
        int sideFrames = 0;
        int recordedFrames = 0; // front record lines
    };

    static constexpr int MaxRaw = 65535;
    static constexpr int MaxFrames = 200000;

    PassageSynthesizer(VehicleModel model, int bodyType);
    PassageSynthesizer(VehicleModel model, int bodyType, Options options);

    const Options &options() const { return m_options; }
    // Text of the first problem with the settings, empty when they can be used.
    QString checkOptions() const;
    Result write(const QString &outDir) const;

    double frontDistanceAt(int frame) const;
    double timeAt(int frame) const;

    // Exact ranges (before noise and rounding) of one side scanner's window with the
    // vehicle cut at the given depth; a negative depth gives the empty lane.
    std::vector<double> sideRanges(bool left, double depth) const;
    std::vector<int> sideBackground(bool left) const;
    std::vector<double> frontRanges(double frontDistance) const;
    std::vector<int> frontBackground() const;
    // Beam states of the light curtain, lowest beam first: '0' blocked, '1' free.
    QByteArray curtainStates(double frontDistance) const;

    static QDateTime defaultRecordTime();

private:
    const SideScanner &scanner(bool left) const;

    VehicleModel m_model;
    int m_bodyType;
    Options m_options;
};
