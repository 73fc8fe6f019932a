#pragma once

#include <QDate>
#include <QStringList>

#include <functional>

class QWidget;

// The start-up sequence of the program, from the opened database to the event
// loop. The steps that need the outside world are replaceable so the sequence
// can run without windows or an updater.
class StartUp
{
public:
    struct Steps {
        // Opens the local database; false ends the start with exit code 1.
        std::function<bool()> openDatabase;
        // Runs the update check; true when an update hand-over is in progress.
        std::function<bool()> updateHandOver;
        // Shows the login dialog modally; returns its result (1 accepted).
        std::function<int()> login;
        // Runs the event loop after a successful login.
        std::function<int()> eventLoop;
        // Pause before ending for an update hand-over.
        int handOverDelayMs = 1000;
        // Files holding secrets, made readable by their owner only first.
        QStringList secretFiles;
    };

    // The steps of the real program: the local database, the update checker,
    // the login dialog (whose acceptance opens createMainWindow()) and the
    // application's event loop, which ends when the main window is closed.
    static Steps defaultSteps();

    // The main window for the operator who just logged in: no parent, deleted
    // when closed.
    static QWidget *createMainWindow();

    // Code page, widget style, Qt's own Chinese texts (dialog buttons read
    // 确定/是/否) and the meta types used by queued signals. Needs the
    // application object.
    static void prepareApplication();

    // Installs Qt's Chinese translation (qtbase_zh_CN) from Qt's translations
    // folder; false when it is not installed there.
    static bool installQtTranslation();

    // Secret files, database, daily serial counter, program folder, update
    // check, login, event loop; returns the process exit code.
    static int run(const Steps &steps, const QDate &today);
};
