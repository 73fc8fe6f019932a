/*
 * Runs the gantrix-cli executable as a child process and checks its JSON output, exit codes and
 * written files against stored expectations or against figures computed here. runCli starts one
 * process, waits up to two minutes and parses standard output as one JSON object, and expectFields
 * compares a stored expected object with it field by field. Sample passages come from the
 * repository fixtures, while synthetic ones are written by TestPassages into a temporary folder.
 * Most runs get a fresh QTemporaryDir as --workdir, so station files and pictures do not carry
 * over between runs. The checked exit codes are 0 for success, 1 for bad usage, 2 for unreadable
 * records and 3 for a refused or failed result.
 */
#include "support/TestData.h"
#include "support/TestPassages.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Holds the outcome of one run. exitCode stays -1 and the other fields stay empty when the process
// did not finish in time.
struct CliRun {
    int exitCode = -1;
    QJsonObject json;
    QByteArray out;
    QByteArray err;
};

// All of stdout is parsed as a single JSON document, so a command that prints several lines leaves
// json empty; callers then split out the last line themselves, as the check-reference test does.
CliRun runCli(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(GANTRIX_BINARY_DIR "/tools/gantrix-cli"), args);
    CliRun r;
    // A timeout returns before any stream is read, so -1 marks a hung or slow run rather than any
    // exit code the tool uses.
    if (!p.waitForFinished(120000))
        return r;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    r.json = QJsonDocument::fromJson(r.out).object();
    return r;
}

// Gives an empty object when the file cannot be opened or does not hold a JSON object, and callers
// catch that with isEmpty or missing fields.
QJsonObject readJson(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Every field of `expected` must be in `actual`: speeds to 0.01 mm/s, the rest exactly.
void expectFields(const QJsonObject &expected, const QJsonObject &actual, const QString &what)
{
    EXPECT_FALSE(actual.isEmpty()) << what.toStdString();
    // Only the keys of expected are checked, so extra fields the tool adds to its output never
    // fail the comparison.
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QString key = it.key();
        // Inside this void helper, ASSERT only returns from the helper, so the later keys of the
        // same object go unchecked while the test itself goes on.
        ASSERT_TRUE(actual.contains(key)) << what.toStdString() << " " << key.toStdString();
        // Keys ending in speed are computed values and are compared to within 0.01, so 1388.996
        // against a stored 1389.00 passes. Every other field must match exactly through QVariant
        // comparison.
        if (key.endsWith("speed"))
            EXPECT_NEAR(actual[key].toDouble(), it.value().toDouble(), 0.01)
                << what.toStdString() << " " << key.toStdString();
        else
            EXPECT_EQ(actual[key].toVariant(), it.value().toVariant())
                << what.toStdString() << " " << key.toStdString();
    }
}

class SamplePassages : public ::testing::TestWithParam<const char *>
{
};

// Each fixture folder's expected.json names the record and holds the records and measure fields.
// --light-curtain is added only for samples whose expected file sets light_curtain.
TEST_P(SamplePassages, MeasureAndRecordsAgreeWithTheIndependentResults)
{
    const QString dir = TestData::path(QString("passages/") + GetParam());
    ASSERT_TRUE(QFileInfo::exists(dir + "/expected.json")) << qPrintable(dir);
    const QJsonObject expected = readJson(dir + "/expected.json");
    const QString record = dir + "/" + expected["record"].toString();
    QTemporaryDir work;

    const CliRun records = runCli({ "records", record, "--workdir", work.path() });
    EXPECT_EQ(records.exitCode, 0) << records.err.constData();
    expectFields(expected["records"].toObject(), records.json, "records");

    QStringList args = { "measure", record, "--no-wait", "--workdir", work.path() };
    if (expected["light_curtain"].toBool())
        args << "--light-curtain";
    const CliRun measure = runCli(args);
    EXPECT_EQ(measure.exitCode, 0) << measure.err.constData();
    expectFields(expected["measure"].toObject(), measure.json, "measure");
    // The two profile pictures land in the station's picture folder.
    const QString image = measure.json["imagename"].toString();
    // The picture name is checked by its length of 38 only, not by its content. The _1 and _2
    // suffixes name the two profile pictures.
    EXPECT_EQ(image.size(), 38);
    EXPECT_TRUE(QFile::exists(work.filePath("GxTemp/" + image + "_1.jpg")));
    EXPECT_TRUE(QFile::exists(work.filePath("GxTemp/" + image + "_2.jpg")));
}

INSTANTIATE_TEST_SUITE_P(Shared, SamplePassages,
    ::testing::Values("car_sedan", "bus_coach", "heavy_truck_open_box", "tractor_box_semitrailer",
        "tractor_flatbed_semitrailer"));

// The program's identification: its version and the SHA-256 of the program
// file, printed by --version and carried by every measured result line.
TEST(GantrixCli, VersionAndResultLinesCarryTheSoftwareIdentification)
{
    // The line must read Gantrix, then a three-part version, then sha256: with 64 lowercase hex
    // digits, and those digits must equal a fresh hash of the binary on disk.
    const CliRun version = runCli({ "--version" });
    EXPECT_EQ(version.exitCode, 0);
    const QString line = QString::fromUtf8(version.out).trimmed();
    const QRegularExpression form("^Gantrix \\d+\\.\\d+\\.\\d+ sha256:[0-9a-f]{64}$");
    EXPECT_TRUE(form.match(line).hasMatch()) << line.toStdString();
    QFile program(QStringLiteral(GANTRIX_BINARY_DIR "/tools/gantrix-cli"));
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the opened file to its end. A read failure returns false and stops the test.
    ASSERT_TRUE(hash.addData(&program));
    EXPECT_TRUE(line.endsWith(QString::fromLatin1(hash.result().toHex())));

    const QString dir = TestData::path("passages/car_sedan");
    const QString record = dir + "/" + readJson(dir + "/expected.json")["record"].toString();
    QTemporaryDir work;
    const CliRun measure = runCli({ "measure", record, "--no-wait", "--workdir", work.path() });
    // The software field of a measured result must equal the --version line character for
    // character.
    EXPECT_EQ(measure.json["software"].toString(), line);
}

TEST(GantrixCli, BadUsageExitsOneWithAOneLineMessage)
{
    // Each case is malformed in a different way: no command, an unknown command, a missing record,
    // a missing or non-numeric body type, a body type together with a category, an option that
    // records does not take, and two records. None of the named files exist, yet the expected exit
    // code is 1, not 2.
    const QStringList cases[] = {
        {},
        { "frobnicate" },
        { "records" },
        { "measure", "a$0.rec", "--body-type" },
        { "measure", "a$0.rec", "--body-type", "x" },
        { "measure", "a$0.rec", "--body-type", "3", "--category", "B15" },
        { "records", "a$0.rec", "--light-curtain" },
        { "measure", "a$0.rec", "b$0.rec" },
    };
    for (const QStringList &args : cases) {
        const CliRun r = runCli(args);
        EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
        // Bad usage leaves stdout empty and writes exactly one newline-terminated line to stderr.
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
    }
}

TEST(GantrixCli, MissingRecordsReportFileReadFailed)
{
    QTemporaryDir work;
    // Without a workdir, a missing right record still gives exit 2 and a JSON line whose result is
    // file_read_failed.
    const CliRun records = runCli({ "records", work.filePath("none$0.rec") });
    EXPECT_EQ(records.exitCode, 2);
    EXPECT_EQ(records.json["result"].toString(), "file_read_failed");

    // The right record exists, the left does not.
    const QString record = TestPassages::write("sedan", work.path());
    ASSERT_FALSE(record.isEmpty());
    // The record ends in $0.rec. Dropping its last five characters, 0.rec, and appending 1.rec
    // names the left record of the same passage.
    QFile::remove(record.left(record.size() - 5) + "1.rec");
    const CliRun measure = runCli({ "measure", record, "--no-wait" });
    EXPECT_EQ(measure.exitCode, 2);
    EXPECT_EQ(measure.json["result"].toString(), "file_read_failed");
    // Even a failed read prints a result line, with length 0.
    EXPECT_EQ(measure.json["length"].toInt(), 0);
}

TEST(GantrixCli, OverSpeedIsRefusedWithExitThree)
{
    QTemporaryDir work;
    PassageSynthesizer::Options options;
    options.motion.speed = 2000.0; // above the 1389 mm/s default limit
    const QString record = TestPassages::write("sedan", work.path(), options);
    ASSERT_FALSE(record.isEmpty());
    const CliRun r = runCli({ "measure", record, "--no-wait", "--workdir", work.path() });
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.json["result"].toString(), "over_speed");
    // A refused passage reports zero width but still carries its measured left speed above the
    // limit.
    EXPECT_EQ(r.json["width"].toInt(), 0);
    EXPECT_GT(r.json["leftspeed"].toDouble(), 1389.0);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8("车辆超过限定速度")));

    // A station file with a higher limit lets the same passage through.
    QFile ini(work.filePath("VUD4odorOreruv.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // This station file in the workdir raises LimitVelocity to 2500 mm/s, above the 2000 mm/s the
    // passage was written with.
    ini.write("[LED]\nLimitVelocity=2500\n");
    ini.close();
    EXPECT_EQ(runCli({ "measure", record, "--no-wait", "--workdir", work.path() }).exitCode, 0);
}

TEST(GantrixCli, BodyTypeFromTheFolderTheOptionOrTheCategory)
{
    QTemporaryDir work;
    const QString record = TestPassages::write("open-box-truck", work.path());
    // The open-box-truck preset writes into Datas/0, so the folder alone gives body type 0 in the
    // first run.
    ASSERT_TRUE(record.contains("/Datas/0/"));
    // Body type 0 measures the cargo box; a bus (category K11 -> 6) does not.
    const CliRun asFolder = runCli({ "measure", record, "--no-wait", "--workdir", work.path() });
    const CliRun asBus
        = runCli({ "measure", record, "--no-wait", "--category", "K11", "--workdir", work.path() });
    const CliRun asTractor
        = runCli({ "measure", record, "--no-wait", "--body-type", "7", "--workdir", work.path() });
    EXPECT_GT(asFolder.json["cargoboxwidth"].toInt(), 0);
    EXPECT_EQ(asBus.json["cargoboxwidth"].toInt(), 0);
    EXPECT_EQ(asTractor.json["cargoboxwidth"].toInt(), 0);
    // The category changes the cargo-box figures but not the overall length, which must equal the
    // folder run's length.
    EXPECT_EQ(asBus.json["length"].toInt(), asFolder.json["length"].toInt());
    EXPECT_TRUE(QString::fromUtf8(asFolder.err).contains(QString::fromUtf8("分析挡板数据")));
}

} // namespace

// Three recorded passes of a box vehicle of known size: the check's figures
// are those an independent computation gives from `measure`'s own results.
TEST(GantrixCliCheckReference, JudgesRecordedPassesOfAKnownVehicle)
{
    QTemporaryDir work;
    QStringList records;
    // Three seeds give three noise draws at sigma 8 of the same 4500 x 1800 x 1500 box, with
    // record times one second apart.
    for (unsigned seed = 1; seed <= 3; ++seed) {
        PassageSynthesizer::Options options;
        options.noise.sigma = 8.0;
        options.noise.seed = seed;
        options.recordTime = QDateTime(QDate(2026, 12, 14), QTime(9, 0, int(seed)));
        const QString record = TestPassages::write(
            TestPassages::box(4500, 1800, 1500), 0, work.filePath("passes"), options);
        ASSERT_FALSE(record.isEmpty());
        records << record;
    }
    // The reference figures come from measure's own results on the same records, so the check's
    // arithmetic is compared with the tool's own measurements.
    std::vector<double> lengths, widths, heights;
    for (const QString &record : records) {
        const CliRun m = runCli({ "measure", record, "--no-wait", "--workdir", work.path() });
        ASSERT_EQ(m.exitCode, 0) << m.err.data();
        lengths.push_back(m.json["length"].toDouble());
        widths.push_back(m.json["width"].toDouble());
        heights.push_back(m.json["height"].toDouble());
    }

    const CliRun check
        = runCli({ "check-reference", "--length", "4500", "--width", "1800", "--height", "1500",
            "--name", "box", "--passes-dir", work.filePath("passes"), "--workdir", work.path() });
    const QList<QByteArray> lines = check.out.trimmed().split('\n');
    // Only the last output line is JSON. The earlier lines form the text report, which must
    // contain verdict:.
    const QJsonObject o = QJsonDocument::fromJson(lines.last()).object();
    ASSERT_FALSE(o.isEmpty()) << check.out.data() << check.err.data();
    EXPECT_EQ(o["passes"].toInt(), 3);
    const double certified[] = { 4500, 1800, 1500 };
    const std::vector<double> *measured[] = { &lengths, &widths, &heights };
    bool allWithin = true;
    for (int d = 0; d < 3; ++d) {
        const QJsonObject dim = o["dimensions"].toArray()[d].toObject();
        const std::vector<double> &values = *measured[d];
        // largest keeps its sign and is replaced only by a strictly larger magnitude, so errors of
        // -12, 12 and 5 leave -12.
        double sum = 0, largest = 0;
        for (size_t i = 0; i < values.size(); ++i) {
            const double e = values[i] - certified[d];
            EXPECT_DOUBLE_EQ(dim["errors"].toArray()[int(i)].toDouble(), e);
            sum += e;
            if (std::fabs(e) > std::fabs(largest))
                largest = e;
        }
        EXPECT_NEAR(dim["meanerror"].toDouble(), sum / 3, 1e-3);
        EXPECT_DOUBLE_EQ(dim["largesterror"].toDouble(), largest);
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        EXPECT_DOUBLE_EQ(dim["range"].toDouble(), *high - *low);
        // A pass needs every dimension's largest error and range within 50 mm. For example,
        // lengths of 4530 and 4475 have errors of 30 and -25 but a range of 55, which fails.
        allWithin = allWithin && std::fabs(largest) <= 50 && *high - *low <= 50;
    }
    EXPECT_EQ(o["result"].toString(), allWithin ? "pass" : "fail");
    // The exit code follows the verdict: 0 for pass, 3 for fail.
    EXPECT_EQ(check.exitCode, allWithin ? 0 : 3);
    EXPECT_TRUE(check.out.contains("verdict:")) << check.out.data();

    // Limits tighter than the spread fail the check.
    const CliRun tight = runCli({ "check-reference", "--length", "4400", "--width", "1800",
        "--height", "1500", "--allowance", "1", "--percent", "0.01", records[0], records[1],
        "--workdir", work.path() });
    // A certified length of 4400 against a 4500 box, with a 1 mm allowance and 0.01 percent,
    // cannot be met, so two records already give exit 3.
    EXPECT_EQ(tight.exitCode, 3) << tight.out.data();
    // A run with only a length and one record, with no width, height or workdir, is refused with
    // exit 1.
    EXPECT_EQ(runCli({ "check-reference", "--length", "4500", records[0] }).exitCode, 1);
}
