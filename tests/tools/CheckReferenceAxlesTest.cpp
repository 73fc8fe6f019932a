#include "support/TestPassages.h"

#include "foundation/AxleBlock.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

struct CheckRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QJsonObject json; // the last line
};

CheckRun runCheck(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(GANTRIX_BINARY_DIR "/tools/gantrix-cli"), args);
    CheckRun r;
    if (!p.waitForFinished(120000))
        return r;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    r.json = QJsonDocument::fromJson(r.out.trimmed().split('\n').last()).object();
    return r;
}

// The sensor's events of axles whose 'A' events came at these front
// distances: 'B' 300 mm and 'C' 150 mm before each.
std::vector<AxleEvent> axleEventsAt(const std::vector<int> &positions)
{
    std::vector<AxleEvent> e;
    for (int p : positions) {
        e.push_back({ p + 300, 'B' });
        e.push_back({ p + 150, 'C' });
        e.push_back({ p, 'A' });
    }
    return e;
}

// Axle distances of a vehicle without a category: successive 'A' distances apart.
std::vector<double> axleGaps(const std::vector<int> &positions)
{
    std::vector<double> g;
    for (size_t i = 0; i + 1 < positions.size(); ++i)
        g.push_back(positions[i] - positions[i + 1]);
    return g;
}

} // namespace

// check-reference with certified axle distances on recorded passages: the
// distances of each counted pass are those of the axle block the station
// wrote into its front record; a record without one is "not in record", an
// axle distance a pass did not give is missing, and either fails the check.
TEST(GantrixCliCheckReference, AxleDistancesFromTheRecords)
{
    QTemporaryDir work;
    QStringList records;
    QList<QByteArray> fronts; // each record's front record as written
    for (unsigned seed = 1; seed <= 3; ++seed) {
        PassageSynthesizer::Options options;
        options.noise.sigma = 8.0;
        options.noise.seed = seed;
        options.recordTime = QDateTime(QDate(2026, 12, 14), QTime(11, 0, int(seed)));
        const QString record = TestPassages::write(
            TestPassages::box(4500, 1800, 1500), 0, work.filePath("passes"), options);
        ASSERT_FALSE(record.isEmpty());
        records << record;
        QFile front(record.chopped(5) + "F.rec");
        ASSERT_TRUE(front.open(QIODevice::ReadOnly)) << front.fileName().toStdString();
        fronts << front.readAll();
    }

    // Where each pass's axles reached the sensor; an empty list: no axle block.
    using Positions = std::vector<std::vector<int>>;
    const std::vector<int> first { 20000, 16010, 14700 }; // 3990, 1310
    const std::vector<int> second { 20000, 15995, 14690 }; // 4005, 1305
    const std::vector<int> third { 20000, 16000, 14700 }; // 4000, 1300
    const QStringList judgeAxles { "--axle-percent", "0.1", "--axle-allowance", "20" };
    struct Case {
        const char *what;
        Positions positions;
        QString axles;
        QStringList limits;
        int exitCode;
        std::vector<const char *> verdicts; // of axle1, axle2, ... in the text table
    } cases[] = {
        { "every record carries its axle block", { first, second, third }, "4000,1300", judgeAxles,
            0, { "pass", "pass" } },
        { "an axle limit tighter than the errors", { first, second, third }, "4000,1300",
            { "--axle-percent", "0.01", "--axle-allowance", "5" }, 3, { "FAIL", "FAIL" } },
        { "the sensor saw one axle fewer in the second pass", { first, { 20000, 15995 }, third },
            "4000,1300", judgeAxles, 3, { "pass", "FAIL (1 missing)" } },
        { "the second record has no axle block", { first, {}, third }, "4000,1300", judgeAxles, 3,
            { "FAIL (1 missing)", "FAIL (1 missing)" } },
        { "no record has an axle block", { {}, {}, {} }, "4000,1300", judgeAxles, 3,
            { "not in record", "not in record" } },
        { "more certified distances than the vehicle has", { first, second, third },
            "4000,1300,1300", judgeAxles, 3, { "pass", "pass", "FAIL (3 missing)" } },
    };
    for (const Case &c : cases) {
        for (int i = 0; i < records.size(); ++i) {
            QFile front(records[i].chopped(5) + "F.rec");
            ASSERT_TRUE(front.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QByteArray text = fronts[i];
            if (!c.positions[size_t(i)].empty())
                text += AxleBlock::text(axleEventsAt(c.positions[size_t(i)]));
            ASSERT_EQ(front.write(text), text.size());
        }
        // Length, width and height within a wide limit: the verdict is the axles'.
        QStringList args { "check-reference", "--length", "4500", "--width", "1800", "--height",
            "1500", "--allowance", "300", "--axles", c.axles };
        args << c.limits << "--workdir" << work.path() << records;
        const CheckRun run = runCheck(args);
        ASSERT_FALSE(run.json.isEmpty()) << c.what << "\n" << run.out.data() << run.err.data();
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.out.data();
        EXPECT_EQ(run.json["result"].toString(), c.exitCode == 0 ? "pass" : "fail") << c.what;
        EXPECT_EQ(run.json["passes"].toInt(), 3) << c.what;

        std::vector<double> certified;
        for (const QString &a : c.axles.split(','))
            certified.push_back(a.toDouble());
        const QJsonArray dims = run.json["dimensions"].toArray();
        ASSERT_EQ(size_t(dims.size()), 3 + certified.size()) << c.what;
        const QJsonArray runs = run.json["runs"].toArray();
        ASSERT_EQ(runs.size(), 3) << c.what;
        const QList<QByteArray> lines = run.out.split('\n');
        for (size_t a = 0; a < certified.size(); ++a) {
            const QJsonObject dim = dims[int(3 + a)].toObject();
            EXPECT_EQ(dim["name"].toString(), QStringLiteral("axle%1").arg(a + 1)) << c.what;
            // Each pass's value and error against the distances of its block.
            double sum = 0;
            int present = 0, missing = 0;
            for (int i = 0; i < 3; ++i) {
                const std::vector<double> g = axleGaps(c.positions[size_t(i)]);
                const QJsonValue value = dim["values"].toArray()[i];
                const QJsonValue error = dim["errors"].toArray()[i];
                if (a >= g.size()) {
                    EXPECT_TRUE(value.isNull() && error.isNull()) << c.what << " pass " << i;
                    ++missing;
                    continue;
                }
                EXPECT_EQ(value.toDouble(), g[a]) << c.what << " pass " << i;
                EXPECT_EQ(error.toDouble(), g[a] - certified[a]) << c.what << " pass " << i;
                sum += g[a] - certified[a];
                ++present;
            }
            EXPECT_EQ(dim["missing"].toInt(), missing) << c.what;
            if (present > 0) {
                EXPECT_NEAR(dim["meanerror"].toDouble(), sum / present, 1e-3) << c.what;
            }
            // The text table's row of this axle distance ends in its verdict.
            const QByteArray name = "axle" + QByteArray::number(qulonglong(a + 1)) + " ";
            const auto row = std::find_if(lines.begin(), lines.end(),
                [&](const QByteArray &l) { return l.startsWith(name); });
            ASSERT_NE(row, lines.end()) << c.what << "\n" << run.out.data();
            EXPECT_TRUE(row->endsWith(c.verdicts[a])) << c.what << ": " << row->data();
        }
        // Every run says whether its record had axle distances, and which.
        for (int i = 0; i < 3; ++i) {
            const QJsonObject r = runs[i].toObject();
            const std::vector<double> g = axleGaps(c.positions[size_t(i)]);
            EXPECT_EQ(r["axlesrecorded"].toBool(), !c.positions[size_t(i)].empty()) << c.what;
            const QJsonArray axles = r["axles"].toArray();
            ASSERT_EQ(size_t(axles.size()), g.size()) << c.what << " pass " << i;
            for (size_t a = 0; a < g.size(); ++a)
                EXPECT_EQ(axles[int(a)].toDouble(), g[a]) << c.what << " pass " << i;
            const QByteArray passLine = lines.value(i);
            EXPECT_EQ(passLine.contains("axles not in record"), c.positions[size_t(i)].empty())
                << c.what << ": " << passLine.data();
        }
    }

    // Axle distances and their limits that are no such thing.
    const struct {
        const char *what;
        QStringList args;
    } usage[] = {
        { "five axle distances", { "--axles", "4000,1300,1300,1300,1300" } },
        { "not a number", { "--axles", "4000,x" } },
        { "nothing", { "--axles", "" } },
        { "an axle limit without axle distances", { "--axle-percent", "0.5" } },
        { "an axle allowance of nothing", { "--axles", "4000", "--axle-allowance", "0" } },
    };
    for (const auto &u : usage) {
        QStringList args { "check-reference", "--length", "4500", "--width", "1800", "--height",
            "1500" };
        args << u.args << "--workdir" << work.path() << records[0];
        const CheckRun run = runCheck(args);
        EXPECT_EQ(run.exitCode, 1) << u.what << "\n" << run.out.data();
        EXPECT_TRUE(run.err.contains("usage:")) << u.what << ": " << run.err.data();
    }
}
