/*
 * Tests the ROD4 side scanners and the ROD4 front scanner. Against ScannerPeer fakes on loopback,
 * it checks their links: start-up commands, refusal, dead peers and shutdown. It also covers the
 * three ways a background is built (synthetic, averaged from 250 frames, read from file) and
 * object detection on side scans. Further tests check the front's distance reading and calibration
 * profiles, and how a side frame takes the front distance through DistanceHistory by receipt time.
 * The processor pinning rule and the engine's fall-back to the distance sensor close the file.
 * Most detection tests bypass the network by feeding handleTelegram a telegram from
 * ScannerPeer::polar with its first and last byte cut off.
 */
#include "ScannerPeer.h"
#include "engine/WorkingDirectory.h"

#include "acquisition/DistanceHistory.h"
#include "acquisition/ProcessorAffinity.h"
#include "acquisition/ROD4Scanner.h"
#include "acquisition/ROD4ScannerFront.h"
#include "acquisition/leuze/ScanTelegram.h"
#include "acquisition/serial/LightCurtainReader.h"
#include "acquisition/serial/OdsReader.h"
#include "engine/Gantrix.h"
#include "foundation/BackgroundFile.h"
#include "foundation/BeamTables.h"

#include <QFile>
#include <QSignalSpy>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using Leuze::ROD4::ScanData;

namespace {

// The commands a scanner is sent on start-up, in order. For 265 and 500 this gives "M-", "DS 1" to
// "DS 12", "CS 1 265 500 0 0", then "M+".
QStringList startUpSequence(int start, int end)
{
    QStringList expected { "M-" };
    for (int n = 1; n <= 12; ++n)
        expected << QStringLiteral("DS %1").arg(n);
    expected << QStringLiteral("CS 1 %1 %2 0 0").arg(start).arg(end) << "M+";
    return expected;
}

// Both side scanners read the same Port key. Tests that connect only side scanners leave the front
// port at 1.
QByteArray stationFile(int port, const char *protocol, int frontPort = 1)
{
    return "[TCP]\nIPLeft=127.0.0.1\nIPRight=127.0.0.2\nPort=" + QByteArray::number(port)
        + "\nIPFront=127.0.0.1\nFrontPort=" + QByteArray::number(frontPort)
        + "\n[Connection]\nProtocol=" + protocol + "\n";
}

// Only the range of each beam is set: beam i gets ranges[i], cut to 16 bits.
ScanData scanOf(const std::vector<int> &ranges)
{
    ScanData scan;
    scan.beams().resize(ranges.size());
    for (size_t i = 0; i < ranges.size(); ++i)
        scan.beams()[i].range = quint16(ranges[i]);
    return scan;
}

// Counts the beams that detectObject left with their object flag set.
int flaggedBeams(const ScanData &scan)
{
    int n = 0;
    for (const auto &b : scan.beams())
        n += b.objectFlag() ? 1 : 0;
    return n;
}

} // namespace

// Both side scanners share the one Port key: on one machine they sit on two
// loopback addresses. Each gets its own start-up sequence, the final "M-" on
// disconnect, and the thread ends with code 0.
TEST(ROD4ScannerLink, BothSidesSendTheStartUpSequenceToTheirOwnAddressOnTheSharedPort)
{
    WorkingDirectory wd;
    ScannerPeer left("127.0.0.1");
    ASSERT_TRUE(left.isListening());
    ScannerPeer right("127.0.0.2", left.port());
    ASSERT_TRUE(right.isListening()) << "127.0.0.2 must be a loopback address";
    wd.writeStationFile(stationFile(left.port(), "ASCII_POLAR"));

    // The peer is held by reference, so each scanner talks to the fake created above.
    // ROD4Scanner(true) is the left side.
    struct Side {
        ROD4Scanner scanner;
        ScannerPeer &peer;
    } sides[] = { { ROD4Scanner(true), left }, { ROD4Scanner(false), right } };
    for (Side &s : sides) {
        s.scanner.setSupervisionTimes(600000, 2000); // the peers never stream
        ASSERT_TRUE(s.scanner.initialize(s.scanner.isLeft()));
        EXPECT_EQ(s.scanner.state(), 2);
        ASSERT_TRUE(s.scanner.startAcquisition());
        EXPECT_EQ(s.scanner.state(), 3);
    }
    for (Side &s : sides) {
        ASSERT_TRUE(s.peer.waitForCommand("M+")) << s.peer.commands().join('|').toStdString();
        // The side scanners' window is 265..500 unless a background file changes it.
        EXPECT_EQ(s.peer.commands(), startUpSequence(265, 500));
    }
    for (Side &s : sides) {
        s.scanner.disconnect();
        EXPECT_FALSE(s.scanner.isConnected());
        EXPECT_EQ(s.scanner.exitCode(), 0);
        EXPECT_EQ(s.peer.commands().count("M-"), 3) << "first command, end of thread, disconnect";
        EXPECT_TRUE(s.peer.waitForClose());
    }
}

// The front sends its own window, 280..515, in the CS command. On disconnect it closes the link
// and writes a closing message to its debug log.
TEST(ROD4ScannerLink, FrontSendsItsWindowAndStopsOnDisconnect)
{
    WorkingDirectory wd;
    ScannerPeer front("127.0.0.1");
    wd.writeStationFile(stationFile(1, "ASCII_POLAR", front.port()));
    ROD4ScannerFront scanner;
    scanner.setSupervisionTimes(600000, 2000); // the peer never streams
    ASSERT_TRUE(scanner.initialize());
    scanner.setBeamWindow(280, 515, 0);
    scanner.buildSyntheticBackground(60000, 1900);
    ASSERT_TRUE(scanner.startAcquisition());
    ASSERT_TRUE(front.waitForCommand("M+"));
    EXPECT_EQ(front.commands(), startUpSequence(280, 515));
    scanner.disconnect();
    EXPECT_EQ(scanner.exitCode(), 0);
    EXPECT_TRUE(front.waitForClose());
    QFile log("FrontDebuginfo.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log is written in GB18030, so the expected text is encoded the same way and compared as
    // bytes.
    const QByteArray closed = QStringEncoder("GB18030").encode(QStringLiteral("关闭连接"));
    EXPECT_TRUE(log.readAll().contains(closed));
}

// The default protocol names binary telegrams, which acquisition does not
// read: the link opens, but the thread refuses to start and says why.
TEST(ROD4ScannerLink, BinaryProtocolRefusesToStartWithAClearMessage)
{
    WorkingDirectory wd;
    ScannerPeer peer("127.0.0.1");
    // Both names are refused: only the exact spelling ASCII_POLAR starts acquisition, and the
    // error message names it.
    for (const char *protocol : { "BINARY", "ascii_polar" }) {
        wd.writeStationFile(stationFile(peer.port(), protocol));
        ROD4Scanner scanner(true);
        ASSERT_TRUE(scanner.initialize(true)) << protocol;
        EXPECT_FALSE(scanner.startAcquisition()) << protocol;
        EXPECT_TRUE(scanner.lastError().contains("ASCII_POLAR"))
            << scanner.lastError().toStdString();
        // The scanner is disconnected and the peer drops its client so that the same peer can
        // accept the next scanner.
        scanner.disconnect();
        peer.closeClient();
    }
}

TEST(ROD4ScannerLink, AScannerThatDoesNotListenLeavesTheDriverUnconnected)
{
    WorkingDirectory wd;
    int port = 0;
    {
        ScannerPeer gone("127.0.0.1");
        port = gone.port();
    }
    wd.writeStationFile(stationFile(port, "ASCII_POLAR", port));
    ROD4Scanner side(true);
    // A failed connection still leaves the driver in state 2, and the error names the side that
    // failed.
    EXPECT_FALSE(side.initialize(true));
    EXPECT_EQ(side.state(), 2);
    EXPECT_FALSE(side.startAcquisition());
    EXPECT_TRUE(side.lastError().contains("left")) << side.lastError().toStdString();

    ROD4ScannerFront front;
    EXPECT_FALSE(front.initialize());
    EXPECT_FALSE(front.startAcquisition());
}

// A peer that starts the stream, then sends nothing, then closes: the thread
// neither hangs in its receive nor keeps the disconnect waiting.
TEST(ROD4ScannerLink, SilentOrClosingPeerDoesNotHangTheThread)
{
    WorkingDirectory wd;
    ScannerPeer peer("127.0.0.1");
    wd.writeStationFile(stationFile(peer.port(), "ASCII_POLAR"));
    ROD4Scanner scanner(true);
    ASSERT_TRUE(scanner.initialize(true));
    ASSERT_TRUE(scanner.startAcquisition());
    ASSERT_TRUE(peer.waitForCommand("M+"));
    // A telegram start with no end, then a close. The thread must leave its receive and let
    // disconnect return within 30 s.
    peer.send("\x02"
              "0000000001 001 04500 ");
    peer.closeClient();
    const auto started = std::chrono::steady_clock::now();
    scanner.disconnect();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_FALSE(scanner.isConnected());
}

// On the synthetic background, beams up to the split hit the floor and hold height / sin. Beams
// after the split are stored as negative width / cos. Building the background emits BackgroundOK
// once and sets state 6.
TEST(ROD4ScannerBackground, SyntheticBackgroundSplitsFloorAndBoundary)
{
    ROD4Scanner scanner(true);
    scanner.setBeamWindow(265, 500, 0);
    QSignalSpy ok(&scanner, &ROD4Scanner::BackgroundOK);
    EXPECT_TRUE(scanner.buildSyntheticBackground(6000, 4500));
    EXPECT_EQ(ok.count(), 1);
    EXPECT_EQ(scanner.state(), 6);
    const auto &bg = scanner.geometry().background;
    // The window 265..500 gives 235 beams.
    ASSERT_EQ(bg.size(), 235u);
    // trunc(atan(6000 / 4500) * 159.155) - 265 + 265 = 147
    EXPECT_EQ(bg[146], int(4500 / BeamTables::sinOf(265 + 146)));
    EXPECT_EQ(bg[147], -int(6000 / BeamTables::cosOf(265 + 147)));
    EXPECT_EQ(bg[0], 4500);
    EXPECT_TRUE(scanner.geometry().backgroundValid);
}

// 251 frames in state 5: the first 250 are averaged, the 251st completes it.
// A first frame with a range beyond 10 m is not counted.
TEST(ROD4ScannerBackground, MeasuredBackgroundAveragesTwoHundredFiftyFrames)
{
    // The window 265..268 gives three beams.
    WorkingDirectory wd;
    ROD4Scanner scanner(true);
    scanner.setBeamWindow(265, 268, 0);
    scanner.geometry().background.assign(3, 0);
    ScanData far = scanOf({ 1000, 12000, 3000 });
    // 12000 is beyond 10 m, so this frame is not counted and the counter stays 0.
    EXPECT_FALSE(scanner.accumulateBackground(far, 10));
    EXPECT_EQ(scanner.backgroundFrameCounter(), 0);
    scanner.geometry().background.assign(3, 0);
    for (int frame = 1; frame <= 250; ++frame) {
        // Beam 0 alternates 1000 and 1002 to an average of 1001. Beam 1 holds 2000 except 20000 on
        // frame 7; that value is left out, since counting it would give (249 × 2000 + 20000) / 250
        // = 2072, not 2000.
        ScanData scan = scanOf({ frame % 2 ? 1000 : 1002, frame == 7 ? 20000 : 2000, 3000 });
        EXPECT_FALSE(scanner.accumulateBackground(scan, 10)) << frame;
    }
    // The 251st frame only completes the average; its 9s do not enter it.
    ScanData last = scanOf({ 9, 9, 9 });
    EXPECT_TRUE(scanner.accumulateBackground(last, 10));
    EXPECT_EQ(scanner.geometry().background, (std::vector<int> { 1001, 2000, 3000 }));
    EXPECT_TRUE(scanner.geometry().backgroundValid);
    // Not connected: the file is written only by a connected scanner.
    EXPECT_FALSE(QFile::exists("Background/Left.bkg"));
}

// Reading the file takes the window 200..520 from it, so beamCount becomes 320 and state becomes
// 6. A missing file returns false and clears backgroundValid.
TEST(ROD4ScannerBackground, BackgroundFileChangesTheWindowAndStateAndMissingFileClearsValid)
{
    WorkingDirectory wd;
    ROD4Scanner scanner(false);
    ScannerGeometry g;
    g.firstBeam = 200;
    g.lastBeam = 520;
    g.background.assign(320, 4321);
    ASSERT_TRUE(BackgroundFile::write("Background/Right.bkg", g));
    EXPECT_TRUE(scanner.readBackgroundFile("Background/Right.bkg"));
    EXPECT_EQ(scanner.geometry().beamCount, 320);
    EXPECT_EQ(scanner.state(), 6);
    EXPECT_TRUE(scanner.geometry().backgroundValid);
    EXPECT_FALSE(scanner.readBackgroundFile("Background/missing.bkg"));
    EXPECT_FALSE(scanner.geometry().backgroundValid);
}

// The left scanner sits 4500 mm up with offset -1708 over a synthetic floor 6000 wide, and the
// background is kept for building test scans.
class ROD4ScannerDetection : public ::testing::Test
{
protected:
    // A left scanner 4500 mm up looking down on a floor: the background is the
    // floor, an object lifts some beams.
    void SetUp() override
    {
        scanner.setBeamWindow(265, 500, 0);
        scanner.geometry().height = 4500;
        scanner.geometry().offset = -1708;
        scanner.buildSyntheticBackground(6000, 4500);
        background = scanner.geometry().background;
    }

    // Beams [from, to) hit a flat roof `lift` mm nearer than the floor.
    std::vector<int> withRoof(int from, int to, int roofHeight)
    {
        // Each beam in [from, to) gets the range to a flat surface at roofHeight: (4500 -
        // roofHeight) / sin. A roof at 1500 gives 3000 / sin.
        std::vector<int> ranges = background;
        for (int i = from; i < to; ++i) {
            const double s = BeamTables::sinOf(265 + i);
            ranges[size_t(i)] = int(std::lround((4500 - roofHeight) / s));
        }
        return ranges;
    }

    ROD4Scanner scanner { true };
    std::vector<int> background;
};

// Beams 40..59 are moved nearer by the same amount, and 20 beams easily meet the minimum of 5. So
// only the 100 mm threshold decides: 100 is not enough, 101 is.
TEST_F(ROD4ScannerDetection, CandidateNeedsMoreThanOneHundredMillimetres)
{
    struct Case {
        int nearer;
        bool candidate;
    } cases[] = { { 100, false }, { 101, true } };
    for (const Case &c : cases) {
        std::vector<int> ranges = background;
        for (int i = 40; i < 60; ++i)
            ranges[size_t(i)] = background[size_t(i)] - c.nearer;
        ScanData scan = scanOf(ranges);
        EXPECT_EQ(scanner.detectObject(scan, 5), c.candidate) << c.nearer;
    }
}

// The roof covers five beams, 20..24, but only four qualify, which falls below a minimum of 5 but
// meets 2. Two copies are used because detectObject flags the beams of the scan it is given.
TEST_F(ROD4ScannerDetection, MinimumBeamCountFollowsMeasureStart)
{
    // Only 4 qualifying beams: no object with the minimum 5, an object with 2.
    std::vector<int> ranges = withRoof(20, 25, 1500);
    ScanData five = scanOf(ranges);
    ScanData two = scanOf(ranges);
    const bool withFive = scanner.detectObject(five, 5);
    const int qualified = flaggedBeams(five);

    ASSERT_EQ(qualified, 4) << "the first beam of the roof does not project between its neighbours";
    EXPECT_FALSE(withFive);
    EXPECT_TRUE(scanner.detectObject(two, 2));
}

TEST_F(ROD4ScannerDetection, SmallClustersApartFromTheNextBelowAreDropped)
{
    struct Case {
        int runLength; // flagged beams of the upper run
        bool kept;
    } cases[] = { { 5, false }, { 6, true } };
    for (const Case &c : cases) {
        // A wide roof over beams 40..79 and, 20 beams further up, a small one.
        // The first beam of a roof does not qualify, the others do.
        std::vector<int> ranges = withRoof(40, 80, 1500);
        // The upper roof covers beams 100 .. 100 + runLength; its first beam does not qualify, so
        // runLength beams are flagged. With 5 the run is dropped, with 6 it is kept, while the
        // wide roof near beam 60 stays flagged either way.
        const std::vector<int> upper = withRoof(100, 101 + c.runLength, 1500);
        std::copy(upper.begin() + 100, upper.begin() + 101 + c.runLength, ranges.begin() + 100);
        ScanData scan = scanOf(ranges);
        ASSERT_TRUE(scanner.detectObject(scan, 5));
        EXPECT_EQ(scan.beams()[102].objectFlag(), c.kept) << c.runLength;
        EXPECT_TRUE(scan.beams()[60].objectFlag());
    }
}

TEST_F(ROD4ScannerDetection, ScanFrameHoldsTheObjectPointsInTheCrossSection)
{
    std::vector<int> ranges = withRoof(60, 120, 1500);
    ScanData scan = scanOf(ranges);
    ASSERT_TRUE(scanner.detectObject(scan, 5));
    // fillScanFrame turns the flagged beams into cross-section points. The roof at 1500 puts every
    // point's y, the top and the mean height at 1500, and outerEdge is the largest x truncated.
    scanner.fillScanFrame(scan);
    const ScanFrame &frame = scanner.liveFrame();
    ASSERT_GE(frame.points.size(), 50u);
    EXPECT_TRUE(frame.isLeft);
    for (const PlanePoint &p : frame.points)
        EXPECT_NEAR(p.y, 1500, 2);
    EXPECT_NEAR(frame.top, 1500, 2);
    EXPECT_NEAR(frame.meanHeight, 1500, 2);
    double largestX = -1e9;
    for (const PlanePoint &p : frame.points)
        largestX = std::max(largestX, p.x);
    EXPECT_EQ(frame.outerEdge, int(largestX));
}

// The calibration page sees every beam of the last scan, object or not.
TEST_F(ROD4ScannerDetection, CalibrationProfileHoldsEveryBeamOfTheLastScan)
{
    // Before any scan the profile is empty.
    EXPECT_TRUE(scanner.calibrationProfile().empty());
    scanner.setState(3); // running, no measurement
    const std::vector<int> ranges = withRoof(60, 120, 1500);
    QByteArray telegram = ScannerPeer::polar(1, ranges);
    // handleTelegram takes the telegram without its framing bytes, so the first and last byte are
    // cut.
    telegram = telegram.mid(1, telegram.size() - 2);
    scanner.handleTelegram(telegram.constData(), int(telegram.size()));
    const std::vector<PlanePoint> profile = scanner.calibrationProfile();
    ASSERT_EQ(profile.size(), ranges.size());
    for (int i = 60; i < 120; ++i)
        EXPECT_NEAR(profile[size_t(i)].y, 1500, 2) << i;
    // The same place as the live frame of a measurement puts the beam.
    const double d = ranges[90];
    // x is the range times the beam's cosine minus the offset of -1708.
    EXPECT_NEAR(profile[90].x, d * BeamTables::cosOf(265 + 90) + 1708, 1);
}

// A telegram shorter than its layout is skipped without touching the frame.
TEST_F(ROD4ScannerDetection, ShortTelegramIsSkipped)
{
    // The top is set to a known value so that any write to the frame would show.
    scanner.setState(9);
    scanner.liveFrame().top = 777;
    const QByteArray shortTelegram = "0000000001 001 01000 01000";
    scanner.handleTelegram(shortTelegram.constData(), int(shortTelegram.size()));
    EXPECT_EQ(scanner.liveFrame().top, 777);
    EXPECT_FALSE(scanner.presence());
}

// With width 5500 and height 1900, the front's split falls between beams 181 and 182.
TEST(ROD4ScannerFrontDetection, SyntheticBackgroundSplitIndex)
{
    WorkingDirectory wd;
    ROD4ScannerFront front;
    front.setBeamWindow(280, 500, 0);
    front.buildSyntheticBackground(5500, 1900);
    const auto &bg = front.background();
    ASSERT_EQ(bg.size(), 220u);
    EXPECT_EQ(bg[181], int(1900 / BeamTables::sinOf(280 + 181)));
    EXPECT_EQ(bg[182], -int(5500 / BeamTables::cosOf(280 + 182)));
}

TEST(ROD4ScannerFrontDetection, NearestHorizontalDistanceAndTheNearLimit)
{
    WorkingDirectory wd;
    ROD4ScannerFront front;
    front.setBeamWindow(280, 515, 0);
    front.buildSyntheticBackground(60000, 1900);
    front.setState(9);
    QSignalSpy scanning(&front, &ROD4ScannerFront::Scanning);
    // Beams 225..234 get ceil(distance / |cos|), which puts their horizontal distance at the given
    // value.
    auto faceAt = [&](int distance) {
        std::vector<int> ranges = front.background();
        for (int i = 225; i < 235; ++i) {
            const double c = std::fabs(BeamTables::cosOf(280 + i));
            ranges[size_t(i)] = int(std::ceil(distance / c));
        }
        QByteArray telegram = ScannerPeer::polar(1, ranges);
        return telegram.mid(1, telegram.size() - 2);
    };
    const QByteArray at25m = faceAt(25000);
    front.handleTelegram(at25m.constData(), int(at25m.size()));
    EXPECT_EQ(front.currentDistance(), 25000);
    const QByteArray at15cm = faceAt(150);
    front.handleTelegram(at15cm.constData(), int(at15cm.size()));
    // A face below 180 mm is ignored: the distance stays 25000, but Scanning is still emitted with
    // it.
    EXPECT_EQ(front.currentDistance(), 25000) << "a detection below 180 mm keeps the distance";
    ASSERT_EQ(scanning.count(), 2);
    EXPECT_EQ(scanning[1][0].toInt(), 25000);

    // In state 8 a scan gives the idle distance, and the front no longer provides a distance.
    front.setIdleDistance(21000);
    front.setState(8);
    front.handleTelegram(at25m.constData(), int(at25m.size()));
    EXPECT_EQ(front.currentDistance(), 21000);
    EXPECT_FALSE(front.providesDistance());
}

// The front profile gives x as the horizontal distance along the lane and y as mountingHeight
// minus the range times the beam's sine.
TEST(ROD4ScannerFrontDetection, CalibrationProfileRunsAlongTheLane)
{
    WorkingDirectory wd;
    ROD4ScannerFront front;
    front.setBeamWindow(280, 515, 0);
    front.buildSyntheticBackground(60000, 1900);
    EXPECT_TRUE(front.calibrationProfile().empty());
    std::vector<int> ranges = front.background();
    for (int i = 225; i < 235; ++i)
        ranges[size_t(i)] = int(std::ceil(25000 / std::fabs(BeamTables::cosOf(280 + i))));
    QByteArray telegram = ScannerPeer::polar(1, ranges);
    telegram = telegram.mid(1, telegram.size() - 2);
    front.setState(3);
    front.handleTelegram(telegram.constData(), int(telegram.size()));
    const std::vector<PlanePoint> profile = front.calibrationProfile();
    ASSERT_EQ(profile.size(), ranges.size());
    for (int i = 225; i < 235; ++i) {
        EXPECT_NEAR(profile[size_t(i)].x, 25000, 4) << i;
        const double d = ranges[size_t(i)];
        EXPECT_NEAR(
            profile[size_t(i)].y, front.mountingHeight() - d * BeamTables::sinOf(280 + i), 1e-6)
            << i;
    }
}

// A side frame takes the front distance that was current when the frame was
// received: a front scan that arrives after it (but is handled first) is not
// its distance, and with no front scan received before it the frame keeps the
// previous distance.
TEST(ROD4ScannerFrontDistance, ASideFrameTakesTheNewestFrontScanReceivedBeforeIt)
{
    WorkingDirectory wd;
    ROD4ScannerFront front;
    front.setBeamWindow(280, 515, 0);
    front.buildSyntheticBackground(60000, 1900);
    front.setState(9);
    auto faceAt = [&](int distance) {
        std::vector<int> ranges = front.background();
        for (int i = 225; i < 235; ++i) {
            const double c = std::fabs(BeamTables::cosOf(280 + i));
            ranges[size_t(i)] = int(std::ceil(distance / c));
        }
        QByteArray telegram = ScannerPeer::polar(1, ranges);
        return telegram.mid(1, telegram.size() - 2);
    };

    ROD4Scanner side(true);
    side.setBeamWindow(265, 500, 0);
    side.geometry().height = 4500;
    side.geometry().offset = -1708;
    side.buildSyntheticBackground(6000, 4500);
    // The side asks the front for the distance matching each frame's receipt time.
    side.setDistanceSource(&front);
    side.setState(9);
    std::vector<int> roof = side.geometry().background;
    // Beams 100..159 see a roof at 3000 mm, so the side frame holds an object.
    for (int i = 100; i < 160; ++i)
        roof[size_t(i)] = int(std::lround((4500 - 3000) / BeamTables::sinOf(265 + i)));
    QByteArray sideTelegram = ScannerPeer::polar(1, roof);
    sideTelegram = sideTelegram.mid(1, sideTelegram.size() - 2);
    // Passes the receipt time in seconds with the telegram and returns the distance the frame was
    // tagged with.
    auto handleSide = [&](double receipt) {
        side.handleTelegram(sideTelegram.constData(), int(sideTelegram.size()), receipt);
        return side.liveFrame().distance;
    };

    const QByteArray at25m = faceAt(25000);
    const QByteArray at24m = faceAt(24000);
    // Before any front scan: the previous distance (none yet) stays.
    EXPECT_EQ(handleSide(9.0), 0);
    front.handleTelegram(at25m.constData(), int(at25m.size()), 10.00);
    // The side frame received at 10.02 is handled after the front scan of 10.04.
    front.handleTelegram(at24m.constData(), int(at24m.size()), 10.04);
    ASSERT_EQ(front.currentDistance(), 24000);
    // The front scan at 10.04 came after the frame received at 10.02, so the frame takes 25000
    // from 10.00.
    EXPECT_EQ(handleSide(10.02), 25000);
    EXPECT_DOUBLE_EQ(side.liveFrame().time, 10.02);
    EXPECT_EQ(handleSide(10.04), 24000) << "received together counts as before";
    EXPECT_EQ(handleSide(10.06), 24000);
    // A frame received before every kept front scan keeps its previous distance.
    EXPECT_EQ(handleSide(9.5), 24000);
}

// add ignores an entry older than the newest, so 1.5 after 2.0 is dropped. at returns the newest
// distance at or before the time, or nothing.
TEST(DistanceHistoryRule, NewestAtOrBeforeTheTimeNeverALaterOne)
{
    DistanceHistory h;
    EXPECT_FALSE(h.at(5.0));
    h.add(1.0, 30000);
    h.add(2.0, 29000);
    h.add(1.5, 1); // out of order: dropped
    h.add(3.0, 28000);
    struct Case {
        double time;
        std::optional<int> distance;
    } cases[] = { { 0.5, std::nullopt }, { 1.0, 30000 }, { 1.99, 30000 }, { 2.0, 29000 },
        { 2.5, 29000 }, { 9.0, 28000 } };
    for (const Case &c : cases)
        EXPECT_EQ(h.at(c.time), c.distance) << c.time;
    // Only the newest Capacity entries are kept.
    for (int i = 0; i < DistanceHistory::Capacity; ++i)
        h.add(10.0 + i, i);
    EXPECT_FALSE(h.at(9.0));
    EXPECT_EQ(h.at(10.5), 0);
    h.clear();
    EXPECT_FALSE(h.at(100.0));
}

TEST(ROD4ScannerFrontDetection, LidarTypeWithoutDeviceStaysUnconnected)
{
    WorkingDirectory wd;
    // Types 1 and 7 open no front device, so initialize and startAcquisition both fail.
    for (const char *type : { "1", "7" }) {
        wd.writeStationFile(
            QByteArray("[LidarType]\nFront=") + type + "\n[TCP]\nIPFront=127.0.0.1\nFrontPort=1\n");
        ROD4ScannerFront front;
        EXPECT_EQ(front.lidarType(), QByteArray(type).toInt());
        EXPECT_FALSE(front.initialize()) << type;
        EXPECT_FALSE(front.startAcquisition()) << type;
    }
}

TEST(ProcessorAffinityRule, PinsOnlyOnFourAndEightProcessors)
{
    struct Case {
        int processors, left, right, front;
    } cases[] = { { 8, 6, 5, 7 }, { 4, 2, 1, 3 }, { 6, -1, -1, -1 }, { 2, -1, -1, -1 },
        { 16, -1, -1, -1 } };
    // Pinning applies only on 4 and 8 processors. With 8 the first choice is returned (6, 5, 7),
    // with 4 the second (2, 1, 3), and any other count gives -1.
    for (const Case &c : cases) {
        EXPECT_EQ(ProcessorAffinity::processorFor(c.processors, 6, 2), c.left) << c.processors;
        EXPECT_EQ(ProcessorAffinity::processorFor(c.processors, 5, 1), c.right) << c.processors;
        EXPECT_EQ(ProcessorAffinity::processorFor(c.processors, 7, 3), c.front) << c.processors;
    }
}

namespace {

// Counts how often the engine opens the distance sensor and always fails to open it.
class CountingOds : public OdsReader
{
public:
    bool initialize() override
    {
        ++opened;
        return false;
    }
    int opened = 0;
};

} // namespace

// LidarType 1 has no front device: InitSystem turns to the distance sensor,
// and without it and the side scanners the start-up fails with status 4.
TEST(ROD4ScannerFrontDetection, WithoutAFrontDeviceTheEngineTriesTheDistanceSensor)
{
    WorkingDirectory wd;
    int port = 0;
    {
        ScannerPeer gone("127.0.0.1");
        port = gone.port();
    }
    wd.writeStationFile("[LidarType]\nFront=1\n" + stationFile(port, "ASCII_POLAR", port));
    // The counting sensor is handed in through Devices, so the engine uses it instead of a real
    // device.
    Gantrix::Devices devices;
    auto ods = std::make_unique<CountingOds>();
    CountingOds *counting = ods.get();
    devices.ods = std::move(ods);
    Gantrix engine(std::move(devices));
    EXPECT_FALSE(engine.InitSystem());
    // The engine tries the distance sensor exactly once, has no front, and ends in status 4.
    EXPECT_EQ(counting->opened, 1);
    EXPECT_FALSE(engine.FrontConnected());
    EXPECT_EQ(engine.Status(), 4);
}
