#include "PtyPeer.h"
#include "SerialStation.h"

#include "acquisition/serial/LightCurtainReader.h"
#include "acquisition/serial/OdsReader.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace serialsupervisiontest {

constexpr int SilenceMs = 400;
constexpr int RetryMs = 300;

QByteArray curtainLine(char fill)
{
    QByteArray m = QByteArray(1, 0x20) + QByteArray::fromHex("010c") + QByteArray(12, fill);
    return m + QByteArray(34 - m.size(), char(0x33));
}

// A serial device on a pseudo-terminal that sends `message` every 10 ms. Its
// line can hang up, be replaced by a new one, or stay up with the device quiet.
class StreamingLine
{
public:
    explicit StreamingLine(QByteArray message)
        : m_message(std::move(message))
        , m_line(std::make_unique<PtyPeer>())
    {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                {
                    std::lock_guard lock(m_mutex);
                    if (m_line && !m_quiet.load())
                        m_line->send(m_message);
                }
                ::usleep(10000);
            }
        });
    }
    ~StreamingLine()
    {
        m_stop.store(true);
        m_thread.join();
    }

    QByteArray path()
    {
        std::lock_guard lock(m_mutex);
        return m_line->path().toLocal8Bit();
    }
    void setMessage(const QByteArray &message)
    {
        std::lock_guard lock(m_mutex);
        m_message = message;
    }
    void setQuiet(bool quiet) { m_quiet.store(quiet); }
    // The line goes away; the device is plugged in on a new one.
    void hangUpAndReplace()
    {
        std::lock_guard lock(m_mutex);
        m_line->hangUp();
        m_line = std::make_unique<PtyPeer>();
    }
    // What the station sent on the current line so far.
    QByteArray receivedCount(qsizetype count)
    {
        std::lock_guard lock(m_mutex);
        return m_line->receiveCount(count, 5000);
    }

private:
    QByteArray m_message;
    std::unique_ptr<PtyPeer> m_line;
    std::mutex m_mutex;
    std::atomic<bool> m_quiet { false };
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

// The reader under test behind one interface: the ODS sensor on COM2 or the
// light curtain on COM7.
struct SupervisedReader {
    virtual ~SupervisedReader() = default;
    virtual QObject *object() = 0;
    virtual bool start() = 0;
    // True when the reader has taken the line's latest message.
    virtual bool took(char fill) = 0;
    virtual bool isLinkLost() const = 0;
};

struct OdsUnderTest : SupervisedReader {
    OdsReader reader;
    OdsUnderTest() { reader.setSupervisionTimes(SilenceMs, RetryMs); }
    QObject *object() override { return &reader; }
    bool start() override { return reader.initialize(); }
    bool took(char fill) override { return reader.currentDistance() == 1000 * (fill - '0'); }
    bool isLinkLost() const override { return reader.isLinkLost(); }
};

struct CurtainUnderTest : SupervisedReader {
    LightCurtainReader reader;
    CurtainUnderTest() { reader.setSupervisionTimes(SilenceMs, RetryMs); }
    ~CurtainUnderTest() override { reader.shutdown(); }
    QObject *object() override { return &reader; }
    bool start() override { return reader.start(); }
    bool took(char fill) override
    {
        const QByteArray bits
            = QByteArray::number(quint8(fill), 2).rightJustified(8, '0').repeated(12);
        return reader.beamPattern() == bits;
    }
    bool isLinkLost() const override { return reader.isLinkLost(); }
};

enum class SerialFault { HangUp, Quiet };

struct SerialFaultCase {
    const char *name;
    bool curtain;
    SerialFault fault;
    const char *reason;
};

class SerialLinkFaults : public ::testing::TestWithParam<SerialFaultCase>
{
};

// The distance sensor sends "0N000" readings; the curtain messages of beams `fill`.
QByteArray messageOf(bool curtain, char fill)
{
    return curtain ? curtainLine(fill) : QByteArray("0") + fill + "000\r\n";
}

// The curtain's start-up frames, each twenty times.
constexpr qsizetype CurtainStartupBytes = 20 * (25 + 13 + 8);

} // namespace serialsupervisiontest

using namespace serialsupervisiontest;

// A serial device whose line hangs up is lost once ("port closed"); its line is
// opened again every retry period until the device is back (the curtain gets
// its start-up frames again). A device that stops sending while its line stays
// up is lost once ("no data") and is back with its next message.
TEST_P(SerialLinkFaults, IsToldOnceAndComesBackByItself)
{
    const SerialFaultCase c = GetParam();
    SerialStation station;
    StreamingLine line(messageOf(c.curtain, '1'));
    const QByteArray port = c.curtain ? "COM7=" : "COM2=";
    station.write(port + line.path() + "\n");
    std::unique_ptr<SupervisedReader> reader;
    if (c.curtain)
        reader = std::make_unique<CurtainUnderTest>();
    else
        reader = std::make_unique<OdsUnderTest>();
    QSignalSpy lost(reader->object(), SIGNAL(LinkLost(QString)));
    QSignalSpy restored(reader->object(), SIGNAL(LinkRestored()));
    ASSERT_TRUE(reader->start());
    ASSERT_TRUE(eventually([&] { return reader->took('1'); }));
    ::usleep(2 * SilenceMs * 1000);
    EXPECT_EQ(lost.count(), 0) << "a device that sends is not lost";

    if (c.fault == SerialFault::HangUp) {
        // Plugged in again on another line: the station file follows it.
        line.setQuiet(true);
        line.hangUpAndReplace();
        station.write(port + line.path() + "\n");
    } else {
        line.setQuiet(true);
    }
    ASSERT_TRUE(eventually([&] { return lost.count() == 1; }));
    EXPECT_EQ(lost.at(0).at(0).toString(), QString::fromLatin1(c.reason));
    EXPECT_TRUE(reader->isLinkLost());
    ::usleep(3 * RetryMs * 1000);
    EXPECT_EQ(restored.count(), 0);
    line.setMessage(messageOf(c.curtain, '3'));
    line.setQuiet(false);
    ASSERT_TRUE(eventually([&] { return restored.count() == 1; }));
    EXPECT_TRUE(eventually([&] { return reader->took('3'); }));
    EXPECT_FALSE(reader->isLinkLost());
    EXPECT_EQ(lost.count(), 1) << "one fault, told once, however many retries";
    if (c.curtain && c.fault == SerialFault::HangUp) {
        EXPECT_EQ(line.receivedCount(CurtainStartupBytes).left(25),
            QByteArray::fromHex("011000480008100102030405060708090a0b0c0d0e0f106080"))
            << "the start-up frames are replayed on the new line";
    }
}

INSTANTIATE_TEST_SUITE_P(OdsAndCurtain, SerialLinkFaults,
    ::testing::Values(SerialFaultCase { "ods_hang_up", false, SerialFault::HangUp, "port closed" },
        SerialFaultCase { "ods_quiet", false, SerialFault::Quiet, "no data" },
        SerialFaultCase { "curtain_hang_up", true, SerialFault::HangUp, "port closed" },
        SerialFaultCase { "curtain_quiet", true, SerialFault::Quiet, "no data" }),
    [](const auto &info) { return std::string(info.param.name); });

// A curtain that has said nothing since its reader started may just not have
// been asked to talk: it is not taken for lost.
TEST(SerialSupervision, ACurtainSilentFromTheStartIsNotLost)
{
    SerialStation station;
    PtyPeer pty;
    station.write("COM7=" + pty.path().toLocal8Bit() + "\n");
    LightCurtainReader reader;
    reader.setSupervisionTimes(SilenceMs, RetryMs);
    QSignalSpy lost(&reader, &LightCurtainReader::LinkLost);
    ASSERT_TRUE(reader.start());
    ::usleep(4 * SilenceMs * 1000);
    EXPECT_EQ(lost.count(), 0);
    reader.shutdown();
}

// A curtain lost while its reader ran keeps a reader trying when measuring is
// started again, even though its line cannot be opened yet.
TEST(SerialSupervision, ALostCurtainIsTriedAgainAfterItsReaderWasStopped)
{
    SerialStation station;
    StreamingLine line(curtainLine('1'));
    station.write("COM7=" + line.path() + "\n");
    LightCurtainReader reader;
    reader.setSupervisionTimes(SilenceMs, RetryMs);
    QSignalSpy lost(&reader, &LightCurtainReader::LinkLost);
    QSignalSpy restored(&reader, &LightCurtainReader::LinkRestored);
    ASSERT_TRUE(reader.start());
    line.setQuiet(true);
    line.hangUpAndReplace();
    ASSERT_TRUE(eventually([&] { return lost.count() == 1; }));
    // The passage is cut: the reader ends; the next arming starts it again.
    reader.setRunning(false);
    EXPECT_TRUE(reader.start()) << "a lost curtain keeps a reader";
    station.write("COM7=" + line.path() + "\n");
    line.setQuiet(false);
    ASSERT_TRUE(eventually([&] { return restored.count() == 1; }));
    EXPECT_EQ(lost.count(), 1);
    reader.shutdown();
}
