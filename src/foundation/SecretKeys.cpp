/*
 * Treats a key as secret when its last path segment, lowercased, contains any listed part:
 * "Platform/ApiKey" matches through "key".
 */
#include "foundation/SecretKeys.h"

bool SecretKeys::isSecret(const QString &key)
{
    const QString name = key.section(u'/', -1).toLower();
    static const char *const secretParts[] = { "password", "pwd", "pass", "key", "jkxlh" };
    for (const char *part : secretParts) {
        if (name.contains(QLatin1String(part)))
            return true;
    }
    return false;
}
