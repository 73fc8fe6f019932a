/*
 * Builds the catalogue of preset vehicles. Each factory fills a VehicleModel with named boxes and
 * sets the Truth dimensions a measurement should come close to. Tractor combinations share
 * addTractor, addTrailerRunningGear and tractorTrain, which all use the same constants, so the
 * kingpin, the fifth wheel and the trailer front stay consistent with one another. Open cargo
 * bodies come from cargoBox, which works out the inner dimensions, and addOpenBox, which turns
 * them into floor and board boxes. names() and byName's table hold the same ten keys, so a new
 * preset needs an entry in both.
 */
#include "VehiclePresets.h"

#include <algorithm>
#include <utility>

namespace {

// Tractor unit shared by the tractor and every semi-trailer combination: cab with roof
// deflector, front axle, tanks, frame and the fifth wheel over the drive axle. The fifth
// wheel block reaches from low over the wheels up to the coupling height, so a light
// curtain sees it as a short, nearly fully blocked stretch around the kingpin.
constexpr double TractorLength = 6900.0;
constexpr double CabWidth = 2500.0;
constexpr double DeflectorTop = 3800.0;
// The fifth wheel spans KingpinDepth ±300, that is 4250 to 4850 behind the front, which lies under
// the trailer because the trailer starts at TrailerFront, 3050.
constexpr double KingpinDepth = 4550.0;
// Also the bottom of every trailer body, deck and chassis below, so each trailer rests directly on
// the fifth wheel's top.
constexpr double FifthWheelTop = 1300.0;
constexpr double TrailerFront = 3050.0;
constexpr double TrailerWidth = 2550.0;

// Mirrors of trucks and tractors: 290 mm beyond a 2500 mm cab.
void addTruckMirrors(VehicleModel &m)
{
    // xInner 1250 is half of CabWidth, so the pair spans -1540..1540. That is the 3080 used as
    // widthWithMirrors by every truck and tractor preset.
    m.addMirrorPair(1250, 1540, 1900, 2500, 150, 450);
}

void addTractor(VehicleModel &m)
{
    m.addCentredBox(QStringLiteral("cab"), CabWidth, 450, 3000, 0, 2300);
    // Rises from the cab roof at 3000 to DeflectorTop, which sets the tractor's true height of
    // 3800.
    m.addCentredBox(QStringLiteral("roof deflector"), 2300, 3000, DeflectorTop, 400, 2200);
    m.addCentredBox(QStringLiteral("front wheels"), CabWidth, 0, 1050, 600, 1650);
    m.addCentredBox(QStringLiteral("tanks"), 2400, 500, 1000, 2300, 3400);
    // Reaches TractorLength, the furthest depth of the tractor alone, so length() of the bare
    // tractor is 6900.
    m.addCentredBox(QStringLiteral("frame"), 860, 650, 1000, 2300, TractorLength);
    m.addCentredBox(QStringLiteral("fifth wheel"), CabWidth, 250, FifthWheelTop, KingpinDepth - 300,
        KingpinDepth + 300);
    addTruckMirrors(m);
}

// Running gear under a semi-trailer body of the given length starting at TrailerFront:
// frame rails, landing gear, tri-axle group and the rear underride guard.
void addTrailerRunningGear(VehicleModel &m, double bodyLength)
{
    // For example, the box trailer gives rear = 3050 + 13450 = 16500, the train length.
    const double rear = TrailerFront + bodyLength;
    m.addCentredBox(QStringLiteral("trailer frame"), 1000, 1150, 1300, TrailerFront, rear);
    m.addCentredBox(
        QStringLiteral("landing gear"), 2000, 250, 1150, TrailerFront + 4250, TrailerFront + 4450);
    // The axle group sits 3700 to 1100 ahead of the rear; for a 13450 body that is 12800..15400.
    m.addCentredBox(QStringLiteral("trailer axles"), CabWidth, 0, 1050, rear - 3700, rear - 1100);
    m.addCentredBox(QStringLiteral("underride guard"), 2400, 450, 650, rear - 200, rear);
}

// The length assumes the trailer rear is the furthest part; this holds because the tractor ends at
// 6900. Width and height take the larger of the tractor and trailer values, so a flatbed with its
// deck at 1550 still reports 3800 from the deflector.
VehiclePreset::Truth tractorTrain(double bodyLength, double bodyWidth, double bodyHeight)
{
    VehiclePreset::Truth t;
    t.length = TrailerFront + bodyLength;
    t.width = std::max(CabWidth, bodyWidth);
    t.height = std::max(DeflectorTop, bodyHeight);
    // Matches the mirror span from addTruckMirrors; the trailer widths used in this file are all
    // narrower.
    t.widthWithMirrors = 3080;
    t.trailer = VehiclePreset::Trailer { TrailerFront, bodyLength, bodyWidth, bodyHeight };
    t.kingpinDepth = KingpinDepth;
    return t;
}

// Open box: floor slab, two side boards, front and rear board, 60 mm walls.
void addOpenBox(VehicleModel &m, const VehiclePreset::CargoBox &box, double frontBoardTop)
{
    const double half = box.outerWidth / 2.0;
    // With cargoBox's widths, (2550 - 2430) / 2 = 60 mm per side board.
    const double wall = (box.outerWidth - box.innerWidth) / 2.0;
    const double z0 = box.frontDepth;
    const double z1 = box.frontDepth + box.outerLength;
    // cargoBox sets innerLength 120 shorter, giving 60 mm end boards.
    const double endWall = (box.outerLength - box.innerLength) / 2.0;
    // The floor slab is 150 thick and lies under floorHeight; boards start at floorHeight.
    m.addCentredBox(QStringLiteral("box floor"), box.outerWidth, box.floorHeight - 150,
        box.floorHeight, z0, z1);
    // Side boards run the full outer length, so the end boards overlap them at the corners. With
    // outerWidth 2550 the left board spans x 1215..1275.
    m.addBox(
        QStringLiteral("left board"), half - wall, half, box.floorHeight, box.boardTop, z0, z1);
    m.addBox(
        QStringLiteral("right board"), -half, -half + wall, box.floorHeight, box.boardTop, z0, z1);
    // The front board's top is a parameter so it can differ from the side boards; the dump truck
    // passes 3200 against a boardTop of 2900.
    m.addCentredBox(QStringLiteral("front board"), box.outerWidth, box.floorHeight, frontBoardTop,
        z0, z0 + endWall);
    m.addCentredBox(QStringLiteral("rear board"), box.outerWidth, box.floorHeight, box.boardTop,
        z1 - endWall, z1);
}

// Widths are fixed at 2550 outer and 2430 inner. For example, cargoBox(2500, 9490, 1450, 2250)
// gives innerLength 9370 and boardHeight 800.
VehiclePreset::CargoBox cargoBox(
    double frontDepth, double outerLength, double floorHeight, double boardTop)
{
    VehiclePreset::CargoBox b;
    b.frontDepth = frontDepth;
    b.outerLength = outerLength;
    b.innerLength = outerLength - 120;
    b.outerWidth = 2550;
    b.innerWidth = 2430;
    b.floorHeight = floorHeight;
    b.boardTop = boardTop;
    b.boardHeight = boardTop - floorHeight;
    return b;
}

} // namespace

QStringList VehiclePresets::names()
{
    return { QStringLiteral("sedan"), QStringLiteral("bus"), QStringLiteral("open-box-truck"),
        QStringLiteral("dump-truck"), QStringLiteral("tractor"), QStringLiteral("tractor-box"),
        QStringLiteral("tractor-stake"), QStringLiteral("tractor-flatbed"),
        QStringLiteral("tractor-container"), QStringLiteral("tractor-dump-flatbed") };
}

std::optional<VehiclePreset> VehiclePresets::byName(const QString &name)
{
    // Name matching is an exact, case-sensitive comparison against these keys; an unknown name
    // gives nullopt.
    static const std::pair<const char *, VehiclePreset (*)()> table[] = {
        { "sedan", &sedan },
        { "bus", &bus },
        { "open-box-truck", &openBoxTruck },
        { "dump-truck", &dumpTruck },
        { "tractor", &tractor },
        { "tractor-box", &tractorBoxTrailer },
        { "tractor-stake", &tractorStakeTrailer },
        { "tractor-flatbed", &tractorFlatbed },
        { "tractor-container", &tractorContainer },
        { "tractor-dump-flatbed", &tractorDumpFlatbed },
    };
    for (const auto &[key, make] : table) {
        if (name == QLatin1String(key))
            return make();
    }
    return std::nullopt;
}

VehiclePreset VehiclePresets::sedan()
{
    VehiclePreset p;
    p.name = QStringLiteral("sedan");
    p.description = QStringLiteral("passenger sedan 4.6 m x 1.8 m x 1.45 m, mirrors 180 mm out");
    p.bodyType = 1;
    VehicleModel &m = p.model;
    m.addCentredBox(QStringLiteral("lower body"), 1800, 200, 800, 0, 4600);
    m.addCentredBox(QStringLiteral("cabin"), 1560, 800, 1450, 1500, 3700);
    m.addCentredBox(QStringLiteral("front wheels"), 1600, 0, 650, 800, 1450);
    m.addCentredBox(QStringLiteral("rear wheels"), 1600, 0, 650, 3100, 3750);
    // The mirrors at 900..1080 on both sides give the 2160 set in widthWithMirrors.
    m.addMirrorPair(900, 1080, 920, 1080, 1500, 1650);
    p.truth.length = 4600;
    p.truth.width = 1800;
    p.truth.height = 1450;
    p.truth.widthWithMirrors = 2160;
    return p;
}

VehiclePreset VehiclePresets::bus()
{
    VehiclePreset p;
    p.name = QStringLiteral("bus");
    p.description = QStringLiteral("12 m coach 12.0 m x 2.55 m x 3.5 m with roof air-conditioner");
    p.bodyType = 6;
    VehicleModel &m = p.model;
    m.addCentredBox(QStringLiteral("body"), 2550, 300, 3200, 0, 12000);
    // Sits on the roof at 3200 and reaches 3500, the true height.
    m.addCentredBox(QStringLiteral("air-conditioner"), 1800, 3200, 3500, 4000, 7000);
    m.addCentredBox(QStringLiteral("front wheels"), 2500, 0, 1050, 2100, 3100);
    m.addCentredBox(QStringLiteral("rear wheels"), 2500, 0, 1050, 8400, 9400);
    // The mirrors span ±1575, which gives 3150.
    m.addMirrorPair(1275, 1575, 2000, 2600, 50, 300);
    p.truth.length = 12000;
    p.truth.width = 2550;
    p.truth.height = 3500;
    p.truth.widthWithMirrors = 3150;
    return p;
}

VehiclePreset VehiclePresets::openBoxTruck()
{
    VehiclePreset p;
    p.name = QStringLiteral("open-box-truck");
    p.description = QStringLiteral(
        "8x4 truck 11.99 m x 2.55 m x 3.65 m, open cargo box 9.49 m, 800 mm side boards");
    p.bodyType = 0;
    VehicleModel &m = p.model;
    m.addCentredBox(QStringLiteral("cab"), 2500, 450, 3650, 0, 2300);
    m.addCentredBox(QStringLiteral("front wheels"), 2500, 0, 1050, 600, 1650);
    m.addCentredBox(QStringLiteral("frame"), 860, 650, 1000, 2300, 11990);
    m.addCentredBox(QStringLiteral("rear wheels"), 2500, 0, 1050, 7000, 9500);
    // The box runs from 2500 to 11990, the same end as the frame and the true length. Its 2550
    // width exceeds the cab's 2500 and sets the true width, while the cab top at 3650 sets the
    // height.
    const VehiclePreset::CargoBox box = cargoBox(2500, 9490, 1450, 2250);
    addOpenBox(m, box, box.boardTop);
    addTruckMirrors(m);
    p.truth.length = 11990;
    p.truth.width = 2550;
    p.truth.height = 3650;
    p.truth.widthWithMirrors = 3080;
    p.truth.cargoBox = box;
    return p;
}

VehiclePreset VehiclePresets::dumpTruck()
{
    VehiclePreset p;
    p.name = QStringLiteral("dump-truck");
    p.description = QStringLiteral(
        "8x4 dump truck 8.6 m x 2.55 m x 3.3 m, dump body 6.0 m with 1400 mm sides");
    p.bodyType = 8;
    VehicleModel &m = p.model;
    m.addCentredBox(QStringLiteral("cab"), 2500, 450, 3300, 0, 2300);
    m.addCentredBox(QStringLiteral("front wheels"), 2500, 0, 1050, 600, 1650);
    m.addCentredBox(QStringLiteral("frame"), 860, 650, 1000, 2300, 8600);
    m.addCentredBox(QStringLiteral("rear wheels"), 2500, 0, 1050, 5600, 7800);
    // The box runs from 2600 to 8600, the frame end and true length. The 3200 front board stays
    // under the cab top of 3300, so the height is still the cab's.
    const VehiclePreset::CargoBox box = cargoBox(2600, 6000, 1500, 2900);
    addOpenBox(m, box, 3200); // raised headboard over the cab's rear
    addTruckMirrors(m);
    p.truth.length = 8600;
    p.truth.width = 2550;
    p.truth.height = 3300;
    p.truth.widthWithMirrors = 3080;
    p.truth.cargoBox = box;
    return p;
}

VehiclePreset VehiclePresets::tractor()
{
    VehiclePreset p;
    p.name = QStringLiteral("tractor");
    p.description = QStringLiteral("6x4 tractor unit 6.9 m x 2.5 m x 3.8 m (roof deflector)");
    p.bodyType = 7;
    addTractor(p.model);
    p.truth.length = TractorLength;
    p.truth.width = CabWidth;
    p.truth.height = DeflectorTop;
    p.truth.widthWithMirrors = 3080;
    return p;
}

VehiclePreset VehiclePresets::tractorBoxTrailer()
{
    constexpr double bodyLength = 13450;
    VehiclePreset p;
    p.name = QStringLiteral("tractor-box");
    p.description
        = QStringLiteral("tractor + 13.45 m box semi-trailer: train 16.5 m x 2.55 m x 4.0 m");
    p.bodyType = 3;
    addTractor(p.model);
    // The body rests on the fifth wheel at 1300 and rises to 4000, the train height; the length is
    // 3050 + 13450 = 16500.
    p.model.addCentredBox(QStringLiteral("box body"), TrailerWidth, FifthWheelTop, 4000,
        TrailerFront, TrailerFront + bodyLength);
    addTrailerRunningGear(p.model, bodyLength);
    p.truth = tractorTrain(bodyLength, TrailerWidth, 4000);
    return p;
}

VehiclePreset VehiclePresets::tractorStakeTrailer()
{
    constexpr double bodyLength = 13000;
    constexpr double deckTop = 1500;
    constexpr double stakeTop = 3500;
    constexpr double half = TrailerWidth / 2.0;
    constexpr double post = 60;
    VehiclePreset p;
    p.name = QStringLiteral("tractor-stake");
    p.description = QStringLiteral(
        "tractor + 13 m stake semi-trailer, 2 m stake frame: train 16.05 m x 2.55 m x 3.8 m");
    p.bodyType = 5;
    VehicleModel &m = p.model;
    addTractor(m);
    const double z0 = TrailerFront;
    const double z1 = TrailerFront + bodyLength;
    m.addCentredBox(QStringLiteral("deck"), TrailerWidth, FifthWheelTop, deckTop, z0, z1);
    // The headboard is one post deep, 60 mm, at the trailer front and reaches the stake top.
    m.addCentredBox(QStringLiteral("headboard"), TrailerWidth, deckTop, stakeTop, z0, z0 + post);
    for (const double sign : { 1.0, -1.0 }) {
        // On each side the posts span 1215..1275 in absolute x; for sign -1 makeBox reorders -1215
        // and -1275.
        const double xo = sign * half;
        const double xi = sign * (half - post);
        // Two 60 mm rails, with their tops at 2500 and at the stake top of 3500.
        for (const double railTop : { 2500.0, stakeTop })
            m.addBox(QStringLiteral("rail"), xi, xo, railTop - post, railTop, z0, z1);
        for (double z = z0 + 1200; z + post <= z1; z += 1200)
            m.addBox(QStringLiteral("stake"), xi, xo, deckTop, stakeTop, z, z + post);
        m.addBox(QStringLiteral("stake"), xi, xo, deckTop, stakeTop, z1 - post, z1);
    }
    addTrailerRunningGear(m, bodyLength);
    p.truth = tractorTrain(bodyLength, TrailerWidth, stakeTop);
    return p;
}

VehiclePreset VehiclePresets::tractorFlatbed()
{
    constexpr double bodyLength = 13000;
    VehiclePreset p;
    p.name = QStringLiteral("tractor-flatbed");
    p.description = QStringLiteral(
        "tractor + 13 m flatbed semi-trailer (deck top 1550 mm): train 16.05 m x 2.55 m");
    p.bodyType = 4;
    addTractor(p.model);
    // The deck is 250 thick, 1300..1550; the train height stays 3800 from the deflector.
    p.model.addCentredBox(QStringLiteral("deck"), TrailerWidth, FifthWheelTop, 1550, TrailerFront,
        TrailerFront + bodyLength);
    addTrailerRunningGear(p.model, bodyLength);
    p.truth = tractorTrain(bodyLength, TrailerWidth, 1550);
    return p;
}

VehiclePreset VehiclePresets::tractorContainer()
{
    constexpr double bodyLength = 12192; // 40 ft container
    constexpr double containerWidth = 2438;
    // 1300 + 100 + 2591 = 3991. The container sits on a 100 mm chassis above the fifth wheel.
    constexpr double containerTop = FifthWheelTop + 100 + 2591;
    VehiclePreset p;
    p.name = QStringLiteral("tractor-container");
    p.description = QStringLiteral(
        "tractor + skeletal semi-trailer with a 40 ft container: train 15.24 m x 2.5 m x 3.99 m");
    p.bodyType = 15;
    addTractor(p.model);
    p.model.addCentredBox(QStringLiteral("chassis"), 1000, FifthWheelTop, FifthWheelTop + 100,
        TrailerFront, TrailerFront + bodyLength);
    p.model.addCentredBox(QStringLiteral("container"), containerWidth, FifthWheelTop + 100,
        containerTop, TrailerFront, TrailerFront + bodyLength);
    addTrailerRunningGear(p.model, bodyLength);
    // The container width of 2438 is below CabWidth, so the true width is 2500; the length is 3050
    // + 12192 = 15242.
    p.truth = tractorTrain(bodyLength, containerWidth, containerTop);
    return p;
}

VehiclePreset VehiclePresets::tractorDumpFlatbed()
{
    constexpr double bodyLength = 11000;
    constexpr double boardTop = 2100;
    VehiclePreset p;
    p.name = QStringLiteral("tractor-dump-flatbed");
    p.description = QStringLiteral(
        "tractor + 11 m tipping flatbed semi-trailer, 500 mm boards: train 14.05 m x 2.55 m");
    p.bodyType = 10;
    VehicleModel &m = p.model;
    addTractor(m);
    const VehiclePreset::CargoBox bed = cargoBox(TrailerFront, bodyLength, 1600, boardTop);
    // The tipping deck is thicker than a truck's floor.
    m.addCentredBox(QStringLiteral("tipping deck"), TrailerWidth, FifthWheelTop, bed.floorHeight,
        TrailerFront, TrailerFront + bodyLength);
    // addOpenBox adds its own 150 mm floor slab at 1450..1600 inside the tipping deck, then 500 mm
    // boards from 1600 to 2100.
    addOpenBox(m, bed, boardTop);
    addTrailerRunningGear(m, bodyLength);
    p.truth = tractorTrain(bodyLength, TrailerWidth, boardTop);
    return p;
}
