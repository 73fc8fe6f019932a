/*
 * Tests the LED sign in its three setups: the vendor SDK sign (LEDType=1), the serial sign
 * (LEDType=2) and no sign. SerialStation writes the port mapping and settings for each test.
 * TestSdk records SDK calls and can be told to refuse, while SignPeer sits on the serial line and
 * collects what arrives. The tests call the workflow moments in order and check what reaches the
 * sign and how often infoText is emitted.
 */
#include "SignPeer.h"

#include "acquisition/serial/SerialStation.h"
#include "acquisition/sign/RecordingLedSdk.h"
#include "acquisition/sign/SdkLedSign.h"
#include "acquisition/sign/SerialLedSign.h"
#include "station/LedSign.h"

#include <QSignalSpy>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The recording SDK; the screen can refuse to take texts.
class TestSdk : public RecordingLedSdk
{
public:
    // refuse is read at every send, so a test can change the screen's answer after handing the SDK
    // over to the sign.
    explicit TestSdk(bool *refuse)
        : refuse(refuse)
    {
        setPrinter({});
    }
    int User_SendToScreen(int screen) override
    {
        RecordingLedSdk::User_SendToScreen(screen);
        // The call is recorded either way; 0 reports a failed send and 1 a successful one.
        return *refuse ? 0 : 1;
    }
    bool reachesASign() const override { return true; } // stands for the vendor library
    bool *refuse;
};

QString signText(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(LedSign, SdkSignShowsOneTextPerMomentAndClosesTheScreenWhenLeft)
{
    SerialStation station;
    station.write({}, "[LED]\nLEDType=1\n");
    bool refuse = false;
    auto sdk = std::make_unique<TestSdk>(&refuse);
    TestSdk *screen = sdk.get();
    LedSign sign(nullptr, std::move(sdk));
    QSignalSpy info(&sign, &LedSign::infoText);
    sign.welcome();
    ASSERT_TRUE(sign.isSdkSignOpen());
    EXPECT_EQ(screen->shown(1), QStringList { signText("车辆外廓尺寸自动测量系统\n欢迎使用！") });
    // The fourth recorded call must carry exactly these parameters.
    EXPECT_TRUE(screen->calls()[3].contains(", 12, 0, 0, 0, 65535, 1, 0, 0, 0, 4,"))
        << screen->calls()[3].toStdString();

    struct Moment {
        std::function<void()> show;
        const char *text;
        const char *sizeAndMode;
    };
    const Moment moments[] = {
        { [&] { sign.stopBeforeLine("A1"); }, "\n请在停车线前停车\n等待测量指令",
            ", 12, 0, 0, 0, 65535, 1, 0, 0, 1, 4," },
        { [&] { sign.controlSpeed("A1"); }, "\n请控制车速!",
            ", 16, 0, 0, 0, 65535, 1, 0, 0, 1, 4," },
        { [&] { sign.overSpeed(); }, "超过限定车速", ", 12, 0, 0, 0, 65535, 1, 0, 0, 1, 4," },
        { [&] { sign.noVehicle(); }, "未测到完整车辆", ", 12, 0, 0, 0, 65535, 1, 0, 0, 1, 4," },
        { [&] { sign.result(signText("  测量结果:  "), signText("整车长:1mm,宽:2mm,高:3mm.")); },
            "整车长:1mm,宽:2mm,高:3mm.", ", 12, 0, 0, 0, 65535, 1, 0, 0, 1, 4," },
    };
    for (const Moment &m : moments) {
        m.show();
        EXPECT_EQ(screen->shown(1), QStringList { signText(m.text) }) << m.text;
        // The second-to-last call is the one that added the text; of all the moments, only the
        // speed warning expects a different value in that parameter list.
        const QString addText = screen->calls()[screen->calls().size() - 2];
        EXPECT_TRUE(addText.contains(QString::fromLatin1(m.sizeAndMode))) << addText.toStdString();
    }
    sign.goodbye(false);
    // Leaving closes screen 1 as the last call, and nothing in the run reported a problem.
    EXPECT_EQ(screen->calls().last(), "User_CloseScreen(1)");
    EXPECT_TRUE(info.isEmpty());
}

TEST(LedSign, AFailedWelcomeKeepsTheWorkflowOffTheSdkSignUntilRestart)
{
    SerialStation station;
    station.write({}, "[LED]\nLEDType=1\n");
    bool refuse = true;
    auto sdk = std::make_unique<TestSdk>(&refuse);
    TestSdk *screen = sdk.get();
    LedSign sign(nullptr, std::move(sdk));
    QSignalSpy info(&sign, &LedSign::infoText);
    sign.welcome();
    // A refused send during welcome leaves the sign closed and is reported once.
    EXPECT_FALSE(sign.isSdkSignOpen());
    ASSERT_EQ(info.size(), 1);
    EXPECT_EQ(info[0][0].toString(), signText("Led数据发送失败！"));
    // The screen works again, but the station does not try it any more.
    refuse = false;
    const int calls = int(screen->calls().size());
    sign.stopBeforeLine("A1");
    sign.controlSpeed("A1");
    sign.overSpeed();
    sign.result("h", "d");
    sign.goodbye(true);
    // After the failed welcome, no later moment reaches the SDK even though it would now accept,
    // and no further message is emitted.
    EXPECT_EQ(screen->calls().size(), calls);
    EXPECT_EQ(info.size(), 1);
}

TEST(LedSign, SerialSignShowsTwoLinesPerMoment)
{
    SerialStation station;
    SignPeer peer;
    ASSERT_TRUE(peer.isValid());
    // The first argument maps COM6 to the peer's path, so port 6 opens the peer; the baud rate is
    // checked on the peer's line settings.
    station.write("COM6=" + peer.path().toLocal8Bit() + "\n",
        "[LED]\nLEDType=2\nLEDPort=6\nLEDBaudrate=9600\n");
    LedSign sign;
    EXPECT_EQ(sign.sdkSign(), nullptr);
    sign.welcome();
    ASSERT_TRUE(sign.hasSerialSign());
    const termios line = peer.lineSettings();
    EXPECT_EQ(cfgetospeed(&line), speed_t(B9600));

    sign.stopBeforeLine(signText("苏A12345"));
    sign.controlSpeed(signText("苏A12345"));
    sign.overSpeed();
    sign.noVehicle();
    sign.result(signText("  测量结果:  "), signText("整车长:1mm,宽:2mm,高:3mm."));
    sign.goodbye(false);
    sign.goodbye(true);
    // Each moment clears the sign and then sends two lines; goodbye(false) returns to the welcome
    // text, while goodbye(true) shows a different first line.
    const QStringList expected = clearedSign()
        + QStringList { signText("0:车辆尺寸测量系统"), signText("32:   欢迎您！  ") }
        + clearedSign()
        + QStringList { signText("0:号牌苏A12345"), signText("32:测量即将开始,请等待测量指令") }
        + clearedSign() + QStringList { signText("0:号牌苏A12345"), signText("32:请注意控制车速!") }
        + clearedSign() + QStringList { signText("0:  测量不成功:  "), signText("32:超过限定车速") }
        + clearedSign()
        + QStringList { signText("0:  测量不成功:  "), signText("32:未测到完整车辆") }
        + clearedSign()
        + QStringList { signText("0:  测量结果:  "), signText("32:整车长:1mm,宽:2mm,高:3mm.") }
        + clearedSign()
        + QStringList { signText("0:车辆尺寸测量系统"), signText("32:   欢迎您！  ") }
        + clearedSign()
        + QStringList { signText("0:车辆轮廓测量仪"), signText("32:   欢迎您！  ") };
    EXPECT_EQ(peer.receiveTexts(int(expected.size())), expected);
}

TEST(LedSign, NoSignOrASerialSignThatDoesNotOpenIsQuiet)
{
    // A disabled sign, port 1025, and port 8 mapped to a path that does not exist: each must leave
    // no sign open and emit nothing.
    for (const QByteArray &settings :
        { QByteArray("[LED]\nLEDType=0\n"), QByteArray("[LED]\nLEDType=2\nLEDPort=1025\n"),
            QByteArray("[LED]\nLEDType=2\nLEDPort=8\n") }) {
        SerialStation station;
        station.write("COM8=/nonexistent/sign\n", settings);
        LedSign sign;
        QSignalSpy info(&sign, &LedSign::infoText);
        sign.welcome();
        sign.stopBeforeLine("x");
        sign.result("h", "d");
        sign.goodbye(true);
        EXPECT_FALSE(sign.isSdkSignOpen()) << settings.constData();
        EXPECT_FALSE(sign.hasSerialSign()) << settings.constData();
        EXPECT_TRUE(info.isEmpty()) << settings.constData();
    }
}

// LED type 1 without the vendor library: said once at start, naming the
// serial sign as the way out; the texts still go to the log.
TEST(LedSign, SdkTypeWithoutTheVendorLibrarySaysSoOnceAtStart)
{
    SerialStation station;
    station.write({}, "[LED]\nLEDType=1\n");
    LedSign sign;
    QSignalSpy info(&sign, &LedSign::infoText);
    sign.welcome();
    // Only welcome reports; the moments after it emit nothing more.
    ASSERT_EQ(info.size(), 1);
    EXPECT_TRUE(info[0][0].toString().contains(signText("LEDType设为2")))
        << info[0][0].toString().toStdString();
    sign.stopBeforeLine("A1");
    sign.controlSpeed("A1");
    sign.result(signText("  测量结果:  "), signText("整车长:1mm,宽:2mm,高:3mm."));
    EXPECT_EQ(info.size(), 1);
}
