#pragma once

#include "acquisition/sign/LedSdk.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

// The sign SDK without the vendor library: every call succeeds and is
// recorded. When a screen is sent, the texts it would show are printed through
// the printer (by default as info lines of the "gantrix.sign" category).
class RecordingLedSdk : public LedSdk
{
public:
    RecordingLedSdk();

    int User_CloseScreen(int screen) override;
    int User_DelAllProgram(int screen) override;
    int User_AddProgram(int screen, int arg2, int arg3) override;
    int User_AddText(int screen, const LedSdkTextRecord &record, int program) override;
    int User_SendToScreen(int screen) override;
    bool reachesASign() const override { return false; }

    // Every call so far, one line each, e.g. "User_AddProgram(1, 0, 10) = 1".
    const QStringList &calls() const { return m_calls; }
    // What the last User_SendToScreen of a screen put on it (texts in order).
    QStringList shown(int screen) const;
    // Where the "would show" lines go.
    void setPrinter(std::function<void(const QString &)> printer)
    {
        m_printer = std::move(printer);
    }

private:
    struct Text {
        QString text;
        int size = 0;
        int mode = 0;
        int program = 0;
    };
    struct Screen {
        int programs = 0;
        std::vector<Text> texts;
        QStringList shown;
    };

    void record(const QString &call) { m_calls << call; }

    QStringList m_calls;
    std::map<int, Screen> m_screens;
    std::function<void(const QString &)> m_printer;
};
