#pragma once

#include <QString>

// Files that hold secrets (the user store, the local database) are readable
// and writable by their owner only.
class OwnerOnlyFile
{
public:
    // Creates the file at path with owner-only permissions, or restricts an
    // existing one so. A file written by replacing it keeps them.
    static void protect(const QString &path);
};
