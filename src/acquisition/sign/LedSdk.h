#pragma once

#include <QtGlobal>

#include <array>

// The text record of the sign SDK's User_AddText: 24 four-byte fields in the
// order the SDK reads them. Field 1 points at the text, field 9 at the font
// name; the others are numbers (area, font size, colour, effect and timing).
struct LedSdkTextRecord {
    const char *text = nullptr; // field 1
    std::array<qint32, 7> area { 0, 0, 128, 48, 0, 0, 0 }; // fields 2-8
    const char *fontName = ""; // field 9
    std::array<qint32, 15> look {}; // fields 10-24

    // The record of a text with a font size and a display mode.
    static LedSdkTextRecord forText(const char *text, int size, int mode)
    {
        LedSdkTextRecord r;
        r.text = text;
        r.look = { size, 0, 0, 0, 65535, 1, 0, 0, mode, 4, 0, 10, 4, 0, 10 };
        return r;
    }
    int fontSize() const { return look[0]; }
    int mode() const { return look[8]; }
};

// The calls of the LED-sign vendor SDK that the station makes. The station
// talks to the SDK only through this layer; where the vendor library is not
// installed, RecordingLedSdk stands in and records what would be sent.
class LedSdk
{
public:
    virtual ~LedSdk() = default;

    virtual int User_CloseScreen(int screen) = 0;
    // Nonzero on success.
    virtual int User_DelAllProgram(int screen) = 0;
    // The number of the new program.
    virtual int User_AddProgram(int screen, int arg2, int arg3) = 0;
    // -1 on failure.
    virtual int User_AddText(int screen, const LedSdkTextRecord &record, int program) = 0;
    // Nonzero on success.
    virtual int User_SendToScreen(int screen) = 0;
    // False for a stand-in without the vendor library: nothing reaches a sign.
    virtual bool reachesASign() const { return true; }
};
