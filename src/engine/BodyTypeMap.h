#pragma once

#include <QString>

// The engine body type of a vehicle category code (the first three characters
// of the category text, for example "H11" or "B15").
class BodyTypeMap
{
public:
    static int bodyTypeForCategory(const QString &categoryCode);
};
