/*
 * Runs the command-line tool's "job" command as a child process and checks its single line of JSON
 * output and its exit code. XDG_CONFIG_HOME points at a temporary folder, so user values written
 * with setUserValue() are the only settings the tool sees, and the tool runs with a second
 * temporary folder as its work folder. The three tests take a job from a command file, from a
 * result database, and from a SOAP peer standing in for the platform. Exit code 0 means a job was
 * found, 2 means no job was found, and 1 means the lookup failed.
 */
#include "PlatformTestSupport.h"
#include "SoapPeer.h"

#include "foundation/IniDocument.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

using platformtest::PlatformTest;
using platformtest::WorkingFolder;

// Runs "gantrix-cli job" as an integrator would, with its own user store.
class GantrixCliJobTest : public PlatformTest
{
protected:
    void setUserValue(const QString &key, const QString &value)
    {
        // This writes the settings file under the temporary configuration folder, the file the
        // child process reads through XDG_CONFIG_HOME.
        QSettings settings(config.filePath("Corvanta/Gantrix.conf"), QSettings::IniFormat);
        settings.setValue(key, value);
    }

    struct Run {
        // The exit code stays -1 when the tool does not finish within the 120-second wait.
        int exitCode = -1;
        QJsonObject json;
        QByteArray err;
    };

    Run job(const QString &serial)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", config.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(GANTRIX_BINARY_DIR "/tools/gantrix-cli"),
            { "job", serial, "--workdir", work.path() });
        Run r;
        if (!p.waitForFinished(120000))
            return r;
        r.exitCode = p.exitCode();
        const QByteArray out = p.readAllStandardOutput();
        r.json = QJsonDocument::fromJson(out).object();
        r.err = p.readAllStandardError();
        // The tool must print exactly one line, a single JSON object.
        EXPECT_EQ(out.count('\n'), 1) << out.constData();
        return r;
    }

    QTemporaryDir config;
    QTemporaryDir work;
};

TEST_F(GantrixCliJobTest, CommandFileJob)
{
    // The command folder is the work folder, which holds no command file yet, so the typed serial
    // is echoed back with exit code 2.
    setUserValue("V1.0/CommandNetFilePath", work.path());
    Run r = job("typed");
    EXPECT_EQ(r.exitCode, 2) << r.err.constData();
    EXPECT_EQ(r.json["result"], "no_job");
    EXPECT_EQ(r.json["serial"], "typed");

    QFile f(work.filePath("TestCmd.flag"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(IniDocument::encodeLocal(QStringLiteral(
        "[检测信息]\r\n检验流水号=20260512001\r\n是否新车=否\r\n车牌号码=京A12345\r\n"
        "底盘号码=LFV123\r\n车辆类型=中型普通货车\r\n车主单位=\"北京, 运输\"\r\n出厂长=8995\r\n"
        "出厂重量=7800\r\n栏板高度=600\r\n")));
    f.close();
    r = job("typed");
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.json["result"], "ok");
    EXPECT_EQ(r.json["serial"], "20260512001");
    EXPECT_EQ(r.json["plate"], "京A12345");
    EXPECT_EQ(r.json["vin"], "LFV123");
    // The category name from the file comes back as the full list entry with its code.
    EXPECT_EQ(r.json["category"], "H21 中型普通货车");
    EXPECT_EQ(r.json["owner"], "北京, 运输");
    EXPECT_EQ(r.json["newvehicle"], false);
    EXPECT_EQ(r.json["length"], 8995);
    // A measure absent from a command file gives 0, while the database test below gives null for a
    // missing measure.
    EXPECT_EQ(r.json["width"], 0);
    EXPECT_EQ(r.json["weight"], 7800);
    EXPECT_EQ(r.json["sideboard"], 600);
    EXPECT_EQ(r.json["axle4"], 0);
    EXPECT_EQ(r.json["platetype"], "");
    // The integrator's test does not take the command.
    EXPECT_TRUE(f.exists());
}

TEST_F(GantrixCliJobTest, ResultDatabaseJob)
{
    // The test is skipped without the ODBC driver, even though its own database is SQLite.
    if (!QSqlDatabase::isDriverAvailable("QODBC"))
        GTEST_SKIP() << "the toolkit's ODBC driver is not installed";
    const QString path = work.filePath("line.db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "cli");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("create table CarOutside (jclsh text, CPHM text, CLLX text,"
                           " IsNewCar text, CCLength text, CCWidth text)"));
        // 'A''1' stores the serial A'1, so the lookup has to carry a quote in the serial. The
        // width 'x' is not a number and comes back as null.
        ASSERT_TRUE(q.exec("insert into CarOutside values ('A''1', '苏E1', 'H21 中型普通货车',"
                           " '是', '8995', 'x')"));
    }
    // The connection is removed only after its scope has closed the database.
    QSqlDatabase::removeDatabase("cli");
    QFile station(work.filePath("VUD4odorOreruv.ini"));
    ASSERT_TRUE(station.open(QIODevice::WriteOnly));
    station.write(
        QStringLiteral("[ResultDB]\nIP=127.0.0.1\nDBName=%1\nDriver=SQLite3\n").arg(path).toUtf8());
    station.close();

    Run r = job("A'1");
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.json["plate"], "苏E1");
    EXPECT_EQ(r.json["category"], "H21 中型普通货车");
    EXPECT_EQ(r.json["newvehicle"], true);
    EXPECT_EQ(r.json["length"], 8995);
    EXPECT_TRUE(r.json["width"].isNull());
    EXPECT_TRUE(r.json["sideboard"].isNull());

    // "A1" does not match the stored "A'1", so there is no job.
    r = job("A1");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.json["result"], "no_job");

    ASSERT_TRUE(station.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // With an unknown driver the lookup fails. The single error line must not show the password
    // from the station file.
    station.write(
        "[ResultDB]\nIP=127.0.0.1\nDBName=x\nDriver=NoSuchOdbcDriver\nPassword=pw0123456789\n");
    station.close();
    r = job("A'1");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.json["result"], "failed");
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
    EXPECT_FALSE(r.err.contains("pw0123456789"));
}

TEST_F(GantrixCliJobTest, PlatformJob)
{
    SoapPeer peer;
    ASSERT_TRUE(peer.isListening());
    peer.answerWith(QStringLiteral(
        "<root><head><code>1</code></head><body><vehicle><hphm>苏E12345</hphm>"
        "<cllx>H21 中型普通货车</cllx><cwkc>8995</cwkc><zj>4700</zj></vehicle></body></root>"));
    setUserValue("V1.0/CommandNetmode", "0");
    setUserValue("V1.0/Endpoint", peer.endpoint());
    Run r = job("20260512001");
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.json["plate"], "苏E12345");
    EXPECT_EQ(r.json["category"], "H21 中型普通货车");
    EXPECT_EQ(r.json["axle1"], 4700);
    ASSERT_EQ(peer.requests().size(), 1u);
    EXPECT_EQ(peer.requests()[0].field("zdbs"), "127.0.0.1");

    // A head code of -1 makes the job fail, and no plate is given.
    peer.answerWith(QStringLiteral("<root><head><code>-1</code></head></root>"));
    r = job("20260512001");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.json["result"], "failed");
    EXPECT_TRUE(r.json["plate"].toString().isEmpty());

    // Remote-control mode without another source asks nobody.
    setUserValue("V1.0/Netmode", "0");
    r = job("20260512001");
    EXPECT_EQ(r.exitCode, 1);
    // The request count is still 2, so the third run sent no request.
    EXPECT_EQ(peer.requests().size(), 2u);
}

} // namespace
