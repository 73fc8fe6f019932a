#pragma once

#include "acquisition/sign/LedSdk.h"

#include <QString>

#include <memory>

// The LED sign driven through the vendor SDK, on screen 1. Each text replaces
// the screen's programs with one program of that text.
class SdkLedSign
{
public:
    static constexpr int Screen = 1;

    // Without an SDK given, the recording stand-in (no vendor library here).
    explicit SdkLedSign(std::unique_ptr<LedSdk> sdk = {});

    // Shows the text (converted to the system code page) with a font size and
    // a display mode. False when the SDK refuses a step; failureText then says
    // which, in the words the station shows (empty when deleting the old
    // programs failed).
    bool show(const QString &text, int size, int mode, QString *failureText = nullptr);
    // Closes the screen.
    void closeScreen();

    int program() const { return m_program; }
    LedSdk &sdk() { return *m_sdk; }

private:
    std::unique_ptr<LedSdk> m_sdk;
    int m_program = 0;
};
