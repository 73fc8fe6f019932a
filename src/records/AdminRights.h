#pragma once

// The check every administrator action makes before it changes anything.
class AdminRights
{
public:
    // True for an administrator; otherwise false, and the refusal is logged.
    static bool allows(const char *action);
};
