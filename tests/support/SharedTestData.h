#pragma once

#include <QString>

// The shared test data folder (sample passages and protocol captures) next to the
// source tree.
class SharedTestData
{
public:
    static QString path();
    // A file or folder below it, for example "passages/car_sedan".
    static QString path(const QString &relative);
};
