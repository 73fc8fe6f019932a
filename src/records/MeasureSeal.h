#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

// The seal of a stored measurement: a SHA-256 over its MEASURE row, its record
// files and its pictures, the software identification and the event counters
// in force when it was stored. Seals live in table "MEASURE_SEAL" beside the
// row (table MEASURE keeps the columns peers expect); a seal keeps the digest
// of the row and of each file as well, so a check names what was altered.
class MeasureSeal
{
public:
    static constexpr const char *Table = "MEASURE_SEAL";
    // The file digest of a file that did not exist when the row was sealed.
    static constexpr const char *AbsentFile = "absent";

    struct Seal {
        QString id; // the MEASURE row's id (serial number)
        QString sealedAt; // "yyyy-MM-dd hh:mm:ss"
        QString software; // SoftwareIdentification::fullText()
        int calibrationCount = 0;
        int configurationCount = 0;
        QString rowDigest;
        QStringList files; // per record file and picture, see sealedFile
        QString digest; // over all of the above

        // The first 16 digits, grouped by four: what the report prints.
        QString shortDigest() const;
    };

    // Creates the table when missing. A table created in a database that
    // already holds measurements seals them as they are now (their baseline).
    static bool ensureTable(QSqlDatabase db, const QString &software);

    // Seals the stored row id with the identification and counters given;
    // replaces an earlier seal of the same id.
    static bool seal(QSqlDatabase db, const QString &id, const QString &software,
        int calibrationCount, int configurationCount);

    // The seal of row id, if any.
    static std::optional<Seal> find(QSqlDatabase db, const QString &id);

    // One line per problem: a row altered, deleted or without a seal, a
    // record file or picture altered or missing, a seal altered. Empty when
    // every sealed record holds. rows is set to the number of rows checked.
    static QStringList verify(QSqlDatabase db, int *rows = nullptr);

    // The files a row refers to: its record files ("path", split at ';') and
    // its pictures (CapImg1..4), as paths on this machine.
    static QStringList filesOf(QSqlDatabase db, const QString &id);

private:
    static QString rowDigest(QSqlDatabase db, const QString &id, bool *found);
    // The digest of the file, or of its first length bytes.
    static QString fileDigest(const QString &path, qint64 length = -1);
    // A file's line of a seal: "digest<TAB>path", "digest@size<TAB>path" for
    // a front record.
    static QString sealedFile(const QString &path);
    static QString digestOf(const Seal &seal);
};
