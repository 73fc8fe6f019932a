/*
 * Saves a measured result. savedata checks that the job has every required field, reads the
 * station identity, looks up an earlier row with the same serial number and, in local control,
 * asks before replacing it. It then copies the temporary pictures into the picture store and
 * writes the row in one transaction that also deletes the earlier row. On success the moved
 * temporary files and the earlier row's unused pictures go; on failure the new copies go instead.
 * A summary line is appended to the front record either way, and a stored row is sealed.
 */
#include "station/ResultSaver.h"

#include "foundation/LoggingCategories.h"
#include "foundation/SoftwareIdentification.h"
#include "records/EventCounters.h"
#include "records/MeasureSeal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QStringList>
#include <QVariant>

#include <algorithm>

namespace {

// A field's text bound as text: an empty field is an empty text, never NULL.
QVariant text(const QString &s)
{
    // A null QString would bind as SQL NULL, so it is swapped for an empty literal; only
    // optional() ever yields NULL.
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

QVariant nullValue()
{
    // A null variant typed as QString, so the driver binds a text-typed NULL rather than an
    // untyped one.
    return QVariant(QMetaType(QMetaType::QString));
}

QVariant optional(bool on, const QString &s)
{
    // Used for weight and axle columns: a value not measured is NULL, while a measured but blank
    // field is stored as an empty text.
    return on ? text(s) : nullValue();
}

// Copies a temporary picture into the store. An earlier file of the same name
// (a second save within the same second) is replaced.
bool storePicture(const QString &from, const QString &to)
{
    // A missing source gives false without touching the target; the caller may then fall back to
    // the picture the earlier row holds.
    if (!QFileInfo::exists(from))
        return false;
    // QFile::copy does not overwrite, so an existing target must be removed first or the copy
    // would fail.
    if (QFileInfo::exists(to) && !QFile::remove(to)) {
        qCWarning(lcStation) << "cannot replace stored picture" << to;
        return false;
    }
    if (!QFile::copy(from, to)) {
        qCWarning(lcStation) << "cannot store picture" << from << "as" << to;
        return false;
    }
    return true;
}

} // namespace

bool ResultSaver::jobComplete(const Job &job)
{
    // True exactly when missingFields names nothing.
    return missingFields(job).isEmpty();
}

QStringList ResultSaver::missingFields(const Job &job)
{
    QStringList missing;
    // A record without its serial number cannot be found, printed or told
    // apart from the next one: blanks count as missing.
    if (job.serialNumber.trimmed().isEmpty())
        missing << QStringLiteral("le_Serialnumber");
    // Apart from the serial number, only truly empty texts count as missing; a field of spaces
    // passes. Each name is reported as given here, in this order.
    const std::pair<const QString *, const char *> fields[] = { { &job.plate, "le_plateNo" },
        { &job.vin, "le_VIN" }, { &job.owner, "le_VehicleOwner" },
        { &job.category, "cb_VehicleType" }, { &job.length, "le_length" },
        { &job.lengthM, "le_length_m" }, { &job.width, "le_width" }, { &job.widthM, "le_width_m" },
        { &job.height, "le_height" }, { &job.heightM, "le_height_m" } };
    for (const auto &[text, name] : fields) {
        if (text->isEmpty())
            missing << QString::fromLatin1(name);
    }
    return missing;
}

QString ResultSaver::pictureStamp(const QDateTime &time)
{
    // The stamp is the save time to the second plus '$'; the store names add "_1.jpg", "_2.jpg",
    // "_111.jpg" or "_222.jpg" to it, so two saves within one second share names.
    return time.toString(QStringLiteral("yyyyMMdd_hhmmss")) + u'$';
}

QString ResultSaver::timeText(const QDateTime &time)
{
    // Minute resolution, unlike the picture stamp.
    return time.toString(QStringLiteral("yyyy-MMdd hh:mm"));
}

QString ResultSaver::recordPaths(const QString &recordPrefix)
{
    // Prefix "P" gives "P0.rec;P1.rec;PF.rec;"; the same text is stored in the row's path column
    // and compared to tell whether a repeated serial number belongs to the same passage.
    return recordPrefix + QStringLiteral("0.rec;") + recordPrefix + QStringLiteral("1.rec;")
        + recordPrefix + QStringLiteral("F.rec;");
}

QString ResultSaver::summaryLine(const Job &job, const Outcome &outcome)
{
    const QStringList fields = { job.serialNumber, job.lengthM, job.widthM, job.heightM, job.length,
        job.width, job.height, job.operatorName, outcome.stationName, outcome.lineCode,
        outcome.timeText, job.checkType == 1 ? QStringLiteral("1") : QStringLiteral("0") };
    // '%', twelve tab-separated fields and a newline; checkType 1 writes "1", any other value "0".
    return u'%' + fields.join(u'\t') + u'\n';
}

void ResultSaver::readStationIdentity(QSqlDatabase db, Outcome &outcome)
{
    QSqlQuery query(db);
    // Only the first row of SETTING is read; without one the station name and line code stay empty
    // and the save goes on.
    if (!query.exec(QStringLiteral("select dept, linecode from SETTING")) || !query.next()) {
        qCWarning(lcDatabase) << "no station row in SETTING:" << query.lastError().text();
        return;
    }
    outcome.stationName = query.value(0).toString();
    outcome.lineCode = query.value(1).toString();
}

// The row a repeated serial number replaces: its passage and pictures.
struct ResultSaverEarlierRow {
    bool exists = false;
    QString recordPaths;
    std::array<QString, 4> pictures;
};

// On a failed query or no match the row reads as not existing, so the save proceeds as a new
// record.
static ResultSaverEarlierRow resultSaverEarlierRow(QSqlDatabase db, const QString &serialNumber)
{
    ResultSaverEarlierRow row;
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "select id, path, CapImg1, CapImg2, CapImg3, CapImg4 from MEASURE where id = ?"));
    query.addBindValue(serialNumber);
    if (!query.exec()) {
        qCWarning(lcDatabase) << "serial number lookup failed:" << query.lastError().text();
        return row;
    }
    if (!query.next())
        return row;
    row.exists = true;
    row.recordPaths = query.value(1).toString();
    // Picture columns start at index 2, after id and path.
    for (int i = 0; i < 4; ++i)
        row.pictures[i] = query.value(2 + i).toString();
    return row;
}

// Removes the stored pictures of from that keep does not use; only files in
// the picture store are touched.
static void resultSaverRemoveUnusedPictures(const ResultSaver::Context &context,
    const std::array<QString, 4> &from, const std::array<QString, 4> &keep)
{
    // canonicalFilePath is empty when the store does not exist, which makes the check below skip
    // every file.
    const QString store = QFileInfo(context.dataImagesDir).canonicalFilePath();
    for (const QString &path : from) {
        // Empty slots and pictures still referenced by keep are left alone.
        if (path.isEmpty() || std::find(keep.begin(), keep.end(), path) != keep.end())
            continue;
        const QFileInfo file(path);
        // Only a regular file whose own folder resolves to the store itself is removed; files in
        // subfolders or elsewhere stay.
        if (!file.isFile() || store.isEmpty() || file.canonicalPath() != store)
            continue;
        if (!QFile::remove(path))
            qCWarning(lcStation) << "cannot remove the unused picture" << path;
    }
}

// Copies the temporary pictures into the store; a picture of the same passage
// saved again whose temporary file is gone stays with the row. Returns the
// temporary profile pictures, which go once the row is stored.
static QStringList resultSaverFilePictures(const ResultSaver::Context &context,
    const ResultSaverEarlierRow &earlier, ResultSaver::Outcome &outcome)
{
    QStringList moved;
    outcome.picturePaths = {};
    // The earlier row is the same passage only when its stored record paths equal those built from
    // this context's prefix.
    const bool samePassage
        = earlier.exists && earlier.recordPaths == ResultSaver::recordPaths(context.recordPrefix);
    const QDir temp(context.imageTempDir);
    const QDir store(context.dataImagesDir);
    if (!store.exists() && !QDir().mkpath(context.dataImagesDir))
        qCWarning(lcStation) << "cannot create picture folder" << context.dataImagesDir;
    const QString stamp = ResultSaver::pictureStamp(context.now);
    // Without camera pictures given by the context, the fixed temporary names "1.jpg" and "2.jpg"
    // are used.
    const std::array<QString, 2> cameras = context.cameraPictures.value_or(std::array {
        temp.filePath(QStringLiteral("1.jpg")), temp.filePath(QStringLiteral("2.jpg")) });
    // Slots 0 and 1 are camera pictures, 2 and 3 the profile pictures of the passage; only the
    // profile temporaries are marked to be removed after a save.
    const struct {
        QString temporary;
        const char *suffix;
        bool moved;
    } pictures[] = {
        { cameras[0], "_1.jpg", false },
        { cameras[1], "_2.jpg", false },
        { temp.filePath(context.imageName + QStringLiteral("_1.jpg")), "_111.jpg", true },
        { temp.filePath(context.imageName + QStringLiteral("_2.jpg")), "_222.jpg", true },
    };
    for (size_t i = 0; i < std::size(pictures); ++i) {
        const auto &p = pictures[i];
        // Saved again: the result keeps the pictures it was stored with.
        if (!context.keptPictures[i].isEmpty() && QFileInfo::exists(context.keptPictures[i])) {
            outcome.picturePaths[i] = context.keptPictures[i];
            continue;
        }
        const QString stored = store.filePath(stamp + QLatin1String(p.suffix));
        if (!storePicture(p.temporary, stored)) {
            // Saved again: the picture filed the first time stays with the row.
            if (samePassage && QFileInfo::exists(earlier.pictures[i]))
                outcome.picturePaths[i] = earlier.pictures[i];
            continue;
        }
        outcome.picturePaths[i] = stored;
        // The temporary file is only listed here; it is deleted by savedata after the row is
        // committed, so a failed insert leaves it for another try.
        if (p.moved)
            moved << p.temporary;
    }
    return moved;
}

bool ResultSaver::insertRow(QSqlDatabase db, const Job &job, const Context &context,
    const Outcome &outcome, bool replaceOld)
{
    // The delete and insert share one transaction: if the insert fails, the rollback restores the
    // earlier row.
    if (!db.transaction()) {
        qCWarning(lcDatabase) << "cannot begin the save:" << db.lastError().text();
        return false;
    }
    auto fail = [&](const QSqlQuery &query, const char *what) {
        qCWarning(lcDatabase) << what << query.lastError().text();
        if (!db.rollback())
            qCWarning(lcDatabase) << "rollback failed:" << db.lastError().text();
        return false;
    };

    if (replaceOld) {
        QSqlQuery remove(db);
        remove.prepare(QStringLiteral("delete from MEASURE where id = ?"));
        remove.addBindValue(job.serialNumber);
        if (!remove.exec())
            return fail(remove, "removing the earlier row failed:");
    }

    QStringList marks;
    // 41 placeholders, one per value bound below; a column added to MEASURE needs both a mark and
    // a value here, in table order.
    for (int i = 0; i < 41; ++i)
        marks << QStringLiteral("?");
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("insert into MEASURE values(") + marks.join(u',') + u')');
    // Values follow the MEASURE column order; the thirteenth is a fixed text and checkType is
    // stored as a boolean.
    const QVariantList values = {
        text(job.serialNumber),
        text(job.plate),
        text(job.category),
        text(job.lengthM),
        text(job.widthM),
        text(job.heightM),
        text(job.vin),
        text(outcome.timeText),
        text(job.operatorName),
        text(job.owner),
        text(outcome.lineCode),
        text(recordPaths(context.recordPrefix)),
        QVariant(QStringLiteral("否")),
        text(job.length),
        text(job.width),
        text(job.height),
        text(outcome.picturePaths[0]),
        text(outcome.picturePaths[1]),
        text(job.leftFender),
        text(job.rightFender),
        text(job.leftFenderM),
        text(job.rightFenderM),
        text(job.cargoLength),
        text(job.cargoWidth),
        text(job.cargoLengthM),
        text(job.cargoWidthM),
        text(outcome.picturePaths[2]),
        text(outcome.picturePaths[3]),
        QVariant(job.checkType == 1),
        text(job.plateType),
        optional(job.measureWeight, job.weight),
        optional(job.measureWeight, job.weightM),
        optional(job.axleDistance, job.axis[0]),
        optional(job.axleDistance, job.axisM[0]),
        optional(job.axleDistance, job.axis[1]),
        optional(job.axleDistance, job.axisM[1]),
        optional(job.axleDistance, job.axis[2]),
        optional(job.axleDistance, job.axisM[2]),
        optional(job.axleDistance, job.axis[3]),
        optional(job.axleDistance, job.axisM[3]),
        text(job.checkNo),
    };
    for (const QVariant &v : values)
        insert.addBindValue(v);
    if (!insert.exec())
        return fail(insert, "storing the measurement failed:");
    // A failed commit also rolls back, so the earlier row survives as with a failed insert.
    if (!db.commit()) {
        qCWarning(lcDatabase) << "storing the measurement not committed:" << db.lastError().text();
        db.rollback();
        return false;
    }
    qCInfo(lcDatabase) << "measurement stored: serial number" << job.serialNumber << "plate"
                       << job.plate;
    return true;
}

bool ResultSaver::appendSummaryLine(const QString &frontRecord, const QString &line)
{
    QFile file(frontRecord);
    // Append mode creates the file when it does not exist.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qCWarning(lcStation) << "can not open the file" << frontRecord;
        return false;
    }
    // The line is written in GB18030; true only when every encoded byte was written.
    QStringEncoder encoder("GB18030");
    const QByteArray bytes = encoder.encode(line);
    return file.write(bytes) == bytes.size();
}

ResultSaver::Outcome ResultSaver::savedata(const Job &job, const Context &context, QSqlDatabase db)
{
    Outcome outcome;
    const bool local = !context.remoteControl;

    // An incomplete job stops before anything is read or written; only local control shows the
    // warning, and only when a warn hook is set.
    if (!jobComplete(job)) {
        outcome.stopped = true;
        outcome.statusCode = IncompleteJobStatus;
        outcome.infoText = QStringLiteral("检测信息不全，测量记录未保存");
        if (local && context.warn)
            context.warn(
                QStringLiteral("保存"), QStringLiteral("检测信息不全，无法保存，请检查！"));
        return outcome;
    }

    readStationIdentity(db, outcome);

    const ResultSaverEarlierRow earlier = resultSaverEarlierRow(db, job.serialNumber);
    // In remote control, or without an ask hook, an existing row is replaced without asking.
    const bool replaceOld = earlier.exists;
    if (replaceOld) {
        outcome.statusCode = RepeatedSerialStatus;
        if (local && context.ask
            && !context.ask(
                QStringLiteral("请确认"), QStringLiteral("流水号已经存在，是否移除该记录？"))) {
            outcome.stopped = true;
            outcome.infoText = QStringLiteral("流水号已经存在，测量记录未保存");
            return outcome;
        }
    }

    outcome.timeText = timeText(context.now);
    // Runs after the replacement is confirmed and before any picture is copied.
    if (context.beforePictures)
        context.beforePictures();

    // Pictures are filed before the row, because the row stores their paths.
    const QStringList moved = resultSaverFilePictures(context, earlier, outcome);
    outcome.storedRecord = true;
    outcome.storedTime = context.now.toString(QStringLiteral("yyyy年MM月dd日hh:mm"));

    outcome.saved = insertRow(db, job, context, outcome, replaceOld);
    if (outcome.saved) {
        outcome.statusCode = SavedStatus;
        outcome.infoText = QStringLiteral("测量记录保存成功");
        for (const QString &temporary : moved)
            QFile::remove(temporary);
        // Pictures the earlier row held that the new row does not reference are removed.
        resultSaverRemoveUnusedPictures(context, earlier.pictures, outcome.picturePaths);
    } else {
        // Nothing was stored: the earlier row (if any) keeps its pictures, the
        // new copies go and the temporary pictures stay for another try.
        resultSaverRemoveUnusedPictures(context, outcome.picturePaths, earlier.pictures);
        outcome.picturePaths = {};
        outcome.storedRecord = false;
        outcome.storedTime.clear();
        outcome.infoText = replaceOld ? QStringLiteral("测量记录保存失败，原记录已保留")
                                      : QStringLiteral("测量记录保存失败");
    }

    // Without a passage on record there is no front record to append to (and
    // no stray "F.rec" is made in the working folder).
    if (!context.recordPrefix.isEmpty())
        appendSummaryLine(
            context.recordPrefix + QStringLiteral("F.rec"), summaryLine(job, outcome));
    // Sealed as stored, with the front record's summary line: the row, its
    // record files and pictures, the program and the counters in force.
    if (outcome.saved) {
        // Sealing happens only after a commit; a failed seal leaves sealDigest unset but the save
        // still counts as saved.
        const EventCounters counters = EventCounters::of(db);
        if (MeasureSeal::seal(db, job.serialNumber, SoftwareIdentification::current().fullText(),
                counters.calibration, counters.configuration)) {
            if (const auto seal = MeasureSeal::find(db, job.serialNumber))
                outcome.sealDigest = seal->shortDigest();
        }
    }
    return outcome;
}
