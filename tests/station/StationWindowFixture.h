#pragma once

// Shared set-up of the station window tests: one widget application, private
// user settings, a working folder with a station file and a local database,
// fake drivers, and a watcher that answers the window's message boxes.

#include "FakeDrivers.h"

#include "acquisition/serial/StationClock.h"
#include "foundation/UserSettings.h"
#include "records/DailySerialCounter.h"
#include "records/LocalDatabase.h"
#include "records/LoginSession.h"
#include "station/NoFramMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace stationtest {

inline void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "station_tests";
    static char *argv[] = { name, nullptr };
    new QApplication(argc, argv);
}

// Chooses `path` in an open file chooser and accepts it, as a user who types
// the path into its name field. selectFile() alone leaves that field as it is
// while the field has the focus, and the chooser would then accept nothing and
// stay open.
inline void chooseInFileDialog(QFileDialog *dialog, const QString &path)
{
    dialog->selectFile(path);
    if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        name->setText(path);
    QMetaObject::invokeMethod(dialog, "accept");
}

// Spins the event loop until done() holds or the generous limit passes.
inline bool waitFor(const std::function<bool()> &done, int limitMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Runs f on another thread, the way the acquisition threads emit their signals.
inline void fromAcquisitionThread(const std::function<void()> &f)
{
    std::unique_ptr<QThread> thread(QThread::create(f));
    thread->start();
    thread->wait();
}

// Answers every message box that opens while it lives with the given button
// and remembers title and text.
class BoxWatcher
{
public:
    struct Box {
        QString title;
        QString text;
        Qt::TextFormat format = Qt::AutoText;
    };

    explicit BoxWatcher(QMessageBox::StandardButton answer = QMessageBox::Yes)
        : answer(answer)
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] { answerOpenBox(); });
        timer.start();
    }

    void setAnswer(QMessageBox::StandardButton button) { answer = button; }
    const QList<Box> &boxes() const { return seen; }
    void clear() { seen.clear(); }

private:
    void answerOpenBox()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box || !box->isVisible() || box->property("answered").toBool())
                continue;
            box->setProperty("answered", true);
            seen.append({ box->windowTitle(), box->text(), box->textFormat() });
            QAbstractButton *button = box->button(answer);
            if (!button)
                button = box->buttons().value(0);
            button->click();
        }
    }

    QMessageBox::StandardButton answer;
    QTimer timer;
    QList<Box> seen;
};

class StationWindowTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ensureApplication();
        ASSERT_TRUE(root.isValid());
        static QTemporaryDir settingsFolder;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Corvanta", "Gantrix").clear();
        // Jobs are typed in by the operator: neither platform nor command file.
        UserSettings::setValue("V1.0/ConnectNetmode", "0");
        UserSettings::setValue("V1.0/CommandNetmode", "0");
        // Remote commands on any free port of the loopback.
        UserSettings::setValue("V1.0/LocalPort", "0");
        ASSERT_TRUE(QDir(root.path()).mkpath("database"));
        ASSERT_TRUE(QDir(root.path()).mkpath("station"));
        previousFolder = QDir::currentPath();
        QDir::setCurrent(root.filePath("station"));
        ASSERT_TRUE(LocalDatabase::open(root.filePath("database/database.db"),
            [](const QString &title, const QString &) { ADD_FAILURE() << title.toStdString(); }));
        DailySerialCounter::restore(QDate::currentDate());
        LoginSession::reset();
        LoginSession::signIn(1001, "admin", LoginSession::administratorRole());
    }

    void TearDown() override
    {
        window.reset();
        LoginSession::reset();
        LocalDatabase::close();
        QDir::setCurrent(previousFolder);
    }

    // The window with fake drivers, shown, fixed pauses off. A test may hand
    // in a front scanner of its own.
    NoFramMain &open(bool remote = false, std::unique_ptr<FakeFrontScanner> front = nullptr)
    {
        LoginSession::setRemoteControl(remote);
        Gantrix::Devices devices;
        auto left = std::make_unique<FakeSideScanner>(true);
        auto right = std::make_unique<FakeSideScanner>(false);
        if (!front)
            front = std::make_unique<FakeFrontScanner>();
        this->left = left.get();
        this->right = right.get();
        this->front = front.get();
        devices.left = std::move(left);
        devices.right = std::move(right);
        devices.front = std::move(front);
        window = std::make_unique<NoFramMain>(LoginSession::userName(), std::move(devices));
        window->setFixedPausesEnabled(false);
        window->show();
        return *window;
    }

    template <typename T = QWidget> T *child(const char *name) const
    {
        T *widget = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    QString info() const { return child<QLabel>("lb_InfoLabel")->text(); }
    int lamp(const char *name) const
    {
        return child<QWidget>(name)->property("lampColour").toInt();
    }
    void click(const char *name) { child<QAbstractButton>(name)->click(); }

    // Frames of both side scanners voting on the vehicle's presence, as their
    // threads do: on another thread, under the station lock, each stamped with
    // the station-clock time it is voted at. The engine's signals reach the
    // window when it next handles its events.
    void voteFrames(int count, bool present)
    {
        fromAcquisitionThread([&] {
            QMutexLocker lock(&window->engine().StationLock());
            for (int i = 0; i < count; ++i) {
                for (FakeSideScanner *side : { left, right }) {
                    side->setFrameTime(StationClock::now());
                    side->setPresence(present);
                    window->engine().UpdatePresence(side);
                }
            }
        });
    }

    // Start, learn the background on both sides; the window is then ready.
    void startAndLearnBackground()
    {
        click("tb_SystemInit");
        ASSERT_TRUE(window->isSystemStarted());
        click("tb_BuildBackground");
        fromAcquisitionThread([this] {
            left->finishLearning();
            right->finishLearning();
        });
        ASSERT_TRUE(waitFor([this] { return window->isBackgroundReady(); }));
    }

    QTemporaryDir root;
    QString previousFolder;
    std::unique_ptr<NoFramMain> window;
    FakeSideScanner *left = nullptr;
    FakeSideScanner *right = nullptr;
    FakeFrontScanner *front = nullptr;
};

} // namespace stationtest
