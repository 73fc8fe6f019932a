/*
 * Hashes a field as byte count, colon, UTF-8 bytes: "ab" then "c" gives "2:ab1:c".
 */
#include "foundation/FieldDigest.h"

void FieldDigest::add(QCryptographicHash &hash, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    hash.addData(QByteArray::number(bytes.size()));
    hash.addData(QByteArrayView(":"));
    hash.addData(bytes);
}
