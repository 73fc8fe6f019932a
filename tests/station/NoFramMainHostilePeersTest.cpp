#include "StationWindowFixture.h"

#include "../platform/DrippingPeer.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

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

// A line database whose error text is markup: shown as plain text, cut short.
TEST_F(HostilePeersTest, AHostileDatabaseErrorTextIsShownAsPlainText)
{
    if (!QSqlDatabase::isDriverAvailable("QODBC"))
        GTEST_SKIP() << "the toolkit's ODBC driver is not installed";
    const QString path = root.filePath("line.db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "line");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("create table CarOutside (jclsh varchar(30) primary key, CPHM text,"
                           " Length text, Width text, Height text, LengthBFB text,"
                           " WidthBFB text, HeightBFB text, LengthPD text, WidthPD text,"
                           " HeightPD text, ONETWOR text, TWOTHREER text, TJREEFOURR text,"
                           " FOURFIVER text, Weight text, Readflag int, WriteTime text)"));
        ASSERT_TRUE(q.exec(QStringLiteral("create trigger refuse before update on CarOutside "
                                          "begin select raise(abort, '<img src=\"/dev/zero\">%1');"
                                          " end")
                               .arg(QString(3000, u'x'))))
            << q.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase("line");
    ASSERT_TRUE(writeBytes("VUD4odorOreruv.ini",
        QStringLiteral("[ResultDB]\nIP=127.0.0.1\nDBName=%1\nDriver=SQLite3\n")
            .arg(path)
            .toLocal8Bit()));
    PlainTextWatcher boxes;
    open();
    startAndLearnBackground();
    click("tb_next");
    child<QComboBox>("cb_VehicleType")->setCurrentIndex(1);
    const QString prefix = QStringLiteral("Datas/0/R20260512_094000$");
    ASSERT_TRUE(writeBytes(prefix + "F.rec", "front\n"));
    window->engine().SetRecordPrefix(prefix);
    window->ScanComplete(9100, 2500, 3340, 0, 0, 0, 0, "R20260512_094000");
    const std::pair<const char *, const char *> job[]
        = { { "le_length", "8995" }, { "le_width", "2490" }, { "le_height", "3350" },
              { "le_plateNo", "AB123" }, { "le_VehicleOwner", "owner" }, { "le_VIN", "LFW123" } };
    for (const auto &[field, value] : job)
        child<QLineEdit>(field)->setText(QString::fromLatin1(value));
    click("tb_save");
    ASSERT_TRUE(waitFor([&] { return !boxes.boxes().isEmpty(); }, 10000));
    bool saw = false;
    for (const PlainTextWatcher::Box &b : boxes.boxes()) {
        if (b.title != QStringLiteral("保存数据"))
            continue;
        saw = true;
        EXPECT_TRUE(b.text.contains(QStringLiteral("<img src=\"/dev/zero\">")));
        EXPECT_LE(b.text.size(), 201);
    }
    EXPECT_TRUE(saw);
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
