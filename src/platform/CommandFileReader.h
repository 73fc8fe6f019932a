#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

// Reads a command file of the line's host program: INI text in the system code
// page, by the rules of the toolkit's INI settings format (case-sensitive keys).
//
// - Blank lines are skipped. "[name]" starts a section; "general" (any case)
//   is the unnamed section and "%general" the section named "general". A
//   section line without "]" takes the rest of the line as its name and marks
//   the file as badly formed; reading goes on.
// - In a key line the first "=" outside double quotes ends the key; ";" or "#"
//   outside quotes starts a comment; a backslash escapes the next character.
//   A line without "=" outside quotes (a comment line too) or with an empty key
//   ends the reading: what came before it is kept.
// - Values lose their double quotes and white space outside them; C escapes
//   (\a \b \f \n \r \t \v \" \? \' \\ \xHH \ooo) are decoded; "@@..." stands for
//   "@..." and "@Variant(...)" for a value serialised with data-stream version 7;
//   a value with commas outside quotes is a list of its parts.
class CommandFileReader
{
public:
    struct Document {
        // Keys are "section/key" ("key" in the unnamed section).
        QMap<QString, QVariant> values;
        bool formatError = false;

        QVariant value(
            const QString &section, const QString &key, const QVariant &defaultValue = {}) const;
    };

    // Files larger than this are not command files and are not read.
    static constexpr qint64 MaxFileSize = 1024 * 1024;

    static Document parse(const QByteArray &bytes);
    // std::nullopt when the file is missing, unreadable or too large.
    // Reads only a regular file (a FIFO or device under the name is refused
    // without waiting on it), of at most MaxFileSize bytes.
    static std::optional<Document> read(const QString &path);
    // True when path names a regular file (links followed).
    static bool isRegularFile(const QString &path);
};
