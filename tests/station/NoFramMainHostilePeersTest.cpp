#include "StationWindowFixture.h"

#include "../platform/DrippingPeer.h"

#include <QElapsedTimer>

#include <sys/stat.h>

using namespace stationtest;

namespace {

// Answers every message box with its first button and remembers whether it
// showed its text as plain text.
class PlainTextWatcher
{
public:
    struct Box {
        QString title;
        QString text;
        bool plainText = false;
    };

    PlainTextWatcher()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] { answerOpenBox(); });
        timer.start();
    }
    const QList<Box> &boxes() const { return seen; }

private:
    void answerOpenBox()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box || !box->isVisible() || box->property("answered").toBool())
                continue;
            box->setProperty("answered", true);
            seen.append({ box->windowTitle(), box->text(), box->textFormat() == Qt::PlainText });
            box->buttons().value(0)->click();
        }
    }

    QTimer timer;
    QList<Box> seen;
};

// The window against peers that misbehave on purpose: a platform that drips
// its answer, a line database with a hostile error text, a FIFO in the
// command folder.
class HostilePeersTest : public StationWindowTest
{
protected:
    void SetUp() override
    {
        StationWindowTest::SetUp();
        commandFolder = root.filePath("cmd");
        ASSERT_TRUE(QDir().mkpath(commandFolder));
        ASSERT_TRUE(QDir().mkpath("GxTemp"));
        ASSERT_TRUE(QDir().mkpath("Datas/0"));
        UserSettings::setValue("V1.0/CommandNetFilePath", commandFolder);
    }

    static bool writeBytes(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }

    static void expectAllPlain(const PlainTextWatcher &boxes)
    {
        for (const PlainTextWatcher::Box &b : boxes.boxes())
            EXPECT_TRUE(b.plainText) << b.title.toStdString();
    }

    QString commandFolder;
};

} // namespace

// The query runs off the window's thread: the window keeps working, says what
// it waits for, and gives up at the configured limit.
TEST_F(HostilePeersTest, ADrippingPlatformDoesNotFreezeTheWindow)
{
    DrippingPeer platform(DrippingPeer::Mode::Drip);
    UserSettings::setValue("V1.0/ConnectNetmode", "1");
    UserSettings::setValue("V1.0/Endpoint", platform.endpoint());
    UserSettings::setValue("V1.0/PlatformTimeout", "1");
    PlainTextWatcher boxes;
    open();
    child<QLineEdit>("le_Serialnumber")->setText("20260512001");
    QLabel *label = child<QLabel>("lb_InfoLabel");
    label->setText(QStringLiteral("before"));

    QStringList seen;
    int ticks = 0;
    QTimer sampler;
    sampler.setInterval(20);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        ++ticks;
        seen << label->text();
    });
    sampler.start();
    QElapsedTimer clock;
    clock.start();
    click("tb_QueryVehicleInfo");
    const qint64 took = clock.elapsed();

    EXPECT_GE(took, 900);
    EXPECT_LT(took, 4000);
    EXPECT_GE(ticks, 10) << "the window's timers stood still during the call";
    EXPECT_TRUE(seen.contains(QStringLiteral("正在查询平台…")));
    EXPECT_EQ(label->text(), QStringLiteral("before"));
    EXPECT_EQ(platform.connections(), 1);
    ASSERT_FALSE(boxes.boxes().isEmpty());
    expectAllPlain(boxes);
}

// A FIFO under the command file's name: no command, nothing waits on it.
TEST_F(HostilePeersTest, AFifoInTheCommandFolderFreezesNothing)
{
    UserSettings::setValue("V1.0/CommandNetmode", "1");
    UserSettings::setValue("V1.0/AutoCheck", "1");
    ASSERT_EQ(::mkfifo(QFile::encodeName(commandFolder + "/TestCmd.flag").constData(), 0600), 0);
    PlainTextWatcher boxes;
    NoFramMain &w = open();
    QElapsedTimer clock;
    clock.start();
    w.AutoCheckTimer();
    EXPECT_FALSE(w.QueryVehicleInfo());
    EXPECT_LT(clock.elapsed(), 3000);
    expectAllPlain(boxes);
}
