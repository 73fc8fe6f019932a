/*
 * Drives CurtainMessageDecoder with hand-built 34-byte curtain messages and checks the text
 * pattern it reports, eight '0' or '1' characters per beam byte, most significant bit first. The
 * helpers build a message (0x20 delimiter, two header bytes, the beams, 0x55 filler), a run of
 * twelve beam bytes, and the expected text for any bytes. The tests feed whole messages, reads of
 * every size, noise and different beam counts, and check both the pattern and that the buffer
 * stays bounded.
 */
#include "acquisition/serial/CurtainMessageDecoder.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

// A curtain message as the device sends it: delimiter, two header bytes, the
// beam bytes, filler up to 34 bytes.
QByteArray message(const QByteArray &beams)
{
    QByteArray m;
    m += char(0x20);
    m += char(0x01);
    m += char(0x0C);
    m += beams;
    // Filler is added only up to 34 bytes, and left(34) cuts beams longer than 31, so the result
    // is always exactly 34 bytes.
    while (m.size() < 34)
        m += char(0x55);
    return m.left(34);
}

QByteArray beams(unsigned char first, unsigned char step)
{
    QByteArray b;
    // The char arithmetic wraps: beams(0x81, 7) runs 0x81, 0x88, … up to 0x81 + 77 = 0xCE.
    for (int i = 0; i < 12; ++i)
        b += char(first + i * step);
    return b;
}

// The pattern written out by hand: '1' for a set bit, most significant first.
QByteArray bits(const QByteArray &bytes)
{
    QByteArray text;
    for (char c : bytes)
        text += QByteArray::number(quint8(c), 2).rightJustified(8, '0');
    return text;
}

TEST(CurtainMessageDecoder, AMessageBetweenTwoDelimitersGivesEightCharactersPerBeamByte)
{
    CurtainMessageDecoder decoder(12);
    const QByteArray b = QByteArray::fromHex("ff00a5017f80c3ff0f10fe11");
    // The 35 bytes are the whole message plus the delimiter that opens the next one.
    ASSERT_TRUE(decoder.feed(message(b) + char(0x20), 35));
    EXPECT_EQ(decoder.pattern().size(), 96);
    EXPECT_EQ(decoder.pattern(), bits(b));
    // The first three beam bytes written out: ff, 00, then a5 as 10100101.
    EXPECT_EQ(decoder.pattern().left(24), "111111110000000010100101");
    // The next message's delimiter stays for the next read.
    EXPECT_EQ(decoder.buffer(), QByteArray(1, 0x20));
}

TEST(CurtainMessageDecoder, ReadsTheSameBytesWhenTheBufferHoldsExactlyOneMessage)
{
    const QByteArray b = beams(0x81, 7);
    CurtainMessageDecoder framed(12), alone(12);
    ASSERT_TRUE(framed.feed(message(b) + char(0x20), 35));
    const QByteArray m = message(b);
    // Here the buffer ends exactly at the message end, with no following delimiter.
    ASSERT_TRUE(alone.feed(m.constData(), int(m.size())));
    EXPECT_EQ(alone.pattern(), framed.pattern());
    EXPECT_TRUE(alone.buffer().isEmpty());
}

TEST(CurtainMessageDecoder, FollowsTheStreamWhateverTheReadSizes)
{
    QByteArray stream;
    QList<QByteArray> sent;
    for (int i = 0; i < 20; ++i) {
        sent << beams(quint8(0x41 + i), 3);
        stream += message(sent.last());
    }
    // The start of the message after the last one.
    stream += char(0x20);
    // Sizes below, at and just over the 34-byte message, and several messages at once, so messages
    // are cut at many offsets.
    for (int chunk : { 1, 5, 17, 33, 34, 35, 68, 100, 700 }) {
        CurtainMessageDecoder decoder(12);
        QList<QByteArray> decoded;
        for (qsizetype at = 0; at < stream.size(); at += chunk) {
            const QByteArray part = stream.mid(at, chunk);
            if (decoder.feed(part.constData(), int(part.size())))
                decoded << decoder.pattern();
            // The buffer may hold at most one message plus what the latest read brought.
            EXPECT_LE(decoder.buffer().size(), 34 + chunk) << chunk;
        }
        ASSERT_FALSE(decoded.isEmpty()) << chunk;
        // Decoded patterns are sent ones, in order; small reads see every message.
        qsizetype next = 0;
        for (const QByteArray &p : decoded) {
            // A read holding several messages yields a single pattern, so sent ones may be
            // skipped, but each decoded one must match a later sent one.
            while (next < sent.size() && bits(sent[next]) != p)
                ++next;
            ASSERT_LT(next, sent.size()) << "chunk " << chunk << " decoded an unsent pattern";
            ++next;
        }
        // Reads of 34 bytes or fewer are expected to report every one of the twenty messages.
        if (chunk <= 34) {
            EXPECT_EQ(decoded.size(), sent.size()) << chunk;
        }
        EXPECT_EQ(decoded.last(), bits(sent.last())) << chunk;
    }
}

TEST(CurtainMessageDecoder, ComesBackInStepAfterNoiseAndKeepsTheBufferSmall)
{
    struct Case {
        const char *what;
        QByteArray junk;
    };
    QByteArray spaced;
    for (int i = 0; i < 50; ++i)
        spaced += char(0x20) + QByteArray(19, 'x');
    const Case cases[] = {
        { "no delimiter at all", QByteArray(5000, 'z') },
        { "delimiters 20 apart", spaced },
        { "delimiter then a long tail", char(0x20) + QByteArray(200, 'q') },
        { "half a message", message(beams(1, 1)).left(20) },
        { "message with a delimiter among its beams",
            message(QByteArray::fromHex("ff20ffffffffffffffffffff")) },
    };
    for (const Case &c : cases) {
        CurtainMessageDecoder decoder(12);
        for (int round = 0; round < 20; ++round) {
            decoder.feed(c.junk.constData(), int(c.junk.size()));
            EXPECT_LE(decoder.buffer().size(), 34 + c.junk.size()) << c.what;
        }
        const QByteArray good = beams(0x90, 1);
        // Three good messages after the junk; the trailing delimiter lets the last one complete.
        const QByteArray stream = message(good) + message(good) + message(good) + char(0x20);
        bool decoded = false;
        for (char byte : stream)
            decoded = decoder.feed(&byte, 1) || decoded;
        EXPECT_TRUE(decoded) << c.what;
        EXPECT_EQ(decoder.pattern(), bits(good)) << c.what;
    }
}

TEST(CurtainMessageDecoder, TheBeamCountIsKeptInsideTheMessage)
{
    struct Case {
        int rays;
        int characters;
    };
    // 40 beams give 248 characters, the 31 bytes a 34-byte message holds after its three header
    // bytes; zero and negative counts give an empty pattern.
    const Case cases[] = { { 12, 96 }, { 1, 8 }, { 31, 248 }, { 40, 248 }, { 0, 0 }, { -3, 0 } };
    for (const Case &c : cases) {
        CurtainMessageDecoder decoder(c.rays);
        const QByteArray m = message(QByteArray(31, char(0xF0)));
        ASSERT_TRUE(decoder.feed(m.constData(), int(m.size()))) << c.rays;
        EXPECT_EQ(decoder.pattern().size(), c.characters) << c.rays;
    }
}

TEST(CurtainMessageDecoder, ClearForgetsBufferAndPattern)
{
    CurtainMessageDecoder decoder;
    // After this feed the buffer still holds the next delimiter and "ab", so clear must drop both
    // buffer and pattern.
    const QByteArray m = message(beams(3, 3)) + char(0x20) + "ab";
    decoder.feed(m.constData(), int(m.size()));
    decoder.clear();
    EXPECT_TRUE(decoder.buffer().isEmpty());
    EXPECT_TRUE(decoder.pattern().isEmpty());
}

} // namespace
