/*
 * Drives StartUp::run with lambda steps in place of the real database, update check, login and
 * event loop, then checks which steps ran, the exit code and what went into user settings. Each
 * test begins with fresh user settings and the counter at 1, so any value read back was written by
 * the run under test. The last test checks that preparing the application makes std::string known
 * to Qt's meta-type system by name.
 */
#include "LocalDatabaseFixture.h"

#include "foundation/UserSettings.h"
#include "records/DailySerialCounter.h"
#include "records/StartUp.h"

#include <QMetaType>

namespace {

class StartUpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        recordstest::ensureApplication();
        recordstest::useFreshUserSettings();
        DailySerialCounter::set(1);
    }

    // Steps that record their calls.
    StartUp::Steps recordingSteps(
        bool databaseOpens, bool handOver, int loginResult, int loopResult)
    {
        StartUp::Steps steps;
        // Each lambda copies the scripted flags, adds its name to calls through this, then returns
        // its result, so calls lists the steps in the order StartUp::run invoked them.
        steps.openDatabase = [=, this] {
            calls << "database";
            return databaseOpens;
        };
        steps.updateHandOver = [=, this] {
            calls << "update";
            // The counter and the program folder are settled before the check.
            EXPECT_FALSE(UserSettings::value("V1.0/CurrentPath").toString().isEmpty());
            return handOver;
        };
        steps.login = [=, this] {
            calls << "login";
            return loginResult;
        };
        steps.eventLoop = [=, this] {
            calls << "loop";
            return loopResult;
        };
        steps.handOverDelayMs = 0;
        return steps;
    }

    QStringList calls;
};

const QDate today(2024, 3, 15);

} // namespace

TEST_F(StartUpTest, RunsTheStepsInOrderAndStopsWhereTheyTellIt)
{
    struct Case {
        const char *name;
        bool databaseOpens;
        bool handOver;
        int loginResult;
        int exitCode;
        QStringList calls;
    };
    // Every case passes 42 as the loop result, so a 42 in the last row shows run returned the
    // loop's value. A cancelled login gives 0, a hand-over gives 0, and a failed database gives 1.
    const Case cases[] = {
        { "database fails", false, false, 1, 1, { "database" } },
        { "update hand-over", true, true, 1, 0, { "database", "update" } },
        { "login cancelled", true, false, 0, 0, { "database", "update", "login" } },
        { "login accepted", true, false, 1, 42, { "database", "update", "login", "loop" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are reset for each case, so the CurrentDate check sees only this case's run.
        recordstest::useFreshUserSettings();
        calls.clear();
        EXPECT_EQ(
            StartUp::run(recordingSteps(c.databaseOpens, c.handOver, c.loginResult, 42), today),
            c.exitCode);
        EXPECT_EQ(calls, c.calls);
        // Nothing is stored when the database does not open.
        EXPECT_EQ(UserSettings::value("V1.0/CurrentDate").isValid(), c.databaseOpens);
    }
}

TEST_F(StartUpTest, RestoresTheCounterAndRecordsTheProgramFolder)
{
    UserSettings::setValue("V1.0/CurrentDate", today);
    UserSettings::setValue("V1.0/SerialNumber", 8);

    EXPECT_EQ(StartUp::run(recordingSteps(true, false, 0, 0), today), 0);
    // With the stored date equal to today, run restores the stored serial 8 instead of keeping the
    // 1 set in SetUp.
    EXPECT_EQ(DailySerialCounter::value(), 8);
    EXPECT_EQ(
        UserSettings::value("V1.0/CurrentPath").toString(), QCoreApplication::applicationDirPath());
}

TEST_F(StartUpTest, MissingStepsEndTheStartQuietly)
{
    // With no database step the start ends with 1. With only a database step that succeeds, the
    // missing later steps end it with 0.
    EXPECT_EQ(StartUp::run(StartUp::Steps {}, today), 1);
    StartUp::Steps onlyDatabase;
    onlyDatabase.openDatabase = [] { return true; };
    EXPECT_EQ(StartUp::run(onlyDatabase, today), 0);
}

TEST_F(StartUpTest, PrepareRegistersTheQueuedStringType)
{
    StartUp::prepareApplication();
    const QMetaType type = QMetaType::fromName("std::string");
    ASSERT_TRUE(type.isValid());
    EXPECT_EQ(type, QMetaType::fromType<std::string>());
}
