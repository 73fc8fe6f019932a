/*
 * Seals stored measurements and checks them later. seal hashes a MEASURE row column by column,
 * then each record file and picture the row refers to, then all of that with the software text and
 * the event counters into one digest kept in MEASURE_SEAL. ensureTable must have run before any
 * seal; seal calls it itself, and a newly created table seals the rows already there. verify reads
 * the seals back through find and recomputes each part with the same helpers. It reports a row
 * that lost its seal or its seal's integrity, a changed row, and every file that changed or went
 * missing.
 */
#include "records/MeasureSeal.h"

#include "foundation/FieldDigest.h"
#include "foundation/LoggingCategories.h"
#include "records/EventCounters.h"
#include "records/LocalDatabase.h"
#include "records/MeasureReport.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

// Takes hex digits 0–3, 4–7, 8–11 and 12–15 and joins them with '-', 19 characters in all; a
// digest shorter than 16 characters gives short or empty groups.
QString MeasureSeal::Seal::shortDigest() const
{
    QStringList groups;
    for (int i = 0; i < 16; i += 4)
        groups << digest.mid(i, 4);
    return groups.join(u'-');
}

bool MeasureSeal::ensureTable(QSqlDatabase db, const QString &software)
{
    // A table that exists under any letter case is kept as it is, so existing rows get their
    // baseline seal only once, when the table is made.
    if (db.tables().contains(QLatin1String(Table), Qt::CaseInsensitive))
        return true;
    QSqlQuery create(db);
    if (!create.exec(QStringLiteral(
            "create table MEASURE_SEAL (id varchar(20) primary key, sealed varchar(20), "
            "software varchar(100), calibration int, configuration int, rowdigest char(64), "
            "files text, digest char(64))"))) {
        qCWarning(lcDatabase) << "cannot create the seal table:" << create.lastError().text();
        return false;
    }
    // The measurements stored before seals existed are sealed as they are now.
    QStringList ids;
    QSqlQuery rows(db);
    // A failed query leaves ids empty, so the new table is kept and nothing is sealed.
    if (rows.exec(QStringLiteral("select id from MEASURE"))) {
        while (rows.next())
            ids << rows.value(0).toString();
    }
    // Ends this read before the seals below run their own queries on the same connection.
    rows.finish();
    if (ids.isEmpty())
        return true;
    // The counters are read once and shared by every baseline seal. seal calls ensureTable again,
    // which now finds the table and returns at once. A row that cannot be sealed is skipped, and
    // the table still counts as made.
    const EventCounters counters = EventCounters::of(db);
    qCInfo(lcDatabase) << "sealing" << ids.size() << "measurements stored before seals existed";
    for (const QString &id : ids)
        seal(db, id, software, counters.calibration, counters.configuration);
    return true;
}

QString MeasureSeal::rowDigest(QSqlDatabase db, const QString &id, bool *found)
{
    // found must not be null: it is written on every path, false when the row is absent or the
    // query fails.
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select * from MEASURE where id = ?"));
    query.addBindValue(id);
    *found = query.exec() && query.next();
    if (!*found)
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QSqlRecord record = query.record();
    // By column name, in the table's order: the digest does not depend on how
    // a tool laid the columns out.
    for (const QString &column : LocalDatabase::measureColumns()) {
        // A column missing from the row hashes as null; each column name goes into the hash before
        // its value, and null goes in as the marker text, not as an empty string.
        const int index = record.indexOf(column);
        const QVariant value = index < 0 ? QVariant() : query.value(index);
        FieldDigest::add(hash, column);
        FieldDigest::add(hash, value.isNull() ? QStringLiteral("\x01NULL") : value.toString());
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString MeasureSeal::fileDigest(const QString &path, qint64 length)
{
    // The result is the hex SHA-256 or one of the words absent, unreadable or shortened. verify
    // compares these texts directly, so a file that was absent when sealed and is still absent
    // passes. A length of -1 hashes the whole file.
    QFile file(path);
    if (!file.exists())
        return QString::fromLatin1(AbsentFile);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unreadable");
    if (length < 0) {
        if (!hash.addData(&file))
            return QStringLiteral("unreadable");
    } else {
        // The first length bytes; a shorter file lost some of them.
        const QByteArray head = file.read(length);
        // Example: sealed at 1200 bytes, a file now 1500 bytes long hashes its first 1200 and
        // still matches; one now 1000 bytes long gives shortened.
        if (head.size() != length)
            return QStringLiteral("shortened");
        hash.addData(head);
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString MeasureSeal::sealedFile(const QString &path)
{
    // The front record gets a summary line with each save of its passage: its
    // content up to now is sealed, and lines appended later do not count.
    if (path.endsWith(QLatin1String("F.rec"), Qt::CaseInsensitive) && QFile::exists(path)) {
        // The size is read before hashing. The line is the digest, '@', the size, a tab and the
        // path; verify splits it at the tab and then at the '@'.
        const qint64 size = QFileInfo(path).size();
        return fileDigest(path, size) + u'@' + QString::number(size) + u'\t' + path;
    }
    // Every other file is hashed whole, as is a front record that does not exist; a missing file
    // records absent.
    return fileDigest(path) + u'\t' + path;
}

QStringList MeasureSeal::filesOf(QSqlDatabase db, const QString &id)
{
    QStringList files;
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "select path, CapImg1, CapImg2, CapImg3, CapImg4 from MEASURE where id = ?"));
    query.addBindValue(id);
    // Empty when the row is missing or the query fails.
    if (!query.exec() || !query.next())
        return files;
    // Record files are separated by ';' in the path column. Empty parts are skipped, and each part
    // is trimmed and mapped to a local path.
    for (const QString &record : query.value(0).toString().split(u';', Qt::SkipEmptyParts))
        files << MeasureReport::localImagePath(record.trimmed());
    for (int i = 1; i <= 4; ++i) {
        const QString picture = query.value(i).toString().trimmed();
        if (!picture.isEmpty())
            files << MeasureReport::localImagePath(picture);
    }
    // A file named twice is kept once, at its first place, so it takes a single line in the seal.
    files.removeDuplicates();
    return files;
}

QString MeasureSeal::digestOf(const Seal &seal)
{
    // The fields go in a fixed order, file lines in their stored order, and the digest field
    // itself is left out. verify recomputes this from a seal it reads back, so changing the order
    // here would make every existing seal fail.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    FieldDigest::add(hash, seal.id);
    FieldDigest::add(hash, seal.sealedAt);
    FieldDigest::add(hash, seal.software);
    FieldDigest::add(hash, QString::number(seal.calibrationCount));
    FieldDigest::add(hash, QString::number(seal.configurationCount));
    FieldDigest::add(hash, seal.rowDigest);
    for (const QString &file : seal.files)
        FieldDigest::add(hash, file);
    return QString::fromLatin1(hash.result().toHex());
}

bool MeasureSeal::seal(QSqlDatabase db, const QString &id, const QString &software,
    int calibrationCount, int configurationCount)
{
    if (!ensureTable(db, software))
        return false;
    Seal s;
    s.id = id;
    // Local time, to the second.
    s.sealedAt = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    s.software = software;
    s.calibrationCount = calibrationCount;
    s.configurationCount = configurationCount;
    bool found = false;
    s.rowDigest = rowDigest(db, id, &found);
    // An id without a row writes no seal.
    if (!found) {
        qCWarning(lcDatabase) << "no stored measurement" << id << "to seal";
        return false;
    }
    for (const QString &path : filesOf(db, id))
        s.files << sealedFile(path);
    s.digest = digestOf(s);
    QSqlQuery insert(db);
    // id is the table's primary key, so insert or replace overwrites an earlier seal of the same
    // row. The values are bound in the column order of the create statement.
    insert.prepare(
        QStringLiteral("insert or replace into MEASURE_SEAL values(?, ?, ?, ?, ?, ?, ?, ?)"));
    insert.addBindValue(s.id);
    insert.addBindValue(s.sealedAt);
    insert.addBindValue(s.software);
    insert.addBindValue(s.calibrationCount);
    insert.addBindValue(s.configurationCount);
    insert.addBindValue(s.rowDigest);
    // Lines are joined with newlines; find splits them again and drops empty ones.
    insert.addBindValue(s.files.join(u'\n'));
    insert.addBindValue(s.digest);
    if (!insert.exec()) {
        qCWarning(lcDatabase) << "cannot seal the measurement" << id << ":"
                              << insert.lastError().text();
        return false;
    }
    return true;
}

std::optional<MeasureSeal::Seal> MeasureSeal::find(QSqlDatabase db, const QString &id)
{
    // Without the table no row has a seal, which verify reports as unsealed.
    if (!db.tables().contains(QLatin1String(Table), Qt::CaseInsensitive))
        return std::nullopt;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select id, sealed, software, calibration, configuration, "
                                 "rowdigest, files, digest from MEASURE_SEAL where id = ?"));
    query.addBindValue(id);
    if (!query.exec() || !query.next())
        return std::nullopt;
    Seal s;
    s.id = query.value(0).toString();
    s.sealedAt = query.value(1).toString();
    s.software = query.value(2).toString();
    s.calibrationCount = query.value(3).toInt();
    s.configurationCount = query.value(4).toInt();
    s.rowDigest = query.value(5).toString();
    s.files = query.value(6).toString().split(u'\n', Qt::SkipEmptyParts);
    s.digest = query.value(7).toString();
    return s;
}

QStringList MeasureSeal::verify(QSqlDatabase db, int *rowCount)
{
    QStringList problems;
    QStringList rowIds, sealIds;
    QSqlQuery rows(db);
    // When MEASURE cannot be read, this one problem is returned and *rowCount is left as it was.
    if (!rows.exec(QStringLiteral("select id from MEASURE order by id"))) {
        problems
            << QStringLiteral("测量记录：表 MEASURE 不可读（%1）").arg(rows.lastError().text());
        return problems;
    }
    while (rows.next())
        rowIds << rows.value(0).toString();
    rows.finish();
    if (rowCount)
        *rowCount = int(rowIds.size());
    // A missing seal table leaves sealIds empty, so only the per-row checks below report.
    if (db.tables().contains(QLatin1String(Table), Qt::CaseInsensitive)) {
        QSqlQuery seals(db);
        if (seals.exec(QStringLiteral("select id from MEASURE_SEAL order by id"))) {
            while (seals.next())
                sealIds << seals.value(0).toString();
        }
    }
    for (const QString &id : sealIds) {
        // A seal whose row is gone marks a deleted record.
        if (!rowIds.contains(id))
            problems << QStringLiteral("测量记录 %1：已封存的记录被删除").arg(id);
    }
    for (const QString &id : rowIds) {
        const std::optional<Seal> s = find(db, id);
        if (!s) {
            problems << QStringLiteral("测量记录 %1：没有封存（不是本程序保存的）").arg(id);
            continue;
        }
        // A seal that does not match its own digest is reported alone. Its row and file digests
        // are not compared, because they may be exactly what was changed.
        if (digestOf(*s) != s->digest) {
            problems << QStringLiteral("测量记录 %1：封存本身被改动").arg(id);
            continue;
        }
        bool found = false;
        // A row that vanished between the two reads gives an empty digest and counts as changed.
        if (rowDigest(db, id, &found) != s->rowDigest)
            problems << QStringLiteral("测量记录 %1：数据库中的记录被改动").arg(id);
        for (const QString &file : s->files) {
            // Digest and path are split at the first tab. An '@' in the digest part carries the
            // sealed length of a front record, so only that many bytes are hashed now.
            QString sealedDigest = file.section(u'\t', 0, 0);
            const QString path = file.section(u'\t', 1);
            qint64 length = -1;
            if (const qsizetype at = sealedDigest.indexOf(u'@'); at >= 0) {
                length = sealedDigest.mid(at + 1).toLongLong();
                sealedDigest.truncate(at);
            }
            const QString now = fileDigest(path, length);
            if (now == sealedDigest)
                continue;
            // Only absent means the file is gone. unreadable, shortened or any other digest counts
            // as a changed file.
            if (now == QLatin1String(AbsentFile))
                problems << QStringLiteral("测量记录 %1：文件缺失 %2").arg(id, path);
            else
                problems << QStringLiteral("测量记录 %1：文件被改动 %2").arg(id, path);
        }
    }
    return problems;
}
