/*
 * Turns one measurement's fields into printable HTML. buildReport checks the job is complete and
 * reads the template. It adds a line for event counts, software and seal when the template has no
 * $Software$. It fills each $name$ placeholder from the table placeholders() builds, then replaces
 * img tags whose file is missing with a grey marker. Template bytes stay GB18030 throughout:
 * values are encoded into them and the result is decoded once at the end. fieldsOf and addTrust
 * prepare fields for a record read back from the database, taking a seal's values when one exists.
 */
#include "records/MeasureReport.h"

#include "foundation/LoggingCategories.h"
#include "foundation/SoftwareIdentification.h"
#include "foundation/StationPaths.h"
#include "foundation/UserSettings.h"
#include "platform/LimitJudgement.h"
#include "records/EventCounters.h"
#include "records/MeasureSeal.h"
#include "records/ReportTemplate.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cmath>

namespace {

const QString slash = QStringLiteral("/");
const QString pass = QStringLiteral("合格");
const QString fail = QStringLiteral("不合格");

float value(const QString &text)
{
    return LimitJudgement::fieldValue(text);
}

// Shortest form with six significant digits.
QString g6(double v)
{
    return QString::number(v, 'g', 6);
}

// Measured minus reference, as a percentage of the reference, two decimals.
// A zero reference (none given) has no percentage: "/".
QString percent(float reference, float measured, bool absolute)
{
    // Example: reference 4000 and measured 4050 give 1.25. With absolute false, measured 3950
    // gives -1.25.
    if (reference == 0.0f)
        return slash;
    double p = (double(measured) - double(reference)) / double(reference) * 100.0;
    if (absolute)
        p = std::fabs(p);
    return QString::number(p, 'f', 2);
}

QString code(const QString &category)
{
    // Categories match by their first three characters only, so anything after the code is
    // ignored.
    return category.left(3);
}

bool fenderCategory(const QString &category)
{
    static const QStringList codes = { "H11", "H21", "H31", "H41", "H51", "H17" };
    return codes.contains(code(category));
}

bool cargoboxCategory(const QString &category)
{
    static const QStringList codes
        = { "H12", "H22", "H32", "H42", "H52", "H11", "H21", "H31", "H41", "H13", "H23", "H33",
              "H43", "H16", "H26", "H17", "H27", "H37", "H47", "H19", "H29", "H39", "H49" };
    return codes.contains(code(category));
}

void overall(QHash<QString, QString> &v, const QString &suffix, const QString &reference,
    const QString &measured, bool ok)
{
    const float ref = value(reference);
    const float meas = value(measured);
    v[QStringLiteral("St") + suffix] = reference;
    // The difference is truncated toward zero: 4050.7 against 4000 gives 50, and 3999.5 gives 0.
    // St keeps the reference text as entered, while the side boards show the parsed number.
    v[QStringLiteral("Dt") + suffix] = QString::number(qint64(std::trunc(double(meas) - ref)));
    v[QStringLiteral("per") + suffix] = percent(ref, meas, false);
    v[QStringLiteral("Ok") + suffix] = ok ? pass : fail;
}

void sideBoard(QHash<QString, QString> &v, const QString &side, const QString &measuredName,
    const QString &reference, const QString &measured, bool tight, bool applies)
{
    const QString st = QStringLiteral("St") + side, dt = QStringLiteral("Dt") + side,
                  per = QStringLiteral("per") + side, ok = QStringLiteral("Ok") + side;
    // A side board outside the measured set shows "/" in all five places, its measured value
    // included.
    if (!applies) {
        v[st] = v[measuredName] = v[dt] = v[per] = v[ok] = slash;
        return;
    }
    const float ref = value(reference);
    const float meas = value(measured);
    v[st] = g6(ref);
    v[measuredName] = g6(meas);
    v[dt] = g6(double(meas) - ref);
    v[per] = percent(ref, meas, true);
    v[ok] = LimitJudgement::withinTolerance(ref, meas, tight ? 1 : 2, 50.0f) ? pass : fail;
}

bool placeholderName(const QByteArray &name)
{
    // Only a non-empty run of ASCII letters and digits is looked up, so text between two unrelated
    // dollar signs is left alone.
    if (name.isEmpty())
        return false;
    for (const char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

} // namespace

bool MeasureReport::jobComplete(const ReportFields &f)
{
    // All ten must be non-empty; weight, axles, side boards and cargo box may be missing.
    for (const QString *text : { &f.lengthM, &f.widthM, &f.heightM, &f.length, &f.width, &f.height,
             &f.plate, &f.owner, &f.category, &f.vin }) {
        if (text->isEmpty())
            return false;
    }
    return true;
}

QString MeasureReport::localImagePath(const QString &path)
{
    if (path.isEmpty())
        return {};
    QString local = path;
    // A backslash or a leading drive letter such as C: marks a Windows path, which StationPaths
    // maps to a local one before it is made absolute.
    const bool windowsPath = path.contains(QLatin1Char('\\'))
        || (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter());
    if (windowsPath)
        local = StationPaths::fromWindowsPath(path);
    return QFileInfo(local).absoluteFilePath();
}

QString MeasureReport::markMissingPictures(const QString &html)
{
    static const QRegularExpression image(
        QStringLiteral("<img\\b[^>]*\\bsrc\\s*=\\s*([\"'])(.*?)\\1[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype from = 0;
    auto it = image.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString source = m.captured(2).trimmed();
        // Entities are undone so the file test sees the path as written. &amp; comes last so that
        // &amp;lt; ends as &lt;, not <.
        source.replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&#39;"), QStringLiteral("'"))
            .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        // Pictures compiled into the program and addresses are not files here.
        const bool notAFile = source.startsWith(u':') || source.contains(QStringLiteral("://"));
        // An img whose src is empty or names no existing file is replaced whole by the grey
        // marker; text between matches is copied unchanged.
        if (notAFile || (!source.isEmpty() && QFileInfo(source).isFile()))
            continue;
        out += html.mid(from, m.capturedStart() - from);
        out += QStringLiteral("<span style=\"color:#808080\">无照片</span>");
        from = m.capturedEnd();
    }
    return out + html.mid(from);
}

QHash<QString, QString> MeasureReport::placeholders(const ReportFields &f, const QDateTime &now)
{
    QHash<QString, QString> v;
    v[QStringLiteral("dept")] = f.dept;
    v[QStringLiteral("EventCounters")] = f.counters;
    v[QStringLiteral("Software")] = f.software;
    v[QStringLiteral("Seal")] = f.seal;
    v[QStringLiteral("serialnumber")] = f.serialNumber;
    v[QStringLiteral("time")]
        = f.storedRecord ? f.storedTime : now.toString(QStringLiteral("yyyy年MM月dd日hh:mm"));
    v[QStringLiteral("CheckNo")] = f.checkNo;
    v[QStringLiteral("PlateNo")] = f.plate;
    v[QStringLiteral("Company")] = f.owner;
    v[QStringLiteral("VehicleType")] = f.category;
    v[QStringLiteral("VehicleId")] = f.vin;

    LimitJudgement::JudgeInput in;
    in.checkType = f.checkType;
    in.category = f.category;
    in.length = { f.length, f.lengthM };
    in.width = { f.width, f.widthM };
    in.height = { f.height, f.heightM };
    in.measureWeight = f.measureWeight;
    in.weight = { f.weight, f.weightM };
    LimitJudgement::JudgeResult judged;
    // The judgement supplies the Ok values of length, width, height and weight; this function only
    // formats them.
    LimitJudgement::judgeResult(in, judged);

    v[QStringLiteral("length")] = f.lengthM;
    v[QStringLiteral("width")] = f.widthM;
    v[QStringLiteral("height")] = f.heightM;
    overall(v, QStringLiteral("L"), f.length, f.lengthM, judged.length);
    overall(v, QStringLiteral("W"), f.width, f.widthM, judged.width);
    overall(v, QStringLiteral("H"), f.height, f.heightM, judged.height);

    // Axle distances and the axle count of the highest distance given.
    for (int i = 0; i < 4; ++i)
        v[QStringLiteral("X%1").arg(i + 1)] = f.measureAxis ? f.axisM[i] : slash;
    // Example: axisM[2] set and axisM[3] empty gives 4 axles. With only the first distance, or
    // none, the count is 2.
    QString axles = QStringLiteral("2");
    if (!f.axisM[3].isEmpty())
        axles = QStringLiteral("5");
    else if (!f.axisM[2].isEmpty())
        axles = QStringLiteral("4");
    else if (!f.axisM[1].isEmpty())
        axles = QStringLiteral("3");
    v[QStringLiteral("XN")] = f.measureAxis ? axles : slash;

    const bool tight = f.checkType == 1;
    const bool sideBoards = f.measureFender && fenderCategory(f.category);
    sideBoard(v, QStringLiteral("LF"), QStringLiteral("LFender"), f.leftFender, f.leftFenderM,
        tight, sideBoards);
    sideBoard(v, QStringLiteral("RF"), QStringLiteral("RFender"), f.rightFender, f.rightFenderM,
        tight, sideBoards);

    // The B* comparison places are always "/"; only the cargo box's measured sizes are filled
    // below.
    for (const char *name : { "StBL", "DtBL", "perBL", "OkBL", "StBW", "DtBW", "perBW", "OkBW",
             "StBH", "DtBH", "perBH", "OkBH" })
        v[QString::fromLatin1(name)] = slash;
    const bool cargobox = f.measureCargobox && cargoboxCategory(f.category);
    v[QStringLiteral("Blength")] = cargobox ? g6(value(f.cargoLengthM)) : slash;
    v[QStringLiteral("BWidth")] = cargobox ? g6(value(f.cargoWidthM)) : slash;
    v[QStringLiteral("BHeight")] = cargobox ? g6(value(f.cargoHeightM)) : slash;

    if (f.measureWeight) {
        const float ref = value(f.weight);
        const float meas = value(f.weightM);
        v[QStringLiteral("StWt")] = f.weight;
        v[QStringLiteral("weight")] = f.weightM;
        // A weight without its reference or without a reading is not judged.
        const bool judgedWeight = judged.weight != LimitJudgement::NotJudged;
        v[QStringLiteral("DtWt")] = judgedWeight ? g6(double(meas) - ref) : slash;
        v[QStringLiteral("perWt")] = judgedWeight ? percent(ref, meas, true) : slash;
        v[QStringLiteral("OkWt")] = !judgedWeight   ? slash
            : judged.weight == LimitJudgement::Pass ? pass
                                                    : fail;
    } else {
        for (const char *name : { "StWt", "weight", "DtWt", "perWt", "OkWt" })
            v[QString::fromLatin1(name)] = slash;
    }

    v[QStringLiteral("LeftFender")] = g6(value(f.leftFenderM));
    v[QStringLiteral("RightFender")] = g6(value(f.rightFenderM));
    // Unlike Blength and BWidth, these ignore the settings and category and are filled whenever
    // the value parses above zero.
    v[QStringLiteral("CBLen")] = value(f.cargoLengthM) > 0 ? f.cargoLengthM : slash;
    v[QStringLiteral("CBWid")] = value(f.cargoWidthM) > 0 ? f.cargoWidthM : slash;
    // Example: side boards 400 and 500 give CBHei 450, and a mean of 0 or below shows "/".
    const double sideBoardMean = (double(value(f.leftFenderM)) + value(f.rightFenderM)) / 2.0;
    v[QStringLiteral("CBHei")] = sideBoardMean > 0 ? g6(sideBoardMean) : slash;

    std::array<QString, 4> images = f.storedImages;
    // A new measurement uses fixed capture files, the last two named after imageName. The first
    // two are replaced by the live camera pictures when given.
    if (!f.storedRecord) {
        images = { QStringLiteral("c:\\GxTemp\\1.jpg"), QStringLiteral("c:\\GxTemp\\2.jpg"),
            QStringLiteral("c:\\GxTemp\\%1_1.jpg").arg(f.imageName),
            QStringLiteral("c:\\GxTemp\\%1_2.jpg").arg(f.imageName) };
        if (f.liveCameraPictures) {
            images[0] = (*f.liveCameraPictures)[0];
            images[1] = (*f.liveCameraPictures)[1];
        }
    }
    for (int i = 0; i < 4; ++i)
        v[QStringLiteral("CapImg%1").arg(i + 1)] = localImagePath(images[i]);
    return v;
}

QByteArray MeasureReport::substitute(
    const QByteArray &templateText, const QHash<QString, QString> &values)
{
    QStringEncoder encoder("GB18030");
    QByteArray out;
    out.reserve(templateText.size() + 1024);
    qsizetype i = 0;
    while (i < templateText.size()) {
        // The scan works on bytes. '$' is one byte in GB18030 and never occurs inside a multibyte
        // character, so every match is a real dollar sign.
        const qsizetype open = templateText.indexOf('$', i);
        if (open < 0) {
            out += templateText.mid(i);
            break;
        }
        out += templateText.mid(i, open - i);
        const qsizetype close = templateText.indexOf('$', open + 1);
        const QByteArray name
            = close < 0 ? QByteArray() : templateText.mid(open + 1, close - open - 1);
        const auto found = placeholderName(name) ? values.constFind(QString::fromLatin1(name))
                                                 : values.constEnd();
        // Without a known name, only the opening '$' is copied and scanning resumes right after
        // it, so its partner can still open the next placeholder. Example: "5$ $PlateNo$" outputs
        // "5$ " and then the plate.
        if (found == values.constEnd()) {
            out += '$';
            i = open + 1;
            continue;
        }
        // Values are HTML-escaped, then encoded to GB18030 to match the template bytes.
        out += QByteArray(encoder.encode(found.value().toHtmlEscaped()));
        i = close + 1;
    }
    return out;
}

MeasureReport::Outcome MeasureReport::buildReport(
    const ReportFields &fields, const QString &templatePath, const QDateTime &now)
{
    Outcome outcome;
    if (!jobComplete(fields)) {
        outcome.errorCode = IncompleteJobError;
        outcome.title = QStringLiteral("打印");
        outcome.text = QStringLiteral("检测信息不全，请检查！");
        return outcome;
    }
    ReportTemplate::provide(templatePath);
    const std::optional<QByteArray> text = ReportTemplate::read(templatePath);
    if (!text) {
        outcome.errorCode = TemplateError;
        outcome.title = QStringLiteral("打印");
        outcome.text = QStringLiteral("无法读取打印模板");
        return outcome;
    }
    // Every report says what the measurement was made with.
    ReportFields withTrust = fields;
    // Trust values already set, as fieldsOf sets them, are kept. Otherwise they are looked up on
    // the default connection without opening it.
    if (withTrust.software.isEmpty())
        addTrust(withTrust,
            QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false));
    // The trust line is inserted before substitution, so its placeholders are filled in the same
    // pass.
    const QByteArray report = substitute(withTrustLine(*text), placeholders(withTrust, now));
    QStringDecoder decoder("GB18030");
    outcome.html = markMissingPictures(decoder.decode(report));
    outcome.built = true;
    return outcome;
}

QString MeasureReport::dept(QSqlDatabase db)
{
    QSqlQuery query(db);
    // The station name comes from one SETTING row; a failed statement or no row gives empty text.
    if (!query.prepare(QStringLiteral("select dept from SETTING where id = ?"))) {
        qCWarning(lcDatabase) << "station name:" << query.lastError().text();
        return {};
    }
    query.addBindValue(QStringLiteral("2014"));
    if (!query.exec() || !query.next()) {
        qCWarning(lcDatabase) << "station name:" << query.lastError().text();
        return {};
    }
    return query.value(0).toString();
}

QByteArray MeasureReport::withTrustLine(const QByteArray &templateText)
{
    if (templateText.contains("$Software$"))
        return templateText;
    // Designs without a place for them get the line at their top (the end of
    // a full page is not printed); the values are filled in like every other
    // placeholder.
    QStringEncoder encoder("GB18030");
    const QByteArray line = encoder.encode(QStringLiteral(
        "<p style=\"font-size:8pt\">$EventCounters$　软件 $Software$　封存 $Seal$</p>\n"));
    QByteArray out = templateText;
    const QByteArray lower = out.toLower();
    const qsizetype body = lower.indexOf("<body");
    // The line goes just after the '>' that ends the <body tag, found case-insensitively. Without
    // a body tag it goes at the very start.
    const qsizetype start = body < 0 ? -1 : lower.indexOf('>', body);
    out.insert(start < 0 ? 0 : start + 1, line);
    return out;
}

void MeasureReport::addTrust(ReportFields &f, QSqlDatabase db)
{
    const std::optional<MeasureSeal::Seal> seal
        = f.storedRecord && db.isOpen() ? MeasureSeal::find(db, f.serialNumber) : std::nullopt;
    if (seal) {
        f.counters = EventCounters { seal->calibrationCount, seal->configurationCount }.text();
        // The identification as sealed, shortened as the window shows it.
        const qsizetype digest = seal->software.indexOf(QLatin1String("sha256:"));
        // Example: with "sha256:" at index 10, the text is cut after 10+7+16 characters, keeping
        // 16 digest characters, and an ellipsis is added.
        f.software = digest < 0 ? seal->software : seal->software.left(digest + 7 + 16) + u'…';
        f.seal = seal->shortDigest();
        return;
    }
    f.counters = EventCounters::of(db).text();
    f.software = SoftwareIdentification::current().text();
    f.seal = f.storedRecord ? QStringLiteral("无（未封存）") : QStringLiteral("未保存");
}

ReportFields MeasureReport::fieldsOf(const StoredMeasurement &s)
{
    ReportFields f;
    f.serialNumber = s.serialNumber;
    f.plate = s.plate;
    f.category = s.category;
    f.vin = s.vin;
    f.owner = s.owner;
    f.checkNo = s.checkNo;
    f.checkType = s.checkType;
    f.length = s.length;
    f.width = s.width;
    f.height = s.height;
    f.lengthM = s.lengthM;
    f.widthM = s.widthM;
    f.heightM = s.heightM;
    f.leftFender = s.leftFender;
    f.rightFender = s.rightFender;
    f.leftFenderM = s.leftFenderM;
    f.rightFenderM = s.rightFenderM;
    f.cargoLengthM = s.cargoLengthM;
    f.cargoWidthM = s.cargoWidthM;
    f.weight = s.weight;
    f.weightM = s.weightM;
    f.axisM = s.axisM;
    // storedRecord makes placeholders use the stored time and pictures, and lets addTrust look for
    // this record's seal.
    f.storedRecord = true;
    f.storedTime = s.timeText;
    f.storedImages = s.images;
    f.measureAxis = UserSettings::optionFlag("V1.0/CheckAxisDisatnce");
    f.measureFender = UserSettings::optionFlag("V1.0/MeasureFender");
    f.measureCargobox = UserSettings::optionFlag("V1.0/MeasureCargobox");
    // Filling the trust values here means buildReport looks them up again only if software is
    // still empty.
    addTrust(f, QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false));
    f.measureWeight = UserSettings::optionFlag("V1.0/MeasureWeight");
    return f;
}
