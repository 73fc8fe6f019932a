#pragma once

#include <QString>

// The test fixtures kept in the repository (tests/data): sample passages and protocol
// captures. See tests/data/README.md for where each of them came from.
class TestData
{
public:
    static QString path();
    // A file or folder below it, for example "passages/car_sedan".
    static QString path(const QString &relative);
};
