#pragma once

#include <QString>

// Files that hold secrets (the user store, the local database, the station
// file) are readable and writable by their owner only.
class OwnerOnlyFile
{
public:
    // Creates the file at path with owner-only permissions, or restricts an
    // existing one so. A file written by replacing it keeps them.
    static void protect(const QString &path);

    enum class Outcome {
        Missing, // no such file: nothing to do
        AlreadyOwnerOnly, // no permission for group or others
        Restricted, // the permissions of group and others were taken away
        NotOwned, // another user owns it; left as it is
        NotRegular, // a folder, device or pipe; left as it is
        Failed, // the permissions could not be changed
    };
    struct Result {
        Outcome outcome = Outcome::Missing;
        unsigned previousMode = 0; // permission bits before (e.g. 0644)
        unsigned mode = 0; // permission bits after
        uint owner = 0; // user id of the file's owner
    };

    // Takes group's and others' permissions from an existing regular file that
    // this process's user owns; the owner's read, write and execute bits stay
    // as they are. A symbolic link is followed.
    static Result restrictExisting(const QString &path);
};
