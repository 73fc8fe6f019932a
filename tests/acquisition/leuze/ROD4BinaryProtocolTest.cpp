/*
 * Tests the binary telegram decoder over a real loopback TCP connection. The fixture opens a
 * TcpSocket to a local listener, accepts the other end as the peer, and binds the protocol to the
 * socket with a receive time-out. Each test has the peer send telegrams made by the builder
 * helpers and receives them on a worker thread, so a stalled decoder shows up as a failure rather
 * than a hang. The cases cover decoded fields, removal of stuffing and of the lowest bit,
 * checksums, status byte counts, refusal of malformed input with recovery, split reads, silent,
 * closed and overfull links, random garbage and the outgoing measure commands.
 */
#include "acquisition/leuze/ROD4BinaryProtocol.h"
#include "acquisition/leuze/TcpSocket.h"

#include "BinaryTelegramBuilder.h"
#include "LoopbackPeer.h"

#include <gtest/gtest.h>

#include <future>
#include <random>
#include <thread>

using Leuze::ROD4::BinaryTelegram;
using Leuze::ROD4::ROD4BinaryProtocol;
using namespace LinkTest;

namespace {

class BinaryLink : public ::testing::Test
{
protected:
    // The order matters: address and port must be set before open(), and accept() only returns the
    // peer once open() has connected.
    void SetUp() override
    {
        socket.setAddress("127.0.0.1");
        socket.setPort(listener.port());
        socket.open();
        ASSERT_TRUE(socket.isOpen());
        peer = listener.accept();
        ASSERT_TRUE(peer.isValid());
        // The protocol keeps a pointer to the socket and reads through it from here on.
        protocol.setConnection(&socket);
        protocol.setReceiveTimeout(WaitMs);
    }

    // One receive on another thread; fails instead of hanging.
    std::unique_ptr<BinaryTelegram> receiveWithin()
    {
        // With std::launch::async the receive runs on a new thread; the lambda captures the
        // fixture by reference.
        auto result
            = std::async(std::launch::async, [&] { return protocol.receiveBinaryTelegram(); });
        if (result.wait_for(std::chrono::milliseconds(WaitMs)) != std::future_status::ready) {
            ADD_FAILURE() << "receiveBinaryTelegram did not return";
            // Closing the socket ends the link under the pending receive; get() below still waits
            // for that thread, because a std::async future blocks until its task finishes.
            socket.close();
        }
        return result.get();
    }

    // Sends and waits until the bytes are there, so that one read takes them.
    void deliver(const QByteArray &bytes)
    {
        peer.send(bytes);
        // An ASSERT in this void helper only leaves the helper, not the calling test.
        ASSERT_TRUE(socket.waitForReadyRead(WaitMs));
    }

    LoopbackListener listener;
    Leuze::TcpSocket socket;
    LoopbackPeer peer;
    // Declared last, so it is destroyed first, before the socket it points at.
    ROD4BinaryProtocol protocol;
};

// Returns count values first, first + 2, first + 4 and so on, all even when first is even, so
// clearing the lowest bit leaves them unchanged: evenRamp(3, 1000) gives 1000, 1002, 1004.
QList<quint16> evenRamp(int count, quint16 first)
{
    QList<quint16> values;
    for (int i = 0; i < count; ++i)
        values.append(quint16(first + 2 * i));
    return values;
}

} // namespace

TEST_F(BinaryLink, MeasurementTelegramsDecode)
{
    // 235 values fit the window from 265 to 499: 499 - 265 + 1 = 235.
    const QList<quint16> values = evenRamp(235, 1000);
    deliver(measurementTelegram(0x01020304, 265, 499, values));
    const auto telegram = receiveWithin();
    ASSERT_TRUE(telegram);
    EXPECT_EQ(telegram->type, 0x23);
    EXPECT_EQ(telegram->statusCount, 1);
    EXPECT_EQ(telegram->status[0], 0x01);
    EXPECT_EQ(telegram->scanNumber, 0x01020304u);
    EXPECT_EQ(telegram->dataByte, 0x05);
    EXPECT_EQ(telegram->startIndex, 265);
    EXPECT_EQ(telegram->stopIndex, 499);
    EXPECT_EQ(telegram->valueCount, 235);
    EXPECT_EQ(QList<quint16>(telegram->values.begin(), telegram->values.end()), values);
    // Once the whole telegram has been taken, fillCount() is back to zero.
    EXPECT_EQ(protocol.fillCount(), 0);
}

TEST_F(BinaryLink, StuffingBytesAreRemovedAndTheLowestBitCleared)
{
    // 00 00 pairs inside and across values, FF after them, odd values.
    const QList<quint16> sent = { 0x0000, 0x0000, 0xFF00, 0x00FF, 0x0001, 0x0000, 0xFFFF, 0x1235 };
    deliver(measurementTelegram(7, 1, 529, sent));
    const auto telegram = receiveWithin();
    ASSERT_TRUE(telegram);
    QList<quint16> expected;
    for (quint16 v : sent)
        expected.append(quint16(v & ~1u));
    EXPECT_EQ(QList<quint16>(telegram->values.begin(), telegram->values.end()), expected);
}

TEST_F(BinaryLink, AChecksumOfZeroIsSentAsFF)
{
    // Choose the last value so that all checksummed bytes XOR to zero.
    QList<quint16> values = { 0x1202, 0x3404, 0x0000 };
    const BinaryBody probe = measurementBody(9, 0x05, 10, 20, values);
    // Seeded with the type and status bytes, rest is the XOR of every checksummed byte; the last
    // value 0x0000 adds nothing to it.
    const quint8 rest = xorOf(probe.checksummed, quint8(0x23 ^ 0x01));
    // Putting rest in the high byte cancels it, since rest ^ rest is 0 and the low byte is 00, so
    // the whole XOR becomes zero.
    values.back() = quint16(rest << 8 | 0x00);
    // With the last byte 00, the high byte must cancel the rest.
    const QByteArray wire = measurementTelegram(9, 10, 20, values);
    // The checksum sits fourth from the end of the wire bytes.
    ASSERT_EQ(quint8(wire.at(wire.size() - 4)), 0xFF) << "the builder sent FF";
    deliver(wire);
    const auto telegram = receiveWithin();
    ASSERT_TRUE(telegram);
    EXPECT_EQ(telegram->checksum, 0xFF);
    EXPECT_EQ(telegram->values.back(), quint16(values.back() & ~1u));
}

TEST_F(BinaryLink, StatusBytesFollowTheLowBitsOfTheFirst)
{
    // Going by these cases, the count follows the lowest two bits of the first byte: 0x01 and 0x04
    // give one, 0x02 gives two, 0x03 and 0xFF give three.
    struct Case {
        QByteArray status;
        int count;
    } cases[] = {
        { "\x01", 1 },
        { "\x04", 1 },
        { "\x02\x05", 2 },
        { QByteArray("\x03\x10\x20"), 3 },
        { QByteArray("\xFF\x01\x02"), 3 },
    };
    // All cases share one link, so each telegram must be taken whole for the next case to decode.
    for (const Case &c : cases) {
        deliver(measurementTelegram(1, 1, 2, { 10, 20 }, c.status));
        const auto telegram = receiveWithin();
        ASSERT_TRUE(telegram) << c.status.toHex().constData();
        EXPECT_EQ(telegram->statusCount, c.count);
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(telegram->status[i], quint8(c.status[i]));
        EXPECT_EQ(telegram->values.size(), 2u);
    }
}

TEST_F(BinaryLink, StatusAndValueTelegramsDecode)
{
    // Three telegrams arrive in one delivery; the three receives below must return them in order,
    // so the decoder keeps the unread rest between calls.
    deliver(binaryFrame(0x14, "\x01", {}) + valueTelegram(0x53, 0x1234, 0xABCD)
        + valueTelegram(0x54, 0x0F0F, 0x0102, "\x02\x09"));
    auto telegram = receiveWithin();
    ASSERT_TRUE(telegram);
    EXPECT_EQ(telegram->type, 0x14);
    EXPECT_TRUE(telegram->values.empty());
    telegram = receiveWithin();
    ASSERT_TRUE(telegram);
    EXPECT_EQ(telegram->type, 0x53);
    EXPECT_EQ(telegram->valueCount, 1);
    EXPECT_EQ(telegram->values, (std::vector<quint16> { 0x1234, 0xABCD }));
    telegram = receiveWithin();
    ASSERT_TRUE(telegram);
    EXPECT_EQ(telegram->type, 0x54);
    EXPECT_EQ(telegram->statusCount, 2);
    EXPECT_EQ(telegram->values, (std::vector<quint16> { 0x0F0F, 0x0102 }));
}

TEST_F(BinaryLink, MalformedTelegramsAreRefusedAndTheLinkGoesOn)
{
    const QList<quint16> values = { 100, 200, 300 };
    // Every entry must be refused on its own, with nothing of it left to spoil the good telegram
    // sent after it.
    const QByteArray cases[] = {
        binaryFrame(0x99, "\x01", {}), // unknown type
        binaryFrame(0x23, "\x02\x00", measurementBody(1, 5, 1, 3, values)), // zero status byte
        binaryFrame(0x23, "\x01", measurementBody(1, 5, 1, 3, values, "\xFE\xFE\xFD\xFE")),
        binaryFrame(0x23, "\x01", measurementBody(1, 0, 1, 3, values)), // data byte 0
        binaryFrame(0x23, "\x01", measurementBody(1, 5, 0, 3, values)), // start 0
        binaryFrame(0x23, "\x01", measurementBody(1, 5, 4, 3, values)), // start after stop
        binaryFrame(0x23, "\x01", measurementBody(1, 5, 1, 530, values)), // stop beyond the scanner
        binaryFrame(0x23, "\x01", measurementBody(1, 5, 1, 3, values), 0x42), // checksum
        QByteArray::fromHex("0000230105FE") + QByteArray(3, '\0'), // cut short
    };
    for (const QByteArray &bad : cases) {
        deliver(bad);
        EXPECT_FALSE(receiveWithin()) << bad.toHex().constData();
        // A zero fillCount() shows that no byte of the refused telegram stays buffered.
        EXPECT_EQ(protocol.fillCount(), 0);
        deliver(measurementTelegram(2, 1, 3, values));
        const auto good = receiveWithin();
        ASSERT_TRUE(good) << "after " << bad.toHex().constData();
        EXPECT_EQ(good->scanNumber, 2u);
    }

    // An odd number of data bytes once the stuffing is gone.
    BinaryBody odd = measurementBody(3, 5, 1, 3, values);
    // The extra byte goes into both the wire and the checksummed copy, so the checksum still
    // matches and only the odd length is left to refuse.
    odd.wire.append('\x07');
    odd.checksummed.append('\x07');
    deliver(binaryFrame(0x23, "\x01", odd));
    EXPECT_FALSE(receiveWithin());
}

TEST_F(BinaryLink, ABadChecksumOnAStatusTelegramDropsOnlyThatTelegram)
{
    const QByteArray body = QByteArray::fromHex("A10102030405");
    // 0x77 is passed as the checksum instead of the computed one; the measurement telegram after
    // it must still be the first one returned.
    const QByteArray bad = binaryFrame(0x53, "\x01", { body, body }, 0x77);
    deliver(bad + measurementTelegram(5, 1, 2, { 40, 50 }));
    const auto telegram = receiveWithin();
    ASSERT_TRUE(telegram);
    EXPECT_EQ(telegram->type, 0x23);
    EXPECT_EQ(telegram->scanNumber, 5u);
}

TEST_F(BinaryLink, NoiseBeforeATelegramIsSkipped)
{
    // Bytes that do not start a telegram are passed over until the real one begins.
    deliver(QByteArray::fromHex("FF1200FF00000000FF0102") + measurementTelegram(6, 1, 2, { 2, 4 }));
    const auto telegram = receiveWithin();
    ASSERT_TRUE(telegram);
    EXPECT_EQ(telegram->scanNumber, 6u);
}

TEST_F(BinaryLink, ATelegramSplitAcrossReadsComesWhole)
{
    const QByteArray wire = measurementTelegram(8, 265, 499, evenRamp(235, 2000));
    // The sender splits the wire bytes into 20, 200 and the rest, with 30 ms pauses, so the
    // decoder meets partial reads.
    std::thread sender([&] {
        peer.send(wire.left(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        peer.send(wire.mid(20, 200));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        peer.send(wire.mid(220));
    });
    const auto telegram = receiveWithin();
    sender.join();
    ASSERT_TRUE(telegram);
    EXPECT_EQ(telegram->values.size(), 235u);
    // The last of 235 values is 2000 + 2 * 234 = 2468.
    EXPECT_EQ(telegram->values.back(), 2000 + 2 * 234);
}

TEST_F(BinaryLink, SilentClosedAndOverfullLinksEndTheReceive)
{
    // Nothing at all, then half a telegram: both end after the time-out.
    protocol.setReceiveTimeout(200);
    // Nothing has been sent, so the receive ends with no telegram after the 200 ms time-out.
    EXPECT_FALSE(receiveWithin());
    const QByteArray wire = measurementTelegram(9, 1, 100, evenRamp(100, 10));
    deliver(wire.left(60));
    EXPECT_FALSE(receiveWithin());

    // More than a buffer without an end.
    QByteArray endless
        = QByteArray::fromHex("00002301") + QByteArray(2 * ROD4BinaryProtocol::BufferSize, '\x11');
    // Four leading bytes followed by twice BufferSize bytes of 0x11 and no end: the receive must
    // give up rather than keep collecting.
    peer.send(endless);
    protocol.setReceiveTimeout(WaitMs);
    EXPECT_FALSE(receiveWithin());

    // The peer goes away mid-telegram.
    protocol.setReceiveTimeout(10 * 60 * 1000);
    // The ten-minute time-out means only the peer's close can end these receives within WaitMs.
    peer.send(wire.left(60));
    peer.close();
    // Up to five receives may fail before the socket notices the close; every one of them must
    // return no telegram.
    for (int i = 0; i < 5 && socket.isOpen(); ++i)
        EXPECT_FALSE(receiveWithin());
    EXPECT_FALSE(socket.isOpen());
    // On a closed socket the receive fails at once.
    EXPECT_FALSE(receiveWithin());
}

TEST_F(BinaryLink, GarbageNeverHangsOrCrashesTheDecoder)
{
    // The fixed seed makes the 2 MiB of garbage (2 << 20 bytes) the same on every run; about one
    // byte in four is zero.
    std::mt19937 random(8);
    QByteArray garbage(2 << 20, Qt::Uninitialized);
    for (char &c : garbage)
        c = char(random() % 4 == 0 ? 0 : random() % 256);
    std::thread sender([&] {
        peer.send(garbage);
        peer.close();
    });
    protocol.setReceiveTimeout(2000);
    auto receiver = std::async(std::launch::async, [&] {
        int telegrams = 0;
        // The loop only ends after three failed receives made while the socket is closed; the
        // number of telegrams found is not checked, only that the loop ends within 100 s.
        for (int failures = 0; failures < 3;) {
            if (protocol.receiveBinaryTelegram())
                ++telegrams;
            else if (!socket.isOpen())
                ++failures;
        }
        return telegrams;
    });
    ASSERT_EQ(receiver.wait_for(std::chrono::seconds(100)), std::future_status::ready);
    sender.join();
    // get() rethrows any exception thrown on the receiver thread.
    receiver.get();
}

TEST_F(BinaryLink, BinaryMeasureCommands)
{
    EXPECT_TRUE(protocol.sendBinaryMeasure(true));
    EXPECT_TRUE(protocol.sendBinaryMeasure(false));
    // Both commands reach the peer in order as one 10-byte stream, each between the bytes 0x02 and
    // 0x03.
    EXPECT_EQ(peer.receive(10), QByteArray("\x02SB+\x03\x02SB-\x03"));
    // A protocol that was never given a connection fails both to send and to receive.
    ROD4BinaryProtocol unbound;
    EXPECT_FALSE(unbound.sendBinaryMeasure(true));
    EXPECT_FALSE(unbound.receiveBinaryTelegram());
}
