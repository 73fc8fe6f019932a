/*
 * Each SDK call is appended as one text line to the call list and applied to a per-screen record,
 * kept in a map that creates a screen on first use. Programs are counted and texts collected per
 * screen until User_SendToScreen copies the texts into the shown list and prints one line per
 * text. Closing a screen empties its shown list. No call returns the failure value its caller
 * checks for.
 */
#include "acquisition/sign/RecordingLedSdk.h"

#include "foundation/LoggingCategories.h"

#include <QStringDecoder>

namespace {

// Record strings are decoded as GB18030 bytes; a null pointer gives an empty string.
QString fromLocal8Bit(const char *text)
{
    if (!text)
        return {};
    QStringDecoder decoder("GB18030");
    return decoder.decode(QByteArray(text));
}

// The text with its line breaks visible, for one-line output.
QString oneLine(const QString &text)
{
    QString out = text;
    // Backslashes are doubled before newlines are escaped; in the other order, the backslash added
    // for each newline would itself be doubled.
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return out;
}

} // namespace

// Every use checks the printer, so setPrinter with an empty function silences the "would show"
// lines while the calls are still recorded.
RecordingLedSdk::RecordingLedSdk()
    : m_printer([](const QString &line) { qCInfo(lcSign).noquote() << line; })
{ }

int RecordingLedSdk::User_CloseScreen(int screen)
{
    record(QStringLiteral("User_CloseScreen(%1)").arg(screen));
    m_screens[screen].shown.clear();
    if (m_printer)
        m_printer(QStringLiteral("LED sign screen %1 (no vendor library): closed").arg(screen));
    return 1;
}

int RecordingLedSdk::User_DelAllProgram(int screen)
{
    record(QStringLiteral("User_DelAllProgram(%1)").arg(screen));
    Screen &s = m_screens[screen];
    s.programs = 0;
    s.texts.clear();
    return 1;
}

int RecordingLedSdk::User_AddProgram(int screen, int arg2, int arg3)
{
    // Numbers start again at 1 after a deletion and count up per screen: two adds after
    // User_DelAllProgram return 1, then 2.
    const int program = ++m_screens[screen].programs;
    record(QStringLiteral("User_AddProgram(%1, %2, %3) = %4")
               .arg(screen)
               .arg(arg2)
               .arg(arg3)
               .arg(program));
    return program;
}

int RecordingLedSdk::User_AddText(int screen, const LedSdkTextRecord &record, int program)
{
    const QString text = fromLocal8Bit(record.text);
    QStringList fields { QStringLiteral("\"%1\"").arg(oneLine(text)) };
    for (qint32 v : record.area)
        fields << QString::number(v);
    fields << QStringLiteral("\"%1\"").arg(fromLocal8Bit(record.fontName));
    for (qint32 v : record.look)
        fields << QString::number(v);
    // this-> is needed because the parameter named record hides the member function here.
    this->record(QStringLiteral("User_AddText(%1, {%2}, %3)")
                     .arg(screen)
                     .arg(fields.join(QLatin1String(", ")))
                     .arg(program));
    m_screens[screen].texts.push_back({ text, record.fontSize(), record.mode(), program });
    // 0 is not -1, so the caller treats the text as accepted.
    return 0;
}

int RecordingLedSdk::User_SendToScreen(int screen)
{
    record(QStringLiteral("User_SendToScreen(%1)").arg(screen));
    Screen &s = m_screens[screen];
    s.shown.clear();
    for (const Text &t : s.texts) {
        s.shown << t.text;
        if (m_printer) {
            m_printer(QStringLiteral("LED sign screen %1 (no vendor library) would show, size "
                                     "%2, mode %3: %4")
                          .arg(screen)
                          .arg(t.size)
                          .arg(t.mode)
                          .arg(oneLine(t.text)));
        }
    }
    return 1;
}

QStringList RecordingLedSdk::shown(int screen) const
{
    const auto it = m_screens.find(screen);
    // Looking up an unknown screen returns an empty list and adds no screen to the map.
    return it == m_screens.end() ? QStringList() : it->second.shown;
}
