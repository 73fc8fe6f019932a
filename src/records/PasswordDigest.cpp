#include "records/PasswordDigest.h"

#include <QCryptographicHash>
#include <QStringEncoder>

QString PasswordDigest::of(const QString &password)
{
    // GB18030 gives the same bytes as GBK for every GBK character, so digests
    // match the ones written by stations running on the GBK code page.
    QStringEncoder encoder("GB18030");
    const QByteArray bytes = encoder.encode(password);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}
