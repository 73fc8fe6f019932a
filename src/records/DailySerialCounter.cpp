/*
 * Keeps the daily serial counter in a process-wide atomic and mirrors it to user settings. restore
 * must run first to set the day; advance then persists each new number.
 */
#include "records/DailySerialCounter.h"

#include "foundation/LoggingCategories.h"
#include "foundation/UserSettings.h"

#include <atomic>

namespace {

const QString dateKey = QStringLiteral("V1.0/CurrentDate");
const QString numberKey = QStringLiteral("V1.0/SerialNumber");

// Starts at 1 so that value() before restore still gives a usable first number.
std::atomic<int> counter { 1 };

} // namespace

int DailySerialCounter::restore(const QDate &today)
{
    const QDate stored = UserSettings::value(dateKey).toDate();
    // An invalid stored date counts as older than any day.
    if (!stored.isValid() || today > stored) {
        counter = 1;
        UserSettings::setValue(dateKey, today);
        UserSettings::setValue(numberKey, 1);
    } else if (today == stored) {
        bool ok = false;
        const int number = UserSettings::value(numberKey, 1).toInt(&ok);
        // A damaged value must not give serial numbers ending in 0000 or below.
        counter = ok && number >= 1 ? number : 1;
    } else {
        // The stored day is later than today (the clock was set back): the counter restarts at 1
        // in memory, but the settings keep the later date and number.
        qCWarning(lcConfig) << "注册表时间错误"
                            << "stored" << stored << "today" << today;
        counter = 1;
    }
    return counter;
}

int DailySerialCounter::value()
{
    return counter;
}

int DailySerialCounter::advance()
{
    // Pre-increment: a counter at 5 returns and stores 6.
    const int next = ++counter;
    UserSettings::setValue(numberKey, next);
    return next;
}

void DailySerialCounter::set(int value)
{
    // Only memory changes; the next advance stores value + 1.
    counter = value;
}
