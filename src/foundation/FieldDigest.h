#pragma once

#include <QCryptographicHash>
#include <QString>

// Adds a text field to a digest with its length in front, so that no two
// different sequences of fields give the same bytes.
class FieldDigest
{
public:
    static void add(QCryptographicHash &hash, const QString &text);
};
