#pragma once

#include "records/ReportFields.h"
#include "records/StoredMeasurement.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QString>

// The measurement report: the template with every placeholder replaced by the
// values the window shows (`buildReport`). Values are HTML text, so a plate or
// owner name cannot change the report's layout; the result is the HTML the
// preview shows and the printer prints.
class MeasureReport
{
public:
    static constexpr int IncompleteJobError = 5;
    static constexpr int TemplateError = 6;

    struct Outcome {
        bool built = false;
        int errorCode = 0; // the window's error code when not built
        QString title, text; // the operator's warning when not built
        QString html; // the report when built
    };

    // Checks the job, reads the template at templatePath (writing the standard
    // design there first when it is missing) and replaces the placeholders.
    // now is the time printed for a result that is not stored.
    static Outcome buildReport(
        const ReportFields &fields, const QString &templatePath, const QDateTime &now);

    // Measured and reference length, width and height, plate, owner, category
    // and chassis number are all given.
    static bool jobComplete(const ReportFields &fields);

    // Every placeholder name (without the dollar signs) and its value as text.
    static QHash<QString, QString> placeholders(const ReportFields &fields, const QDateTime &now);

    // Replaces each "$name$" of the template whose name has a value, in one
    // pass (a value is never searched again). Values are HTML-escaped and
    // converted to the system code page; the template's bytes stay as they are.
    static QByteArray substitute(
        const QByteArray &templateText, const QHash<QString, QString> &values);

    // The station name of SETTING row "2014"; empty when the query fails.
    static QString dept(QSqlDatabase db);

    // The report fields of a stored row: the stored-record state with its time
    // and pictures, and the measuring options of the user store.
    static ReportFields fieldsOf(const StoredMeasurement &stored);

    // The counters, identification and seal of a record: a stored one's from
    // its seal, a live result's (storedRecord false) as they are now.
    static void addTrust(ReportFields &fields, QSqlDatabase db);
    // The line that prints them, added before the end of a template that has
    // no place for them.
    static QByteArray withTrustLine(const QByteArray &templateText);

    // The file an image value of the report stands for on this machine:
    // Windows station paths are mapped to their local folders, relative paths
    // are taken from the working folder.
    static QString localImagePath(const QString &path);
    // Every picture of the report whose file is not there (a camera that gave
    // none, a deleted file) is replaced by the text "无照片", so that a
    // report never shows a blank where a picture should be.
    static QString markMissingPictures(const QString &html);
};
