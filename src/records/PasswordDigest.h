#pragma once

#include <QString>

// Passwords are stored only as digests: the lowercase hexadecimal MD5 of the
// password text in the system code page (GBK), 32 characters.
class PasswordDigest
{
public:
    static QString of(const QString &password);
};
