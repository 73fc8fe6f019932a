#include "UpdateCheckerFixture.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

using namespace platformtest;

namespace {

class UpdateCheckerTest : public ::testing::Test
{
protected:
    void SetUp() override { ensureApplication(); }

    // Runs a check whose question answers Cancel; true when it was asked.
    bool questionAsked()
    {
        int asked = 0;
        UpdateChecker checker([&asked] {
            ++asked;
            return false;
        });
        EXPECT_FALSE(checker.checkForUpdate());
        EXPECT_FALSE(checker.isHandOverPending());
        EXPECT_FALSE(checker.isCheckRunning());
        return asked > 0;
    }
};

} // namespace

TEST_F(UpdateCheckerTest, PathsAndDefaultsComeFromBothSettingsStores)
{
    Installation installation;
    {
        UpdateChecker checker({});
        EXPECT_EQ(checker.localDescription(), installation.localDescription());
        EXPECT_EQ(checker.updaterDescription(), installation.updaterDescription());
        EXPECT_EQ(checker.updaterProgram(),
            installation.updaterFolder() + "/" + installation.programName);
    }
    installation.setStationValue("V1.0/UpdaterProgram", QVariant());
    {
        UpdateChecker checker({});
        EXPECT_EQ(checker.updaterProgramName(), "autoUpdate.exe");
        EXPECT_EQ(checker.updaterPort(), 6665);
    }
    // A port that is no port falls back to the default.
    for (const QVariant &port : { QVariant("abc"), QVariant(0), QVariant(70000) }) {
        installation.setStationValue("V1.0/UpdaterPort", port);
        EXPECT_EQ(UpdateChecker({}).updaterPort(), 6665) << port.toString().toStdString();
    }
    installation.setStationValue("V1.0/UpdaterPort", 40123);
    EXPECT_EQ(UpdateChecker({}).updaterPort(), 40123);

    // Without a configured updater folder nothing is looked for anywhere.
    installation.setUpdaterValue("V1.0/UpdaterExePath", QVariant());
    UpdateChecker checker({});
    EXPECT_TRUE(checker.updaterDescription().isEmpty());
    EXPECT_TRUE(checker.updaterProgram().isEmpty());
}

TEST_F(UpdateCheckerTest, ReleaseStampIsTheFirstVersionElementOfAWellFormedDocument)
{
    struct Case {
        const char *name;
        QByteArray xml;
        QString stamp;
    };
    const Case cases[] = {
        { "plain", description("201507011230"), "201507011230" },
        { "nested, first one wins",
            "<u><a><b><version>201401010000</version></b></a><version>201501010000</version></u>",
            "201401010000" },
        { "default namespace",
            "<u xmlns=\"http://example.org/u\"><version>201401010000</version></u>",
            "201401010000" },
        { "text of child elements", "<u><version>2014<b>0101</b>0000</version></u>",
            "201401010000" },
        { "no version element", "<u><name>x</name></u>", "" },
        { "empty version", "<u><version/></u>", "" },
        { "empty file", "", "" },
        { "not XML", QByteArray("\x00\xff\xfe garbage <<", 14), "" },
        { "truncated", description("201507011230").left(60), "" },
        { "broken after the version", "<u><version>201401010000</version><x></u>", "" },
        { "undeclared prefix", "<u><p:version>201401010000</p:version></u>", "" },
        { "two roots", "<u><version>201401010000</version></u><u/>", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UpdateChecker::releaseStampOf(c.xml), c.stamp);
    }

    QTemporaryDir folder;
    EXPECT_TRUE(UpdateChecker::releaseStamp(folder.filePath("missing.xml")).isEmpty());
    // A folder where the file should be cannot be read as one.
    EXPECT_TRUE(UpdateChecker::releaseStamp(folder.path()).isEmpty());
    EXPECT_TRUE(UpdateChecker::releaseStamp(QString()).isEmpty());
}

// The description is read at every start: whatever lies under its name, the
// start goes on. A FIFO with no writer is not waited on, an endless device
// does not fill the memory, an oversized file is refused; a link to a
// regular file is read.
TEST_F(UpdateCheckerTest, OnlyARegularDescriptionOfBoundedSizeIsRead)
{
    QTemporaryDir folder;
    const QString fifo = folder.filePath("fifo.xml");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_TRUE(UpdateChecker::releaseStamp(fifo).isEmpty());

    const QString endless = folder.filePath("zero.xml");
    ASSERT_TRUE(QFile::link("/dev/zero", endless));
    EXPECT_TRUE(UpdateChecker::releaseStamp(endless).isEmpty());

    const QString large = folder.filePath("large.xml");
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray padding(UpdateChecker::MaxDescriptionSize, ' ');
        f.write(description("201507011230") + padding);
    }
    EXPECT_TRUE(UpdateChecker::releaseStamp(large).isEmpty());

    const QString real = folder.filePath("real.xml");
    const QString linked = folder.filePath("linked.xml");
    {
        QFile f(real);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(description("201507011230"));
    }
    ASSERT_TRUE(QFile::link(real, linked));
    EXPECT_EQ(UpdateChecker::releaseStamp(linked), "201507011230");
}

TEST_F(UpdateCheckerTest, StampsAreTwelveDigitsOfAValidTime)
{
    EXPECT_EQ(UpdateChecker::stampTime("201502281359"),
        QDateTime(QDate(2015, 2, 28), QTime(13, 59), Qt::UTC));
    EXPECT_LT(UpdateChecker::stampTime("201412312359"), UpdateChecker::stampTime("201501010000"));
    for (const char *bad : { "", "20150228135", "2015022813590", "201502301359", "201502282400",
             "201513011200", " 201502281359", "2015-0228135", "２０１５０２２８１３５９" }) {
        EXPECT_FALSE(UpdateChecker::stampTime(QString::fromUtf8(bad)).isValid()) << bad;
    }
}

TEST_F(UpdateCheckerTest, AsksOnlyWhenTheUpdaterHoldsANewerRelease)
{
    const QByteArray valid = description("201501011200");
    struct Case {
        const char *name;
        // Null: the file is missing; "<dir>": a folder stands in its place.
        QByteArray local;
        QByteArray updater;
        bool asked;
    };
    const Case cases[] = {
        { "equal stamps", valid, valid, false },
        { "updater newer by a minute", description("201501011159"), valid, true },
        { "updater older", description("201601011200"), valid, false },
        { "local missing", QByteArray(), valid, true },
        { "local empty", "", valid, true },
        { "local malformed", "<update><version>201601011200</update>", valid, true },
        { "local unreadable", "<dir>", valid, true },
        { "local without version", "<update/>", valid, true },
        { "local stamp no time", description("2016-01-01"), valid, true },
        { "updater missing", description("201401011200"), QByteArray(), false },
        { "updater empty", description("201401011200"), "", false },
        { "updater malformed", description("201401011200"), "<update><version>2016", false },
        { "updater unreadable", description("201401011200"), "<dir>", false },
        { "updater stamp no time", description("201401011200"), description("latest"), false },
        { "both unreadable", "<dir>", "<dir>", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Installation installation;
        installation.installUpdaterProgram();
        FakeUpdater updater;
        installation.usePort(updater.port());
        const auto place = [](const QString &path, const QByteArray &content) {
            if (content == "<dir>") {
                ASSERT_TRUE(QDir().mkpath(path));
            } else if (!content.isNull()) {
                ASSERT_TRUE(writeFile(path, content));
            }
        };
        place(installation.localDescription(), c.local);
        place(installation.updaterDescription(), c.updater);

        EXPECT_EQ(questionAsked(), c.asked);
        // Cancel or no question: nothing is started and the updater hears nothing.
        EXPECT_FALSE(QFile::exists(installation.startedMarker()));
        EXPECT_EQ(updater.connections, 0);
    }
}

TEST_F(UpdateCheckerTest, NoUpdaterFolderMeansNoUpdate)
{
    Installation installation;
    installation.writeStamps("201401011200", "201501011200");
    // A description where an empty folder setting would lead is not taken.
    installation.setUpdaterValue("V1.0/UpdaterExePath", QString());
    EXPECT_FALSE(questionAsked());
}

TEST_F(UpdateCheckerTest, ProcessListFindsProgramsByName)
{
    Installation installation;
    bool listed = false;
    EXPECT_FALSE(UpdateChecker::isProgramRunning(installation.programName, &listed));
    EXPECT_TRUE(listed);

    installation.startRunningUpdater();
    // By the full name (longer than the kernel's short name) and by a short
    // one; never by a part of the name.
    EXPECT_TRUE(UpdateChecker::isProgramRunning(installation.programName, &listed));
    EXPECT_TRUE(listed);
    EXPECT_FALSE(UpdateChecker::isProgramRunning(installation.programName.chopped(4)));
    EXPECT_FALSE(UpdateChecker::isProgramRunning(installation.programName + ".old"));

    QProcess shortName;
    const QString shortProgram
        = installation.path("running/upd") + QString::number(QCoreApplication::applicationPid());
    ASSERT_TRUE(QFile::link("/bin/sleep", shortProgram));
    shortName.start(shortProgram, { "600" });
    ASSERT_TRUE(shortName.waitForStarted());
    EXPECT_TRUE(UpdateChecker::isProgramRunning(QFileInfo(shortProgram).fileName()));
    shortName.kill();
    shortName.waitForFinished();

    installation.running->kill();
    installation.running->waitForFinished();
    EXPECT_FALSE(UpdateChecker::isProgramRunning(installation.programName));
}

// Only a process of the station's own user counts as the updater: the short
// name, first argument or executable decide which program runs, the "Uid:"
// line of its status (real and effective id) whose it is.
TEST_F(UpdateCheckerTest, ProcessListTakesOnlyTheStationsOwnUsersProcesses)
{
    QTemporaryDir proc;
    ASSERT_TRUE(proc.isValid());
    const uint me = uint(::geteuid());
    const uint other = me + 1000;
    const QString name = QStringLiteral("autoUpdate.exe");
    auto ids = [](uint real, uint effective) {
        return QStringLiteral("Name:\tautoUpdate.exe\nUmask:\t0022\nUid:\t%1\t%2\t%2\t%2\n"
                              "Gid:\t0\t0\t0\t0\n")
            .arg(real)
            .arg(effective)
            .toLatin1();
    };
    struct Case {
        const char *what;
        QByteArray status; // empty: no status file
        bool taken;
    };
    const Case cases[] = {
        { "own user", ids(me, me), true },
        { "another user", ids(other, other), false },
        { "another user, effective id the station's", ids(other, me), false },
        { "the station's real id, another effective one", ids(me, other), false },
        { "status unreadable", QByteArray(), false },
        { "no Uid line", QByteArray("Name:\tautoUpdate.exe\n"), false },
        { "garbled Uid line", QByteArray("Uid:\tx\ty\n"), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir(proc.path()).removeRecursively());
        const QString process = proc.filePath("4242");
        ASSERT_TRUE(QDir().mkpath(process));
        ASSERT_TRUE(writeFile(process + "/comm", "autoUpdate.exe\n"));
        if (!c.status.isEmpty()) {
            ASSERT_TRUE(writeFile(process + "/status", c.status));
        }
        bool listed = false;
        EXPECT_EQ(UpdateChecker::isProgramRunning(name, proc.path(), me, &listed), c.taken);
        EXPECT_TRUE(listed);
    }

    // Another user's copy does not hide the station's own one further on.
    ASSERT_TRUE(QDir(proc.path()).removeRecursively());
    for (const auto &[pid, uid] : { std::pair { "100", other }, std::pair { "200", me } }) {
        ASSERT_TRUE(QDir().mkpath(proc.filePath(pid)));
        ASSERT_TRUE(writeFile(proc.filePath(pid) + "/comm", "autoUpdate.exe\n"));
        ASSERT_TRUE(writeFile(proc.filePath(pid) + "/status", ids(uid, uid)));
    }
    EXPECT_TRUE(UpdateChecker::isProgramRunning(name, proc.path(), me));
    EXPECT_FALSE(UpdateChecker::isProgramRunning(name, proc.path(), other + 1));
}

// A real process of that name started by another user is not the updater.
// Starting one as another user needs the superuser.
TEST_F(UpdateCheckerTest, AnotherUsersProcessOfTheUpdatersNameIsNotTheUpdater)
{
    if (::geteuid() != 0 || !QFile::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "starting a process as another user needs root and setpriv";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QFile::setPermissions(folder.path(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadOther | QFileDevice::ExeOther));
    const QString programName
        = QStringLiteral("otherUpdater-%1.exe").arg(QCoreApplication::applicationPid());
    const QString program = folder.filePath(programName);
    ASSERT_TRUE(QFile::link("/bin/sleep", program));

    QProcess foreign;
    foreign.start(
        "/usr/bin/setpriv", { "--reuid=65534", "--regid=65534", "--clear-groups", program, "600" });
    ASSERT_TRUE(foreign.waitForStarted());
    // setpriv replaces itself with the program; wait until it has.
    const QString processFolder = QStringLiteral("/proc/%1").arg(foreign.processId());
    ASSERT_TRUE(waitFor(
        [&] { return QFileInfo(processFolder + "/exe").symLinkTarget().endsWith("/sleep"); }));

    bool listed = false;
    EXPECT_FALSE(UpdateChecker::isProgramRunning(programName, &listed));
    EXPECT_TRUE(listed);
    // The same process seen as if the station ran as that user.
    EXPECT_TRUE(UpdateChecker::isProgramRunning(programName, "/proc", 65534));
    foreign.kill();
    foreign.waitForFinished();
}
