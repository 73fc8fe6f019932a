#pragma once

#include <QString>

// Integer and string reads of the station file, with the rules of the platform's
// private-profile functions: a missing file, section or key gives the default;
// integer reads parse the leading decimal integer (a leading minus allowed,
// anything else reads as 0); string reads return at most 29 characters.
// Nothing is cached: every read opens the file again.
class PrivateProfile
{
public:
    static constexpr int StringBufferSize = 30;

    static QString defaultPath();
    static int readInt(const QString &section, const QString &key, int defaultValue,
        const QString &path = defaultPath());
    static QString readString(const QString &section, const QString &key,
        const QString &defaultValue, const QString &path = defaultPath());
};
