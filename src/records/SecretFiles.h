#pragma once

#include <QStringList>

// The station's files that hold secrets: the local database (account
// digests), the user store (platform key, camera password) and the station
// file (the result database's password). At every start they are made
// readable by their owner only.
class SecretFiles
{
public:
    // The local database and the station file relative to the working
    // folder, the user store where the settings keep it.
    static QStringList paths();

    // Takes group's and others' permissions from each existing file of paths
    // that the station's user owns; logs every file changed and every file
    // left readable by others. Returns the number of files changed.
    static int protect(const QStringList &files);
};
