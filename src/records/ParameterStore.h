#pragma once

#include <QString>

// Writes a setting of the station file or the user store for the pages of the
// window, and logs the change of a legally relevant parameter in the event log
// with the logged-in user, its old and its new value.
class ParameterStore
{
public:
    // "V1.0/..." keys go to the user store, the others to the station file.
    // False when the store could not be written (nothing is logged then).
    static bool store(const QString &key, const QString &text);
};
