#pragma once

#include <QStringList>

// The station's vehicle categories in list order: entry 0 is the empty text
// (no category chosen), every other entry a three-character code, a blank and
// the category's name, e.g. "K11 大型普通客车".
class VehicleCategoryList
{
public:
    static const QStringList &entries();
};
