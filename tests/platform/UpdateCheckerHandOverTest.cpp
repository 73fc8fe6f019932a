/*
 * Checks how UpdateChecker hands a newer release over to the updater program once the operator has
 * agreed. Each test prepares an Installation, points the checker at a port that a FakeUpdater
 * serves or that is left closed, and then runs checkForUpdate. The call returns before the message
 * is delivered, so the tests poll with waitFor for what the listener received and for the marker a
 * started updater leaves. A failed hand-over must return false, so the program starts normally,
 * and must never send anything or start a second updater.
 */
#include "UpdateCheckerFixture.h"

#include <QDirIterator>
#include <QTimer>

using namespace platformtest;

namespace {

class UpdateCheckerHandOverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureApplication();
        // The two stamps are a year apart; handOver expects the question to be asked exactly once,
        // which needs these stamps to make the updater's release the newer one.
        installation.writeStamps("201401011200", "201501011200");
        // Without the updater program in place there is nothing to start, and the "updater program
        // missing" case shows that no connection is attempted at all.
        installation.installUpdaterProgram();
    }

    // Runs the check with the operator answering OK.
    bool handOver(int connectTimeoutMs = 20000, int messageDelayMs = 500)
    {
        int asked = 0;
        UpdateChecker checker([&asked] {
            ++asked;
            return true;
        });
        checker.setConnectTimeout(connectTimeoutMs);
        checker.setMessageDelay(messageDelayMs);
        // checkForUpdate is synchronous: the check must be finished when it returns, and its
        // result must equal the pending flag it leaves.
        const bool pending = checker.checkForUpdate();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(pending, checker.isHandOverPending());
        EXPECT_FALSE(checker.isCheckRunning());
        return pending;
    }

    // Files a shell would have created from the updater folder's name.
    QStringList shellTraces() const
    {
        QStringList found;
        QDirIterator it(
            installation.path(""), { "pwned*" }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }

    Installation installation;
};

} // namespace

TEST_F(UpdateCheckerHandOverTest, RunningUpdaterIsSignalledAndNotStartedAgain)
{
    installation.startRunningUpdater();
    FakeUpdater updater;
    installation.usePort(updater.port());

    EXPECT_TRUE(handOver());
    // 11 is the length of "ReadyUpdate", so the wait ends once the whole message can be compared.
    EXPECT_TRUE(waitFor([&] { return updater.received.size() >= 11; }));
    EXPECT_EQ(updater.received, QByteArray("ReadyUpdate"));
    EXPECT_EQ(updater.connections, 1);
    // Let a wrongly started copy show itself.
    waitFor([&] { return QFile::exists(installation.startedMarker()); }, 1000);
    EXPECT_FALSE(QFile::exists(installation.startedMarker()));
}

TEST_F(UpdateCheckerHandOverTest, UpdaterNotRunningIsStartedInItsFolderWithoutAShell)
{
    FakeUpdater updater;
    installation.usePort(updater.port());

    EXPECT_TRUE(handOver());
    EXPECT_TRUE(waitFor([&] { return updater.received.size() >= 11; }));
    EXPECT_EQ(updater.received, QByteArray("ReadyUpdate"));

    // The marker counts as complete only when both of its lines have been written, two newlines in
    // all; reading it earlier could see only half of it.
    ASSERT_TRUE(waitFor([&] {
        QFile marker(installation.startedMarker());
        return marker.open(QIODevice::ReadOnly) && marker.readAll().count('\n') == 2;
    }));
    QFile marker(installation.startedMarker());
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLocal8Bit(marker.readAll()).split('\n');
    // The first line must be the updater folder and the second must read "0".
    EXPECT_EQ(lines.value(0), installation.updaterFolder());
    EXPECT_EQ(lines.value(1), "0");
    EXPECT_EQ(shellTraces(), QStringList());
}

// Each case gets its own Installation, so a running updater or a marker left by one case cannot
// leak into the next.
TEST_F(UpdateCheckerHandOverTest, FailedHandOverLetsTheProgramStart)
{
    struct Case {
        const char *name;
        bool updaterRunning;
        bool programInstalled;
        // No listener at all, or one that closes every connection at once.
        bool listening;
        FakeUpdater::Mode mode;
        bool startsUpdater;
    };
    const Case cases[] = {
        { "running updater does not listen", true, true, false, FakeUpdater::Mode::Listen, false },
        { "running updater closes at once", true, true, true, FakeUpdater::Mode::CloseAtOnce,
            false },
        { "started updater does not listen", false, true, false, FakeUpdater::Mode::Listen, true },
        { "started updater closes at once", false, true, true, FakeUpdater::Mode::CloseAtOnce,
            true },
        { "updater program missing", false, false, true, FakeUpdater::Mode::Listen, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Installation each;
        each.writeStamps("201401011200", "201501011200");
        if (c.programInstalled)
            each.installUpdaterProgram();
        if (c.updaterRunning)
            each.startRunningUpdater();
        FakeUpdater updater(c.mode);
        // Without listening, the port is one that nothing serves, so every connect attempt fails
        // until the 1500 ms timeout below.
        each.usePort(c.listening ? updater.port() : closedPort());

        int asked = 0;
        UpdateChecker checker([&asked] {
            ++asked;
            return true;
        });
        checker.setConnectTimeout(1500);
        // Long enough to see an at once closed connection go before writing.
        checker.setMessageDelay(2000);
        // Every failure, whether refused, closed or without a program, must end with nothing
        // pending, so the caller goes on with a normal start.
        EXPECT_FALSE(checker.checkForUpdate());
        EXPECT_FALSE(checker.isHandOverPending());
        EXPECT_FALSE(checker.isCheckRunning());
        EXPECT_EQ(asked, 1);

        // The updater is started only when it was not already running and its program exists;
        // these are the cases with startsUpdater set.
        if (c.startsUpdater) {
            EXPECT_TRUE(waitFor([&] { return QFile::exists(each.startedMarker()); }));
        } else {
            EXPECT_FALSE(QFile::exists(each.startedMarker()));
        }
        // With the program missing, the checker must give up before it opens any connection.
        if (!c.programInstalled) {
            EXPECT_EQ(updater.connections, 0);
        }
        // Even when a connection was accepted, as in the CloseAtOnce cases, not a byte may arrive.
        EXPECT_TRUE(updater.received.isEmpty());
    }
}

TEST_F(UpdateCheckerHandOverTest, UpdaterThatStartsListeningLateIsStillReached)
{
    installation.startRunningUpdater();
    // The updater's port is known, but it opens only after the first attempts.
    const quint16 port = closedPort();
    installation.usePort(port);
    QTcpServer late;
    QByteArray received;
    QTcpSocket *peer = nullptr;
    QObject::connect(&late, &QTcpServer::newConnection, [&] {
        peer = late.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, [&] { received += peer->readAll(); });
    });
    // The listener opens after 700 ms on the port the checker was told to use. handOver's 20 s
    // connect timeout must cover the failed attempts before that, so the checker has to keep
    // retrying rather than give up on the first refusal.
    QTimer::singleShot(700, [&] { EXPECT_TRUE(late.listen(QHostAddress::LocalHost, port)); });

    EXPECT_TRUE(handOver());
    EXPECT_TRUE(waitFor([&] { return received.size() >= 11; }));
    EXPECT_EQ(received, QByteArray("ReadyUpdate"));
}
