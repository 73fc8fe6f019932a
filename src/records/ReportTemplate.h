#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The report template: an HTML file in the system code page whose placeholders
// (a name between two dollar signs) take the report's values. The station
// reads it from "../html/printMeasureQB.htm" below its working folder, so an
// installation may give it its own design. The program carries the standard
// design: a working folder without the file gets that copy on first use
// (the "../html" folder is created); an existing file is never replaced.
class ReportTemplate
{
public:
    static constexpr const char *DefaultPath = "../html/printMeasureQB.htm";

    // The standard design (system code page bytes).
    static QByteArray builtIn();

    // Writes the standard design to path when no file is there. False when
    // the file is missing and cannot be written.
    static bool provide(const QString &path);

    // The template's bytes; nothing when the file cannot be read.
    static std::optional<QByteArray> read(const QString &path);
};
