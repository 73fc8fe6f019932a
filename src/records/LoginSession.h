#pragma once

#include <QString>

// The process-wide login state: who is logged in, with which role, and whether
// the station is driven by a remote host. Safe to read from any thread.
class LoginSession
{
public:
    static QString administratorRole(); // "管理员"
    static QString userRole(); // "用户"

    static int userId();
    // The name as typed at login; written into saved records and requests.
    static QString userName();
    static QString role();
    static bool isAdministrator();
    static bool isRemoteControl();

    static void signIn(int id, const QString &name, const QString &role);
    static void setRemoteControl(bool remote);
    // Back to the state before any login (no user, local control).
    static void reset();
};
