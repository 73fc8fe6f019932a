/*
 * Runs the built command-line tool's judge subcommand as a child process and checks what it
 * prints. The first test feeds four argument sets and expects exit status 0 with exactly one JSON
 * line of ten results. The second feeds broken argument lists and expects status 1, empty standard
 * output and a usage message on standard error. Both go through judge(), which blocks until the
 * child ends.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct JudgeRun {
    // Stays -1 when the child times out or does not exit normally, so a hang or crash fails tests
    // expecting 0 or 1.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

JudgeRun judge(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(GANTRIX_BINARY_DIR "/tools/gantrix-cli"),
        QStringList { QStringLiteral("judge") } + args);
    JudgeRun r;
    // On a timeout after 120 s the default run comes back, with empty out and err.
    if (!p.waitForFinished(120000))
        return r;
    // A crashed child reports -1 rather than whatever exitCode() returns for it.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace

TEST(GantrixCliJudge, PrintsTheTenResultsAsOneJsonLine)
{
    const struct {
        QStringList args;
        const char *json;
    } cases[] = {
        { { "--check-type", "1", "--category", "H31 轻型普通货车", "--reference", "12000,2500,4000",
              "--measured", "12110,2500,4000" },
            R"({"length":true,"width":true,"height":true,"overall":true,"weight":0,"fenders":0,)"
            R"("cargolength":0,"cargowidth":0,"cargoheight":0,"cargo":0})" },
        { { "--check-type", "1", "--category", "H31", "--reference", "12000,2500,4000",
              "--measured", "12150,2500,4000", "--weight", "4000,4200", "--fenders",
              "600,600,650,600", "--cargo", "6000,2400,600,7000,2400,600" },
            R"({"length":false,"width":true,"height":true,"overall":false,"weight":2,)"
            R"("fenders":1,"cargolength":2,"cargowidth":1,"cargoheight":1,"cargo":2})" },
        { { "--check-type", "0", "--category", "H11", "--reference", "12000,,4000", "--measured",
              "12150,2500,4000", "--weight", "10000,10450", "--cargo",
              "6000,2400,600,6100,2500,701" },
            R"({"length":true,"width":false,"height":true,"overall":false,"weight":1,)"
            R"("fenders":0,"cargolength":1,"cargowidth":1,"cargoheight":2,"cargo":2})" },
        { { "--category", "", "--check-type", "0", "--reference", ",,", "--measured", ",," },
            R"({"length":true,"width":true,"height":true,"overall":true,"weight":0,"fenders":0,)"
            R"("cargolength":0,"cargowidth":0,"cargoheight":0,"cargo":0})" },
    };
    for (const auto &c : cases) {
        const JudgeRun r = judge(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        // The comparison is byte-exact, so key order, spacing and the single trailing newline all
        // count.
        EXPECT_EQ(r.out, QByteArray(c.json) + '\n');
        // Also checks that the line parses as a non-empty JSON object, apart from the byte match.
        EXPECT_FALSE(QJsonDocument::fromJson(r.out).object().isEmpty());
    }
}

TEST(GantrixCliJudge, BadUsageIsRefusedWithExitStatusOne)
{
    // A complete valid argument set; the later cases append one bad option to it, so a refusal can
    // only come from that option.
    const QStringList base = { "--check-type", "0", "--category", "H11", "--reference",
        "12000,2500,4000", "--measured", "12000,2500,4000" };
    const QList<QStringList> cases = {
        {},
        { "--check-type", "2", "--category", "H11", "--reference", "1,1,1", "--measured", "1,1,1" },
        { "--check-type", "0", "--reference", "1,1,1", "--measured", "1,1,1" },
        { "--check-type", "0", "--category", "H11", "--measured", "1,1,1" },
        { "--check-type", "0", "--category", "H11", "--reference", "1,1", "--measured", "1,1,1" },
        base + QStringList { "--weight", "1" },
        base + QStringList { "--fenders", "1,2,3" },
        base + QStringList { "--cargo", "1,2,3,4,5,6,7" },
        base + QStringList { "--cargo" },
        base + QStringList { "--colour", "red" },
        base + QStringList { "stray" },
    };
    for (const QStringList &args : cases) {
        const JudgeRun r = judge(args);
        // The joined arguments name the case that failed.
        EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("usage")) << args.join(' ').toStdString();
    }
}
