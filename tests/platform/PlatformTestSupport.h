#pragma once

// Shared set-up of the platform-link tests: one core application (the SQL
// driver plugins need it), user settings in a private folder, a working
// folder for the station file, and a collector of the link's messages.

#include "foundation/IniDocument.h"
#include "platform/PlatformMessage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace platformtest {

// One application for the whole program, whichever test comes first: the
// update checker's tests show widgets, so it is a widget application.
inline void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "platform_tests";
    static char *argv[] = { name, nullptr };
    new QApplication(argc, argv);
}

inline void useFreshUserSettings()
{
    static QTemporaryDir folder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Corvanta", "Gantrix");
    settings.clear();
    settings.sync();
}

// Runs a test in a fresh working folder (where the station file is read).
class WorkingFolder
{
public:
    WorkingFolder()
        : m_previous(QDir::currentPath())
    {
        QDir::setCurrent(m_dir.path());
    }
    ~WorkingFolder() { QDir::setCurrent(m_previous); }
    WorkingFolder(const WorkingFolder &) = delete;
    WorkingFolder &operator=(const WorkingFolder &) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Writes the station file in the system code page.
    void writeStationFile(const QString &text) const
    {
        writeFile(QStringLiteral("VUD4odorOreruv.ini"), IniDocument::encodeLocal(text));
    }
    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile f(m_dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// Collects the messages a link object asks the window to show.
class Messages : public QObject
{
public:
    template <typename Sender> explicit Messages(Sender *sender)
    {
        QObject::connect(sender, &Sender::message, this,
            [this](const PlatformMessage &m) { received.append(m); });
    }
    QList<PlatformMessage> received;
};

// Waits, with the events flowing, until done says so; false when limitMs passed.
inline bool waitUntil(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

class PlatformTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureApplication();
        useFreshUserSettings();
    }
};

} // namespace platformtest
