/*
 * Checks SdkLedSign, which drives an LED screen through an injected SDK object, by recording each
 * SDK call it makes. RefusingSdk makes one chosen call report failure while still recording it, so
 * a test can see where the sequence stops. One test fixes the exact calls for showing a text and
 * replacing it; the other checks the failure text returned for each refused step.
 */
#include "acquisition/sign/SdkLedSign.h"
#include "acquisition/sign/RecordingLedSdk.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The recording SDK with one call refusing.
class RefusingSdk : public RecordingLedSdk
{
public:
    // Nothing refuses no call. DelAllProgram and SendToScreen succeed with 1 and fail with 0,
    // while AddText succeeds with 0 and fails with −1.
    enum Refuse { Nothing, DeleteAll, AddText, Send };
    explicit RefusingSdk(Refuse refuse)
        : refuse(refuse)
    { }

    int User_DelAllProgram(int screen) override
    {
        // The base class is called first, so even a refused call appears in calls(), which the
        // lastCall check relies on.
        RecordingLedSdk::User_DelAllProgram(screen);
        return refuse == DeleteAll ? 0 : 1;
    }
    int User_AddText(int screen, const LedSdkTextRecord &record, int program) override
    {
        RecordingLedSdk::User_AddText(screen, record, program);
        return refuse == AddText ? -1 : 0;
    }
    int User_SendToScreen(int screen) override
    {
        RecordingLedSdk::User_SendToScreen(screen);
        return refuse == Send ? 0 : 1;
    }

    Refuse refuse;
};

} // namespace

TEST(SdkLedSign, ShowingATextReplacesTheScreensProgramWithOneTextRecord)
{
    auto sdk = std::make_unique<RecordingLedSdk>();
    RecordingLedSdk *calls = sdk.get();
    QStringList printed;
    calls->setPrinter([&](const QString &line) { printed << line; });
    // sign takes ownership of the SDK; the raw pointer calls stays valid only while sign lives.
    SdkLedSign sign(std::move(sdk));
    ASSERT_TRUE(sign.show(QString::fromUtf8("\n请控制车速!"), 16, 1));
    // The program number 1 returned by User_AddProgram is the one User_AddText and program() use.
    // The size 16 passed to show appears in the text record.
    EXPECT_EQ(calls->calls(),
        QStringList({ "User_CloseScreen(1)", "User_DelAllProgram(1)",
            "User_AddProgram(1, 0, 10) = 1",
            QString::fromUtf8("User_AddText(1, {\"\\n请控制车速!\", 0, 0, 128, 48, 0, 0, 0, \"\", "
                              "16, 0, 0, 0, 65535, 1, 0, 0, 1, 4, 0, 10, 4, 0, 10}, 1)"),
            "User_SendToScreen(1)" }));
    EXPECT_EQ(calls->shown(1), QStringList({ QString::fromUtf8("\n请控制车速!") }));
    EXPECT_EQ(sign.program(), 1);
    ASSERT_FALSE(printed.isEmpty());
    // The printed log line shows the newline as the two characters \n.
    EXPECT_TRUE(printed.last().contains(QString::fromUtf8("size 16, mode 1: \\n请控制车速!")))
        << printed.last().toStdString();

    // The next text deletes the old program first: one program again.
    ASSERT_TRUE(sign.show(QStringLiteral("X"), 12, 1));
    EXPECT_EQ(calls->shown(1), QStringList({ "X" }));
    EXPECT_EQ(sign.program(), 1);
    sign.closeScreen();
    EXPECT_EQ(calls->calls().last(), "User_CloseScreen(1)");
    EXPECT_TRUE(calls->shown(1).isEmpty());
}

TEST(SdkLedSign, EachRefusedStepStopsTheSequenceWithItsText)
{
    struct Case {
        RefusingSdk::Refuse refuse;
        const char *failure;
        const char *lastCall;
    };
    const Case cases[] = {
        { RefusingSdk::DeleteAll, "", "User_DelAllProgram(1)" },
        { RefusingSdk::AddText, "Led文本数据提交失败！", "User_AddText" },
        { RefusingSdk::Send, "Led数据发送失败！", "User_SendToScreen(1)" },
    };
    for (const Case &c : cases) {
        auto sdk = std::make_unique<RefusingSdk>(c.refuse);
        // An empty printer turns off logging for these runs.
        sdk->setPrinter({});
        RefusingSdk *calls = sdk.get();
        SdkLedSign sign(std::move(sdk));
        QString failure = "unchanged";
        EXPECT_FALSE(sign.show(QStringLiteral("T"), 12, 0, &failure)) << c.lastCall;
        EXPECT_EQ(failure, QString::fromUtf8(c.failure)) << c.lastCall;
        EXPECT_TRUE(calls->calls().last().startsWith(c.lastCall))
            << calls->calls().last().toStdString();
    }
}
