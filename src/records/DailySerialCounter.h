#pragma once

#include <QDate>

// The number of the next locally created inspection serial number. It restarts
// at 1 every day; the date of its day is kept in "V1.0/CurrentDate" and its
// value in "V1.0/SerialNumber" of the user settings.
class DailySerialCounter
{
public:
    // Restores the counter at start-up:
    //  - first start or a new day: 1, and both values are stored;
    //  - same day: the stored value;
    //  - today before the stored day (clock set back): 1, nothing stored.
    // Returns the restored value.
    static int restore(const QDate &today);

    static int value();
    // Moves on to the next number and stores it; returns the new value.
    static int advance();
    // Sets the value in memory only (tests, and a fresh process state).
    static void set(int value);
};
