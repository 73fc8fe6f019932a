/*
 * Exercises VehicleInfoQuery, which chooses where a vehicle's job comes from and reads it,
 * together with the PlatformModes settings and the CommandFilePoller. Most tests work in a
 * WorkingFolder whose TestCmd.flag is the command file. dropCommandFile writes a valid one encoded
 * with IniDocument::encodeLocal, and Messages records the title and text of each notice the object
 * under test emits. A query leaves the command file in place; only checkMeasurementStart and
 * CommandFile::consume remove it.
 */
#include "PlatformTestSupport.h"

#include "foundation/IniDocument.h"
#include "foundation/UserSettings.h"
#include "platform/CommandFile.h"
#include "platform/CommandFilePoller.h"
#include "platform/PlatformModes.h"
#include "platform/VehicleInfoQuery.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <sys/stat.h>

namespace {

using platformtest::Messages;
using platformtest::PlatformTest;
using platformtest::WorkingFolder;

class VehicleInfoQueryTest : public PlatformTest
{
protected:
    // The typed serial number does not win over the file: a query that reads a command file
    // reports the file's serial number, as CommandFileQuery checks.
    VehicleInfoQuery::Request commandFileRequest() const
    {
        VehicleInfoQuery::Request r;
        r.serialNumber = "typed";
        r.commandFolder = folder.path();
        return r;
    }
    void dropCommandFile() const
    {
        // Holds the serial number, plate and category but no length, which is why the parsed job's
        // length falls back to "0".
        folder.writeFile("TestCmd.flag",
            IniDocument::encodeLocal(
                QStringLiteral("[检测信息]\r\n检验流水号=20260512009\r\n车牌号码="
                               "京A12345\r\n车辆类型=小型轿车\r\n")));
    }

    WorkingFolder folder;
};

// A configured result database takes priority over both check boxes. Without one, the command file
// is used if its box is checked, otherwise the web service; remote control with no database and no
// command file leaves no source.
TEST_F(VehicleInfoQueryTest, SourceChoice)
{
    ResultDatabase::Settings none;
    ResultDatabase::Settings configured;
    configured.ip = "10.1.2.3";
    configured.databaseName = "line";
    ResultDatabase::Settings shortHost = configured;
    // With only three dotted parts this host is not taken as a database address, so the choice
    // falls through to the command file just as with no settings.
    shortHost.ip = "1.2.34";
    PlatformModes both; // the defaults: both boxes checked
    PlatformModes platformOnly;
    platformOnly.commandFile = false;
    // Starts from platformOnly, so the command file stays off and only remote control is added.
    PlatformModes remote = platformOnly;
    remote.remoteControl = true;
    using S = VehicleInfoQuery::Source;
    EXPECT_EQ(VehicleInfoQuery::chooseSource(configured, both), S::ResultDatabase);
    EXPECT_EQ(VehicleInfoQuery::chooseSource(configured, remote), S::ResultDatabase);
    EXPECT_EQ(VehicleInfoQuery::chooseSource(shortHost, both), S::CommandFile);
    EXPECT_EQ(VehicleInfoQuery::chooseSource(none, both), S::CommandFile);
    EXPECT_EQ(VehicleInfoQuery::chooseSource(none, platformOnly), S::WebService);
    EXPECT_EQ(VehicleInfoQuery::chooseSource(none, remote), S::None);
}

TEST_F(VehicleInfoQueryTest, CommandFileQuery)
{
    VehicleInfoQuery query(nullptr);
    Messages messages(&query);

    // Missing: false, with the notice unless the folder is polled.
    auto result = query.QueryVehicleInfo(commandFileRequest());
    EXPECT_FALSE(result.accepted);
    EXPECT_EQ(result.source, VehicleInfoQuery::Source::CommandFile);
    ASSERT_EQ(messages.received.size(), 1);
    EXPECT_EQ(messages.received[0].title, "提示");
    EXPECT_EQ(messages.received[0].text, "无法正常获取检查指令，请确定检查指令已发出！");
    auto polled = commandFileRequest();
    polled.modes.autoCheck = true;
    EXPECT_FALSE(query.QueryVehicleInfo(polled).accepted);
    EXPECT_EQ(messages.received.size(), 1);

    // Present: the job of the file, which stays in place.
    dropCommandFile();
    result = query.QueryVehicleInfo(commandFileRequest());
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(result.outcome, VehicleInfoQuery::Outcome::Ok);
    EXPECT_EQ(result.job.serialNumber.value_or(""), "20260512009");
    EXPECT_EQ(result.job.plate.value_or(""), "京A12345");
    EXPECT_EQ(result.job.category.value_or(""), "小型轿车");
    // The file has no length entry; the job reports "0" rather than leaving it empty.
    EXPECT_EQ(result.job.length.value_or(""), "0");
    // Reading a command file does not set vehicleInfoRetrieved, so measuring in platform network
    // mode still needs its own retrieval.
    EXPECT_FALSE(result.vehicleInfoRetrieved.has_value());
    EXPECT_TRUE(QFile::exists(folder.filePath("TestCmd.flag")));
}

// A FIFO put under the command file's name is no command: nothing waits on it.
TEST_F(VehicleInfoQueryTest, AFifoNamedLikeTheCommandFileFreezesNothing)
{
    const QByteArray fifo = QFile::encodeName(folder.filePath("TestCmd.flag"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    VehicleInfoQuery query(nullptr);
    Messages messages(&query);
    QElapsedTimer clock;
    // The 2000 ms bound shows that neither the existence check, the query nor the reader opened
    // the FIFO and waited for a writer.
    clock.start();
    EXPECT_FALSE(CommandFile::exists(folder.path()));
    const auto result = query.QueryVehicleInfo(commandFileRequest());
    EXPECT_FALSE(result.accepted);
    EXPECT_NE(result.outcome, VehicleInfoQuery::Outcome::Ok);
    EXPECT_FALSE(CommandFileReader::read(QString::fromLocal8Bit(fifo)).has_value());
    EXPECT_LT(clock.elapsed(), 2000);
    // Taking the command removes the name without opening it.
    EXPECT_TRUE(CommandFile::consume(folder.path()));
    EXPECT_FALSE(QFile::exists(QString::fromLocal8Bit(fifo)));
}

// Control characters in a job's fields would reach file names, records and
// datagrams: the job is refused, with a message naming the field.
TEST_F(VehicleInfoQueryTest, JobsWithControlCharactersAreRefused)
{
    struct Case {
        const char *name;
        QString line;
        QString field;
    };
    // The escaped cases hold a backslash and a letter in the file. Their refusal shows the value
    // is checked after escapes have been turned into control characters, while the raw tab is
    // refused as it stands.
    const Case cases[] = {
        { "escaped line break", QStringLiteral("车牌号码=京A\\n12345"),
            QStringLiteral("车牌号码") },
        { "escaped tab", QStringLiteral("检验流水号=2026\\t0512"), QStringLiteral("检验流水号") },
        { "raw tab", QStringLiteral("车主单位=北京\t运输"), QStringLiteral("车主单位") },
        { "escape character", QStringLiteral("出厂长=89\\x1bZ"), QStringLiteral("出厂长") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        folder.writeFile("TestCmd.flag",
            IniDocument::encodeLocal(QStringLiteral("[检测信息]\r\n车辆类型=小型轿车\r\n") + c.line
                + QStringLiteral("\r\n")));
        VehicleInfoQuery query(nullptr);
        Messages messages(&query);
        const auto result = query.QueryVehicleInfo(commandFileRequest());
        EXPECT_FALSE(result.accepted);
        EXPECT_EQ(result.outcome, VehicleInfoQuery::Outcome::Failed);
        EXPECT_FALSE(result.job.plate.has_value());
        ASSERT_EQ(messages.received.size(), 1);
        // The message must name the offending key, so the operator can tell which entry of the
        // command file to correct.
        EXPECT_TRUE(messages.received[0].text.contains(c.field))
            << messages.received[0].text.toStdString();
    }
    // Ordinary text with blanks is a job.
    dropCommandFile();
    VehicleInfoQuery query(nullptr);
    EXPECT_EQ(query.QueryVehicleInfo(commandFileRequest()).outcome, VehicleInfoQuery::Outcome::Ok);
}

TEST_F(VehicleInfoQueryTest, MeasurementStartChecks)
{
    VehicleInfoQuery query(nullptr);
    Messages messages(&query);
    PlatformModes modes;
    modes.platformNetwork = false;

    // The command is taken when measuring starts.
    dropCommandFile();
    // Starting a measurement consumes the command; the file must be gone, so the same job is not
    // taken twice.
    EXPECT_TRUE(query.checkMeasurementStart(modes, false, folder.path()));
    EXPECT_FALSE(QFile::exists(folder.filePath("TestCmd.flag")));
    EXPECT_TRUE(messages.received.isEmpty());

    // No command: a warning, and the measurement still starts.
    EXPECT_TRUE(query.checkMeasurementStart(modes, false, folder.path()));
    ASSERT_EQ(messages.received.size(), 1);
    EXPECT_EQ(messages.received[0].title, "警告");
    EXPECT_EQ(messages.received[0].text, "开始测量前，无法找的到指令信息！");

    // Platform network mode needs the retrieved job.
    modes.commandFile = false;
    modes.platformNetwork = true;
    // The second argument tells whether the vehicle was retrieved; with platform network mode on,
    // false blocks the start with a notice and true passes without one.
    EXPECT_FALSE(query.checkMeasurementStart(modes, false, folder.path()));
    ASSERT_EQ(messages.received.size(), 2);
    EXPECT_EQ(messages.received[1].text,
        "联网测量前必须联网检索到本车辆信息，且确保有外廓尺寸检测项目！");
    EXPECT_TRUE(query.checkMeasurementStart(modes, true, folder.path()));
    EXPECT_EQ(messages.received.size(), 2);
}

TEST_F(VehicleInfoQueryTest, ModeSettings)
{
    const PlatformModes defaults = PlatformModes::load();
    EXPECT_FALSE(defaults.remoteControl);
    EXPECT_TRUE(defaults.platformNetwork);
    EXPECT_TRUE(defaults.commandFile);
    EXPECT_FALSE(defaults.autoCheck);

    // Each setter returns the value it was given and stores it as "1" or "0".
    EXPECT_TRUE(PlatformModes::ConnectNetChecked(true));
    EXPECT_FALSE(PlatformModes::CommandNetChecked(false));
    EXPECT_EQ(UserSettings::value("V1.0/ConnectNetmode").toString(), "1");
    EXPECT_EQ(UserSettings::value("V1.0/CommandNetmode").toString(), "0");
    UserSettings::setValue("V1.0/Netmode", "0");
    UserSettings::setValue("V1.0/AutoCheck", "1");
    const PlatformModes stored = PlatformModes::load();
    // A stored Netmode of "0" reads as remote control on, and CommandNetmode "0" reads as the
    // command file off.
    EXPECT_TRUE(stored.remoteControl);
    EXPECT_TRUE(stored.platformNetwork);
    EXPECT_FALSE(stored.commandFile);
    EXPECT_TRUE(stored.autoCheck);
}

TEST_F(VehicleInfoQueryTest, PollerAnnouncesCommandFilesWhileIdle)
{
    CommandFilePoller poller;
    poller.setCommandFolder(folder.path());
    Messages messages(&poller);
    QSignalSpy arrived(&poller, &CommandFilePoller::commandFileArrived);

    // A tick announces only when a command file is present, the poller is not busy and the command
    // file mode is on; each of the three ticks here lacks one of these.
    poller.AutoCheckTimer();
    EXPECT_EQ(arrived.count(), 0);
    dropCommandFile();
    poller.setBusy(true);
    poller.AutoCheckTimer();
    EXPECT_EQ(arrived.count(), 0);
    poller.setBusy(false);
    poller.setCommandFileMode(false);
    poller.AutoCheckTimer();
    EXPECT_EQ(arrived.count(), 0);
    poller.setCommandFileMode(true);

    // Started, it clears the busy mark and polls on its own.
    poller.setBusy(true);
    poller.start();
    EXPECT_FALSE(poller.isBusy());
    ASSERT_EQ(messages.received.size(), 1);
    EXPECT_EQ(messages.received[0].text, "系统开始侦听控制指令");
    // Up to 10 s for the poller's own timer to find the command file dropped above.
    EXPECT_TRUE(arrived.wait(10000));
    // The window takes the job and marks the poller busy: no more announcements.
    poller.setBusy(true);
    const int seen = arrived.count();
    // The spy is only a timed pause of three polling intervals while events run; its result is not
    // checked.
    QSignalSpy idle(&poller, &QObject::objectNameChanged);
    idle.wait(3 * CommandFilePoller::IntervalMs);
    EXPECT_EQ(arrived.count(), seen);
    poller.stop();
    EXPECT_FALSE(poller.isActive());
}

} // namespace
