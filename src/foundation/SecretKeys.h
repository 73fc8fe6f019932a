#pragma once

#include <QString>

// Settings whose values are secrets (passwords, platform keys and serials):
// logs name the key but never the value.
class SecretKeys
{
public:
    static bool isSecret(const QString &key);
};
