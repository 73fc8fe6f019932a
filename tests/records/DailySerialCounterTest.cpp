/*
 * Tests DailySerialCounter, a serial number kept per day in the user settings under
 * V1.0/CurrentDate and V1.0/SerialNumber. restore(day) resumes the stored number only when the
 * stored date equals that day and the number is a positive integer; otherwise the counter starts
 * at 1. advance increments the counter and stores the new value, so the next start on the same day
 * resumes it.
 */
#include "LocalDatabaseFixture.h"

#include "foundation/UserSettings.h"
#include "records/DailySerialCounter.h"

namespace {

class DailySerialCounterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        recordstest::ensureApplication();
        recordstest::useFreshUserSettings();
        // Each test starts from a known counter of 1, since the counter's value is shared between
        // tests.
        DailySerialCounter::set(1);
    }
};

const QDate today(2024, 3, 15);

} // namespace

TEST_F(DailySerialCounterTest, RestoreFollowsTheStoredDay)
{
    struct Case {
        const char *name;
        QVariant storedDate; // invalid: nothing stored
        QVariant storedNumber;
        int counter;
        QVariant dateAfter;
        QVariant numberAfter;
    };
    // An earlier or unreadable date is replaced by today, with the number reset to 1. A later
    // date, as after the clock was set back, or a damaged number is left stored as it is while
    // counting still restarts at 1.
    const Case cases[] = {
        { "first start", {}, {}, 1, today, 1 },
        { "new day", today.addDays(-1), 37, 1, today, 1 },
        { "new year", QDate(2023, 12, 31), 5, 1, today, 1 },
        { "unreadable date", "not a date", 37, 1, today, 1 },
        { "same day", today, 37, 37, today, 37 },
        { "same day, number as text", today, "12", 12, today, "12" },
        { "same day, no number", today, {}, 1, today, {} },
        { "same day, damaged number", today, "x7", 1, today, "x7" },
        { "same day, zero", today, 0, 1, today, 0 },
        { "clock set back", today.addDays(1), 37, 1, today.addDays(1), 37 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        recordstest::useFreshUserSettings();
        // Set to 99 so that a case cannot pass by simply keeping the previous value.
        DailySerialCounter::set(99);
        if (c.storedDate.isValid())
            UserSettings::setValue("V1.0/CurrentDate", c.storedDate);
        if (c.storedNumber.isValid())
            UserSettings::setValue("V1.0/SerialNumber", c.storedNumber);

        EXPECT_EQ(DailySerialCounter::restore(today), c.counter);
        EXPECT_EQ(DailySerialCounter::value(), c.counter);
        EXPECT_EQ(UserSettings::value("V1.0/CurrentDate").toDate(), c.dateAfter.toDate());
        EXPECT_EQ(UserSettings::value("V1.0/SerialNumber").toString(), c.numberAfter.toString());
    }
}

TEST_F(DailySerialCounterTest, AdvanceStoresTheNextNumberForTheNextStart)
{
    DailySerialCounter::restore(today);
    // After restoring to 1, the first advance yields 2 and the second 3, and 3 is what the
    // settings then hold.
    EXPECT_EQ(DailySerialCounter::advance(), 2);
    EXPECT_EQ(DailySerialCounter::advance(), 3);
    EXPECT_EQ(UserSettings::value("V1.0/SerialNumber").toInt(), 3);

    // A later start on the same day continues; the next day starts over.
    DailySerialCounter::set(1);
    // A restart on the same day resumes at the stored 3; a restore for the following day drops it
    // and starts again at 1.
    EXPECT_EQ(DailySerialCounter::restore(today), 3);
    EXPECT_EQ(DailySerialCounter::restore(today.addDays(1)), 1);
}
