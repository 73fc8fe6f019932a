#include "acquisition/leuze/AsciiRemoteProtocol.h"
#include "acquisition/leuze/ScanTelegram.h"
#include "acquisition/leuze/TcpSocket.h"
#include "acquisition/serial/StationClock.h"

#include "LoopbackPeer.h"
#include "TelegramBuilder.h"

#include <QList>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <random>
#include <thread>

using Leuze::ROD4::AsciiRemoteProtocol;
using Leuze::ROD4::ScanData;
using Leuze::ROD4::ScanTelegram;
using namespace LinkTest;

namespace {

QList<int> rampRanges(int count, int first)
{
    QList<int> ranges;
    for (int i = 0; i < count; ++i)
        ranges.append(first + i);
    return ranges;
}

// A scanner link on loopback: the protocol on a TcpSocket, the peer plays the scanner.
class AsciiLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        socket.setAddress("127.0.0.1");
        socket.setPort(listener.port());
        socket.open();
        ASSERT_TRUE(socket.isOpen());
        peer = listener.accept();
        ASSERT_TRUE(peer.isValid());
        protocol.setConnection(&socket);
        protocol.setReceiveTimeout(WaitMs);
    }

    // receiveTelegram through its out-pointers, the text freed as documented.
    bool receive(QByteArray &telegram)
    {
        char *text = nullptr;
        int length = -1;
        if (!protocol.receiveTelegram(&text, &length))
            return false;
        EXPECT_EQ(text[length], '\0');
        telegram = QByteArray(text, length);
        delete[] text;
        return true;
    }

    // Runs one receive on another thread and fails instead of hanging.
    bool receiveWithin(QByteArray &telegram, int waitMs = WaitMs)
    {
        auto result = std::async(std::launch::async, [&] { return receive(telegram); });
        if (result.wait_for(std::chrono::milliseconds(waitMs)) != std::future_status::ready) {
            ADD_FAILURE() << "receiveTelegram did not return";
            socket.close(); // let it end before the fixture goes
        }
        return result.get();
    }

    LoopbackListener listener;
    Leuze::TcpSocket socket;
    LoopbackPeer peer;
    AsciiRemoteProtocol protocol;
};

} // namespace

TEST_F(AsciiLink, CommandsGoOutFramedByStxAndEtx)
{
    struct Case {
        std::function<bool(AsciiRemoteProtocol &)> send;
        QByteArray bytes;
    } cases[] = {
        { [](auto &p) { return p.sendMeasure(true); }, "\x02M+\x03" },
        { [](auto &p) { return p.sendMeasure(false); }, "\x02M-\x03" },
        { [](auto &p) { return p.sendDS(1); },
            "\x02"
            "DS 1\x03" },
        { [](auto &p) { return p.sendDS(12); },
            "\x02"
            "DS 12\x03" },
        { [](auto &p) { return p.sendCS(1, 265, 500, 0, 0); },
            "\x02"
            "CS 1 265 500 0 0\x03" },
        { [](auto &p) { return p.sendCS(1, 0, 528, 7, 11); },
            "\x02"
            "CS 1 0 528 7 11\x03" },
        { [](auto &p) { return p.sendCS(12, 527, 528, 0, 0); },
            "\x02"
            "CS 12 527 528 0 0\x03" },
        { [](auto &p) { return p.sendVersionRequest(); }, "\x02V\x03" },
        { [](auto &p) { return p.sendFieldLimitMinX(-1500); }, "\x02PS 1 SET MIN X -1500\x03" },
        { [](auto &p) { return p.sendFieldLimitMinY(0); }, "\x02PS 1 SET MIN Y 0\x03" },
        { [](auto &p) { return p.sendFieldLimitMaxX(6000); }, "\x02PS 1 SET MAX X 6000\x03" },
        { [](auto &p) { return p.sendFieldLimitMaxY(4500); }, "\x02PS 1 SET MAX Y 4500\x03" },
        { [](auto &p) { return p.sendFieldLimitMaxR(20000); }, "\x02PS 1 SET MAX R 20000\x03" },
        { [](auto &p) { return p.sendFieldLimitMinR(50); }, "\x02PS 1 SET MIN R 50\x03" },
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(c.send(protocol)) << c.bytes.constData() + 1;
        EXPECT_EQ(peer.receive(int(c.bytes.size())), c.bytes);
    }
}

TEST_F(AsciiLink, CommandsWithArgumentsOutOfRangeSendNothing)
{
    const std::function<bool(AsciiRemoteProtocol &)> refused[] = {
        [](auto &p) { return p.sendDS(0); },
        [](auto &p) { return p.sendDS(13); },
        [](auto &p) { return p.sendDS(-1); },
        [](auto &p) { return p.sendCS(1, 265, 265, 0, 0); }, // start must be below end
        [](auto &p) { return p.sendCS(1, 300, 265, 0, 0); },
        [](auto &p) { return p.sendCS(0, 265, 500, 0, 0); },
        [](auto &p) { return p.sendCS(13, 265, 500, 0, 0); },
        [](auto &p) { return p.sendCS(-1, 265, 500, 0, 0); },
        [](auto &p) { return p.sendCS(1, -1, 500, 0, 0); },
        [](auto &p) { return p.sendCS(1, 265, 529, 0, 0); },
        [](auto &p) { return p.sendCS(1, 265, 500, 8, 0); },
        [](auto &p) { return p.sendCS(1, 265, 500, -1, 0); },
        [](auto &p) { return p.sendCS(1, 265, 500, 0, 12); },
        [](auto &p) { return p.sendCS(1, 265, 500, 0, -1); },
    };
    for (const auto &send : refused)
        EXPECT_FALSE(send(protocol));
    EXPECT_TRUE(peer.pending().isEmpty());

    AsciiRemoteProtocol unbound;
    EXPECT_FALSE(unbound.sendMeasure(true));
    EXPECT_FALSE(unbound.sendDS(1));
    EXPECT_FALSE(unbound.sendCS(1, 265, 500, 0, 0));
    EXPECT_FALSE(unbound.sendVersionRequest());
    QByteArray telegram;
    EXPECT_FALSE(unbound.receiveTelegram(telegram));
}

TEST_F(AsciiLink, SendsFailOnceTheLinkIsGone)
{
    socket.close();
    EXPECT_FALSE(protocol.sendMeasure(false));
    EXPECT_FALSE(protocol.sendDS(3));
}

TEST_F(AsciiLink, NoiseBeforeStxIsDiscarded)
{
    const QByteArray text = polarText(11, 1, rampRanges(235, 3000));
    // Noise, the tail of a lost telegram, then a whole one.
    peer.send(QByteArray("\x00\xff garbage 12 34\x03 56", 19) + framed(text));
    QByteArray telegram;
    ASSERT_TRUE(receiveWithin(telegram));
    EXPECT_EQ(telegram, text);
    ScanData scan;
    ASSERT_TRUE(ScanTelegram::parse(telegram, 235, false, scan));
    EXPECT_EQ(scan.scanNumber, 11);
    EXPECT_EQ(scan.beams()[234].range, 3234);
}

TEST_F(AsciiLink, TheHeadOfATelegramWhoseEndWasLostIsDropped)
{
    const QByteArray text = polarText(12, 1, rampRanges(235, 2000));
    peer.send(STX + polarText(11, 1, rampRanges(235, 1000)).left(700) + framed(text));
    QByteArray telegram;
    ASSERT_TRUE(receiveWithin(telegram));
    EXPECT_EQ(telegram, text);
}

TEST_F(AsciiLink, ATelegramSplitAcrossReadsComesWhole)
{
    const QByteArray wire = framed(polarText(21, 1, rampRanges(235, 5000)));

    // The rest arrives while receiveTelegram waits.
    std::thread sender([&] {
        peer.send(wire.left(3));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        peer.send(wire.mid(3, 600));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        peer.send(wire.mid(603));
    });
    QByteArray telegram;
    const bool received = receiveWithin(telegram);
    sender.join();
    ASSERT_TRUE(received);
    EXPECT_EQ(telegram, wire.mid(1, wire.size() - 2));

    // The rest arrives only after a receive gave up: the part already read is kept.
    protocol.setReceiveTimeout(150);
    peer.send(wire.left(900));
    EXPECT_FALSE(receiveWithin(telegram));
    EXPECT_GT(protocol.fillCount(), 0);
    peer.send(wire.mid(900));
    protocol.setReceiveTimeout(WaitMs);
    ASSERT_TRUE(receiveWithin(telegram));
    EXPECT_EQ(telegram, wire.mid(1, wire.size() - 2));
    EXPECT_EQ(protocol.fillCount(), 0);
}

TEST_F(AsciiLink, TwoTelegramsInOneReadComeOneByOne)
{
    const QByteArray first = polarText(31, 1, rampRanges(235, 100));
    const QByteArray second = polarText(32, 1, rampRanges(235, 200));
    peer.send(framed(first) + framed(second));
    QByteArray telegram;
    ASSERT_TRUE(receiveWithin(telegram));
    EXPECT_EQ(telegram, first);
    // The second needs no new data, even once the peer has gone.
    peer.close();
    ASSERT_TRUE(receiveWithin(telegram));
    EXPECT_EQ(telegram, second);
    EXPECT_FALSE(receiveWithin(telegram));
}

// A telegram keeps the time its end byte came off the link, however long it
// waits in the buffer; one split across reads takes the time of its last part.
// A telegram keeps the time its end byte arrived on the link (the system's
// receive stamp), however late it is read.
TEST_F(AsciiLink, ATelegramIsStampedWhenItsEndByteArrived)
{
    StationClock clock;
    const QByteArray first = polarText(41, 1, rampRanges(235, 100));
    const QByteArray second = polarText(42, 1, rampRanges(235, 200));
    QByteArray telegram;
    // The system starts stamping shortly after the first socket asks for it.
    for (int i = 0; i < 500 && !socket.lastArrival(); ++i) {
        peer.send(framed(first));
        ASSERT_TRUE(receiveWithin(telegram));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(socket.lastArrival()) << "the link stamps no arrival";
    const double before = StationClock::now();
    peer.send(framed(first) + framed(second) + framed(first).left(50));
    // Read well after it arrived.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double reading = StationClock::now();
    ASSERT_TRUE(receiveWithin(telegram));
    const double arrived = protocol.telegramTime();
    EXPECT_GE(arrived, before);
    EXPECT_LT(arrived, reading) << "the time it arrived, not the time it was read";
    // The second telegram came with it: handled later, received then.
    ASSERT_TRUE(receiveWithin(telegram));
    EXPECT_EQ(telegram, second);
    EXPECT_GE(protocol.telegramTime(), arrived);
    EXPECT_LT(protocol.telegramTime(), reading);

    const double rest = StationClock::now();
    peer.send(framed(first).mid(50));
    ASSERT_TRUE(receiveWithin(telegram));
    EXPECT_EQ(telegram, first);
    EXPECT_GE(protocol.telegramTime(), rest);
}

// The receiver notes how far it has caught up with the link only when no
// whole telegram waits and nothing more has come: a side frame may then take
// the front distances up to that time for complete.
TEST_F(AsciiLink, ItNotesHowFarItHasCaughtUpWithTheLink)
{
    StationClock clock;
    std::atomic<double> caughtUp { -1.0 };
    protocol.setCaughtUpSink(&caughtUp);
    protocol.setReceiveTimeout(50);
    const QByteArray text = polarText(61, 1, rampRanges(235, 100));
    peer.send(framed(text) + framed(text));
    QByteArray telegram;
    ASSERT_TRUE(receiveWithin(telegram));
    // The second may have come with the first or still be on its way.
    ASSERT_TRUE(receiveWithin(telegram));
    EXPECT_EQ(telegram, text);
    const double handedOut = StationClock::now();
    EXPECT_LT(caughtUp.load(), handedOut);
    EXPECT_FALSE(receiveWithin(telegram));
    EXPECT_GE(caughtUp.load(), handedOut) << "nothing more came: caught up";
}

TEST_F(AsciiLink, OneBufferedByteIsNoTelegram)
{
    struct Case {
        QByteArray single;
        QByteArray rest;
        QByteArray telegram;
    } cases[] = {
        // A noise byte is dropped once more bytes come.
        { "x", framed("def"), "def" },
        // A lone STX starts the telegram that follows.
        { QByteArray(1, STX), QByteArray("ghi") + ETX, "ghi" },
    };
    protocol.setReceiveTimeout(200);
    for (const Case &c : cases) {
        peer.send(c.single);
        ASSERT_TRUE(socket.waitForReadyRead(WaitMs));
        QByteArray telegram;
        EXPECT_FALSE(receiveWithin(telegram));
        EXPECT_EQ(protocol.fillCount(), 1);
        peer.send(c.rest);
        ASSERT_TRUE(receiveWithin(telegram));
        EXPECT_EQ(telegram, c.telegram);
    }
}

TEST_F(AsciiLink, APeerThatClosesMidTelegramEndsTheReceive)
{
    // Only the closed link may end this receive; the time-out is far away.
    protocol.setReceiveTimeout(10 * 60 * 1000);
    peer.send(framed(polarText(41, 1, rampRanges(235, 900))).left(500));
    ASSERT_TRUE(socket.waitForReadyRead(WaitMs));
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        peer.close();
    });
    QByteArray telegram;
    EXPECT_FALSE(receiveWithin(telegram));
    closer.join();
    EXPECT_FALSE(socket.isOpen());
    EXPECT_FALSE(receiveWithin(telegram));
}

TEST_F(AsciiLink, APeerResetMidTelegramEndsTheReceive)
{
    protocol.setReceiveTimeout(10 * 60 * 1000);
    peer.send(QByteArray(1, STX) + "0000000001 001 012");
    ASSERT_TRUE(socket.waitForReadyRead(WaitMs));
    peer.reset();
    QByteArray telegram;
    EXPECT_FALSE(receiveWithin(telegram));
    EXPECT_FALSE(socket.isOpen());
}

TEST_F(AsciiLink, APeerThatNeverAnswersEndsTheReceiveAfterTheTimeout)
{
    protocol.setReceiveTimeout(200);
    QByteArray telegram;
    EXPECT_FALSE(receiveWithin(telegram));
    EXPECT_TRUE(socket.isOpen());
    // Silent after half a telegram: the same, and the half is kept.
    peer.send(QByteArray(1, STX) + "0000000001");
    EXPECT_FALSE(receiveWithin(telegram));
    EXPECT_TRUE(socket.isOpen());
    EXPECT_EQ(protocol.fillCount(), 11);
}

TEST_F(AsciiLink, AFullBufferWithoutEtxIsDroppedAndTheNextTelegramComes)
{
    const QByteArray good = polarText(51, 1, rampRanges(235, 7000));
    peer.send(STX + QByteArray(AsciiRemoteProtocol::BufferSize + 500, 'A') + framed(good));
    QByteArray telegram;
    bool received = false;
    for (int attempt = 0; attempt < 10 && !received; ++attempt) {
        received = receiveWithin(telegram);
        EXPECT_LE(protocol.fillCount(), AsciiRemoteProtocol::BufferSize);
    }
    ASSERT_TRUE(received);
    EXPECT_EQ(telegram, good);
}

TEST_F(AsciiLink, NullOutPointersAreRefused)
{
    peer.send(framed("abc"));
    char *text = nullptr;
    int length = 0;
    EXPECT_FALSE(protocol.receiveTelegram(nullptr, &length));
    EXPECT_FALSE(protocol.receiveTelegram(&text, nullptr));
    EXPECT_EQ(text, nullptr);
}

TEST_F(AsciiLink, MegabytesOfGarbageLoseNoGoodTelegram)
{
    // Random bytes (control bytes included) between good telegrams.
    constexpr int GoodTelegrams = 60;
    std::mt19937 random(20261213);
    QList<QByteArray> goods;
    QByteArray wire;
    for (int i = 0; i < GoodTelegrams; ++i) {
        const int garbage = int(random() % 140000);
        QByteArray noise(garbage, Qt::Uninitialized);
        for (char &c : noise)
            c = char(random() % 256);
        goods.append(polarText(1000 + i, 1, rampRanges(235, 1000 + 17 * i)));
        wire += noise + framed(goods.back());
    }
    ASSERT_GT(wire.size(), 3'000'000);

    std::thread sender([&] {
        peer.send(wire);
        peer.close();
    });
    protocol.setReceiveTimeout(2000);
    QList<int> scanNumbers;
    int otherTelegrams = 0;
    auto receiver = std::async(std::launch::async, [&] {
        int failuresAfterClose = 0;
        for (;;) {
            QByteArray telegram;
            if (!receive(telegram)) {
                // Once the peer has gone, what is left in the buffer still comes out.
                if (!socket.isOpen() && ++failuresAfterClose >= 3)
                    return;
                continue;
            }
            ScanData scan;
            // Whatever came out of the garbage must parse or be refused, never crash.
            if (goods.contains(telegram)) {
                ASSERT_TRUE(ScanTelegram::parse(telegram, 235, false, scan));
                scanNumbers.append(scan.scanNumber);
                EXPECT_EQ(scan.beams()[0].range, 1000 + 17 * (scan.scanNumber - 1000));
            } else {
                ++otherTelegrams;
                ScanTelegram::parse(telegram, 235, false, scan);
                ScanTelegram::parse(telegram, 235, true, scan);
            }
        }
    });
    ASSERT_EQ(receiver.wait_for(std::chrono::seconds(100)), std::future_status::ready);
    sender.join();
    QList<int> expected;
    for (int i = 0; i < GoodTelegrams; ++i)
        expected.append(1000 + i);
    EXPECT_EQ(scanNumbers, expected);
    EXPECT_GT(otherTelegrams, 0);
}
