#pragma once

// The operating modes that decide where a job comes from and where results go.
// The window keeps them for the process (set at login and by the two mode check
// boxes) and hands them to the platform link.
struct PlatformModes {
    bool remoteControl = false; // not "V1.0/Netmode" (local control mode)
    bool platformNetwork = true; // "V1.0/ConnectNetmode", check box cb_ConnectNet
    bool commandFile = true; // "V1.0/CommandNetmode", check box cb_CommandFileMode
    bool autoCheck = false; // "V1.0/AutoCheck": poll the command folder

    // The modes as stored in the user settings.
    static PlatformModes load();

    // The platform box was toggled: stores the mode; true when the command-file
    // box is to be unchecked (b is true).
    static bool ConnectNetChecked(bool b);
    // The command-file box was toggled: stores the mode; true when the platform
    // box is to be unchecked (b is true).
    static bool CommandNetChecked(bool b);
};
