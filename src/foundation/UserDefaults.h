#pragma once

#include <QString>

// Defaults of the per-user store (group "V1.0"), all stored as text. Readers
// pass these as their default; where the station leaves a value to the
// installation, the choice is documented here and in the README.
class UserDefaults
{
public:
    // The default of a "V1.0/<Key>" key; an empty string for keys without one.
    static QString value(const QString &key);
};
