/*
 * Keeps a hash-chained, append-only log of parameter changes in an SQL table, plus a head file
 * beside the database. append reads the last row inside a transaction, chains the new entry's hash
 * onto it and, after the commit, rewrites the head file with the new sequence and hash. reconcile
 * uses append to record baseline or outside changes found at start-up. verify walks the entries in
 * sequence order, recomputing each hash, then compares the last entry with the head file. entries,
 * lastValues and toCsv only read.
 */
#include "records/EventLog.h"

#include "foundation/FieldDigest.h"
#include "foundation/LoggingCategories.h"
#include "foundation/SecretKeys.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace {

// CSV quoting: a field holding a comma, quote, CR or LF is wrapped in quotes with inner quotes
// doubled, so a"b becomes "a""b"; any other field is written as it is.
QString csvField(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n')
        && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

// "if not exists" makes repeated calls harmless; the first failing statement stops the loop and
// returns false.
bool EventLog::ensureTable(QSqlDatabase db)
{
    QSqlQuery query(db);
    const char *const statements[] = {
        "create table if not exists EVENTLOG (seq integer primary key, time varchar(20), "
        "user varchar(20), parameter varchar(60), oldvalue varchar(100), "
        "newvalue varchar(100), hash char(64))",
    };
    for (const char *sql : statements) {
        if (!query.exec(QString::fromLatin1(sql))) {
            qCWarning(lcDatabase) << "cannot create the event log:" << query.lastError().text();
            return false;
        }
    }
    return true;
}

QString EventLog::firstPreviousHash()
{
    // Sixty-four zeros, the length of a hex SHA-256, stand in as the predecessor of entry 1.
    return QString(64, u'0');
}

// Every field, including the sequence number and the predecessor's hash, enters the digest in this
// fixed order. Changing the order or the field set makes every stored entry fail verify.
QString EventLog::hashOf(const Entry &e, const QString &previousHash)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    FieldDigest::add(hash, QString::number(e.sequence));
    FieldDigest::add(hash, e.time);
    FieldDigest::add(hash, e.user);
    FieldDigest::add(hash, e.parameter);
    FieldDigest::add(hash, e.oldValue);
    FieldDigest::add(hash, e.newValue);
    FieldDigest::add(hash, previousHash);
    return QString::fromLatin1(hash.result().toHex());
}

QList<EventLog::Entry> EventLog::entries(QSqlDatabase db)
{
    QList<Entry> list;
    // A missing table is an empty log, not an error.
    if (!db.tables().contains(QLatin1String(Table), Qt::CaseInsensitive))
        return list;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("select seq, time, user, parameter, oldvalue, newvalue, hash "
                                   "from EVENTLOG order by seq"))) {
        qCWarning(lcDatabase) << "cannot read the event log:" << query.lastError().text();
        return list;
    }
    while (query.next()) {
        Entry e;
        e.sequence = query.value(0).toLongLong();
        e.time = query.value(1).toString();
        e.user = query.value(2).toString();
        e.parameter = query.value(3).toString();
        e.oldValue = query.value(4).toString();
        e.newValue = query.value(5).toString();
        e.hash = query.value(6).toString();
        list << e;
    }
    return list;
}

bool EventLog::append(QSqlDatabase db, const QString &user, const QString &parameter,
    const QString &oldValue, const QString &newValue, const QDateTime &time)
{
    // An unchanged value writes nothing but still counts as success.
    if (oldValue == newValue)
        return true;
    if (!ensureTable(db))
        return false;
    Entry e;
    e.time = time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    e.user = user;
    e.parameter = parameter;
    // A secret's values stay out of the log; that it changed is logged.
    const bool secret = SecretKeys::isSecret(parameter);
    e.oldValue = secret ? QString::fromUtf8(SecretValue) : oldValue;
    e.newValue = secret ? QString::fromUtf8(SecretValue) : newValue;

    // When no transaction can be started, the statements still run, and commit and rollback are
    // skipped.
    const bool transaction = db.transaction();
    QSqlQuery last(db);
    QString previous = firstPreviousHash();
    e.sequence = 1;
    // An empty table leaves sequence 1 and the zero hash as the predecessor.
    if (last.exec(QStringLiteral("select seq, hash from EVENTLOG order by seq desc limit 1"))
        && last.next()) {
        e.sequence = last.value(0).toLongLong() + 1;
        previous = last.value(1).toString();
    }
    // Releases the read before the insert on the same connection.
    last.finish();
    // After entries at the end were deleted the numbering goes on past them,
    // so the gap stays visible.
    e.sequence = std::max(e.sequence, headSequence(db) + 1);
    e.hash = hashOf(e, previous);
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("insert into EVENTLOG values(?, ?, ?, ?, ?, ?, ?)"));
    insert.addBindValue(e.sequence);
    insert.addBindValue(e.time);
    insert.addBindValue(e.user);
    insert.addBindValue(e.parameter);
    insert.addBindValue(e.oldValue);
    insert.addBindValue(e.newValue);
    insert.addBindValue(e.hash);
    // A failed insert or commit rolls back, and the head file is left untouched.
    if (!insert.exec() || (transaction && !db.commit())) {
        qCWarning(lcDatabase) << "cannot log the change of" << parameter << ":"
                              << insert.lastError().text() << db.lastError().text();
        if (transaction)
            db.rollback();
        return false;
    }
    // Written only after a successful commit, so the head never names an entry the table lacks; a
    // failure here is only logged.
    writeHead(db, e);
    qCInfo(lcDatabase).noquote() << "event log" << e.sequence << e.user << parameter
                                 << (secret ? QStringLiteral("changed (secret, not logged)")
                                            : "from \"" + oldValue + "\" to \"" + newValue + '"');
    return true;
}

QString EventLog::headPath(QSqlDatabase db)
{
    const QString name = db.databaseName();
    // An unnamed or in-memory database has no file to sit beside, so the head-file checks are
    // skipped.
    if (name.isEmpty() || name == QLatin1String(":memory:"))
        return {};
    // For example, /data/station.db gives /data/station.db.eventlog.
    return QFileInfo(name).absoluteFilePath() + QStringLiteral(".eventlog");
}

qint64 EventLog::headSequence(QSqlDatabase db)
{
    QFile head(headPath(db));
    if (head.fileName().isEmpty() || !head.open(QIODevice::ReadOnly))
        return 0;
    // The file holds "sequence hash"; a missing or unreadable file, or a non-numeric first token,
    // gives 0.
    return head.readAll().trimmed().split(' ').value(0).toLongLong();
}

void EventLog::writeHead(QSqlDatabase db, const Entry &last)
{
    const QString path = headPath(db);
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the old head only on commit, so an
    // interrupted write leaves the previous head whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QByteArray::number(last.sequence) + ' ' + last.hash.toLatin1() + '\n') < 0
        || !file.commit())
        qCWarning(lcDatabase) << "cannot write the event log's head" << path;
}

QMap<QString, QString> EventLog::lastValues(QSqlDatabase db)
{
    QMap<QString, QString> values;
    // Entries come in sequence order, so a later change of a parameter overwrites an earlier one.
    for (const Entry &e : entries(db))
        values.insert(e.parameter, e.newValue);
    return values;
}

int EventLog::reconcile(
    QSqlDatabase db, const QMap<QString, QString> &current, const QDateTime &time)
{
    if (!ensureTable(db))
        return 0;
    const QList<Entry> logged = entries(db);
    QMap<QString, QString> last;
    for (const Entry &e : logged)
        last.insert(e.parameter, e.newValue);
    int written = 0;
    // First start: each stored value becomes a baseline entry with an empty old value.
    if (logged.isEmpty()) {
        for (auto it = current.cbegin(); it != current.cend(); ++it) {
            if (it.value().isEmpty())
                continue; // not stored: nothing to record
            // append's bool adds 1 per entry written.
            written += append(
                db, QString::fromUtf8(BaselineUser), it.key(), QString(), it.value(), time);
        }
        return written;
    }
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        const bool secret = SecretKeys::isSecret(it.key());
        // A secret's log holds only the placeholder, which would differ from every stored value on
        // each start.
        if (secret)
            continue; // its value is not in the log to compare with
        const QString before = last.value(it.key());
        if (before != it.value())
            written
                += append(db, QString::fromUtf8(OutsideUser), it.key(), before, it.value(), time);
    }
    // A logged parameter whose key is gone from the store.
    for (auto it = last.cbegin(); it != last.cend(); ++it) {
        // Skipping keys whose last logged value is already empty keeps one removal from being
        // logged again at every start.
        if (!current.contains(it.key()) && !it.value().isEmpty() && !SecretKeys::isSecret(it.key()))
            written += append(
                db, QString::fromUtf8(OutsideUser), it.key(), it.value(), QString(), time);
    }
    return written;
}

QStringList EventLog::verify(QSqlDatabase db)
{
    QStringList problems;
    QSqlQuery probe(db);
    // Probes the table directly, because entries() would treat a missing table as an empty, intact
    // log.
    if (!probe.exec(QStringLiteral("select count(*) from EVENTLOG"))) {
        problems << QStringLiteral("事件记录：表 EVENTLOG 不存在或不可读（%1）")
                        .arg(probe.lastError().text());
        return problems;
    }
    probe.finish();
    const QList<Entry> list = entries(db);
    QString previous = firstPreviousHash();
    qint64 expected = 1;
    for (const Entry &e : list) {
        // Example: sequences 1, 2, 5 report 3 to 4 missing at entry 5. Entry 5's hash is not
        // checked, but previous becomes its hash, so entry 6 is checked.
        if (e.sequence != expected)
            problems << QStringLiteral("事件记录：第 %1 条之前缺少第 %2 至 %3 条（被删除）")
                            .arg(e.sequence)
                            .arg(expected)
                            .arg(e.sequence - 1);
        // After a gap the previous hash is gone with the deleted entries: the
        // entry's own link cannot be checked, its successors' can.
        else if (e.hash != hashOf(e, previous))
            problems << QStringLiteral("事件记录：第 %1 条（%2）的内容或链接被改动")
                            .arg(e.sequence)
                            .arg(e.parameter);
        previous = e.hash;
        expected = e.sequence + 1;
    }
    const QString path = headPath(db);
    if (path.isEmpty())
        return problems;
    QFile head(path);
    // An empty log without a head file is consistent; entries without one are reported.
    if (!head.exists()) {
        if (!list.isEmpty())
            problems << QStringLiteral("事件记录：记录末条的文件 %1 不存在").arg(path);
        return problems;
    }
    if (!head.open(QIODevice::ReadOnly)) {
        problems << QStringLiteral("事件记录：无法读取文件 %1").arg(path);
        return problems;
    }
    const QList<QByteArray> parts = head.readAll().trimmed().split(' ');
    const qint64 headSequence = parts.value(0).toLongLong();
    const QString headHash = QString::fromLatin1(parts.value(1));
    const qint64 lastSequence = list.isEmpty() ? 0 : list.last().sequence;
    // The head ahead of the table means trailing entries were deleted; behind it means rows were
    // added without append; equal numbers with different hashes mean the last entry was replaced.
    if (headSequence > lastSequence)
        problems << QStringLiteral("事件记录：末尾的第 %1 至 %2 条被删除")
                        .arg(lastSequence + 1)
                        .arg(headSequence);
    else if (headSequence < lastSequence)
        problems
            << QStringLiteral("事件记录：第 %1 条之后的记录不是本程序写入的").arg(headSequence);
    else if (!list.isEmpty() && headHash != list.last().hash)
        problems << QStringLiteral("事件记录：末条（第 %1 条）与记录的末条不符").arg(lastSequence);
    return problems;
}

QByteArray EventLog::toCsv(const QList<Entry> &list)
{
    // Rows end in CRLF as CSV expects; the sequence and hash are written unquoted.
    QString text = QStringLiteral("序号,时间,用户,参数,原值,新值,SHA-256\r\n");
    for (const Entry &e : list) {
        text += QStringList { QString::number(e.sequence), csvField(e.time), csvField(e.user),
            csvField(e.parameter), csvField(e.oldValue), csvField(e.newValue), e.hash }
                    .join(u',')
            + QStringLiteral("\r\n");
    }
    // The UTF-8 byte-order mark lets spreadsheet programs read the text as UTF-8.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}
