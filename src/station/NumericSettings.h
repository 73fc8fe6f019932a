#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QLineEdit;
class QObject;
class QLocale;

// The settings that are numbers although their editors are text fields:
// ports, serial lines, baud rates, the sign type, the speed limit and the
// wheel-kingpin offset. Their editors store only numbers in range, and a stored
// value that is not a number is put back to its default at start, so no
// reader ever takes it as 0.
class NumericSettings
{
public:
    struct Setting {
        const char *key; // "Section/Key"; the group "V1.0" is the user store
        const char *stationDefault; // the station file's default (user keys: UserDefaults)
        double minimum;
        double maximum;
        bool decimal; // a decimal number, else a whole one
    };

    // The numeric setting of key, or nullptr for a text setting.
    static const Setting *find(const QString &key);
    // Whether text is a whole number (or decimal) within the setting's range.
    static bool accepts(const Setting &setting, const QString &text);
    static QString defaultText(const Setting &setting);
    static bool isUserKey(const Setting &setting);

    // Shows whether the field's text is stored (a number in range) or not.
    static void markAcceptable(QLineEdit *field, bool acceptable);

    // Wires field's edits to store (in receiver's lifetime): the text is
    // stored when its edit is finished (Return or leaving the field), never
    // keystroke by keystroke. A numeric setting's field takes only numbers,
    // and only those in range are stored; text that is not, when the edit is
    // finished, gives way to the stored value again, as Escape does. The
    // field is expected to show the stored value when it is wired.
    static void connectField(QLineEdit *field, const char *key, QObject *receiver,
        const std::function<void(const QString &)> &store);
    // Finishes the field's edit as Return does (a chooser that filled the field).
    static void commit(QLineEdit *field);

    // Puts every stored value that is not a number back to its default and
    // returns one line per value replaced ("key: "old" -> default").
    static QStringList repairStored();
    // What the status label and the message box say about repaired values.
    static QString repairedInfo(const QStringList &repaired);
    static QString repairedNotice(const QStringList &repaired);

private:
    // The C locale without group separators: "1,5" is no number.
    static QLocale numberLocale();
};
