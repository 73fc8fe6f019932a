#include "station/StartUp.h"

#include "foundation/LegalParameters.h"
#include "foundation/LoggingCategories.h"
#include "foundation/StationSettings.h"
#include "foundation/UserSettings.h"
#include "platform/UpdateChecker.h"
#include "records/DailySerialCounter.h"
#include "records/EventLog.h"
#include "records/LocalDatabase.h"
#include "records/LoginSession.h"
#include "records/SecretFiles.h"
#include "records/SystemForLaser.h"
#include "records/UpdateQuestion.h"
#include "station/NoFramMain.h"
#include "station/ReportPages.h"

#include <QApplication>
#include <QDialog>
#include <QLibraryInfo>
#include <QMetaType>
#include <QSqlDatabase>
#include <QStyleFactory>
#include <QTextCodec>
#include <QThread>
#include <QTranslator>

#include <string>

StartUp::Steps StartUp::defaultSteps()
{
    Steps steps;
    steps.openDatabase = [] { return openLocalDatabase(); };
    steps.secretFiles = SecretFiles::paths();
    steps.updateHandOver = [] {
        UpdateChecker checker(&UpdateQuestion::ask);
        return checker.checkForUpdate();
    };
    steps.login = [] {
        SystemForLaser::setMainWindowFactory(&StartUp::createMainWindow);
        SystemForLaser dialog;
        return dialog.exec();
    };
    steps.eventLoop = [] {
        // Without a main window nothing would ever end the loop.
        if (!SystemForLaser::mainWindow()) {
            qCWarning(lcStation) << "no main window after the login, ending";
            return 0;
        }
        return QApplication::exec();
    };
    return steps;
}

QWidget *StartUp::createMainWindow()
{
    auto *window = new NoFramMain(LoginSession::userName());
    ReportPages::attach(window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}

void StartUp::prepareApplication()
{
    // Texts of the user interface and the local files are in the system code
    // page; make it the locale codec where the platform has one.
    if (QTextCodec *system = QTextCodec::codecForName("System"))
        QTextCodec::setCodecForLocale(system);

    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        if (QStyle *style = QStyleFactory::create(QStringLiteral("Fusion")))
            app->setStyle(style);
    }

    installQtTranslation();
    qRegisterMetaType<std::string>("std::string");
}

bool StartUp::installQtTranslation()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *translator = new QTranslator(app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        qCWarning(lcStation) << "Qt's Chinese translation qtbase_zh_CN is not in" << folder
                             << "- dialog buttons stay in English";
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

int StartUp::run(const Steps &steps, const QDate &today)
{
    // Before anything reads them: files installed or left readable by others
    // (an older database, a copied station file) become owner-only.
    SecretFiles::protect(steps.secretFiles);
    if (!steps.openDatabase || !steps.openDatabase())
        return 1;

    // A legally relevant parameter changed while the program was stopped is
    // logged as an outside change (the first start records the baseline).
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    if (db.isOpen()) {
        const int changes = EventLog::reconcile(
            db, LegalParameters::storedValues(StationSettings::defaultPath()));
        if (changes > 0)
            qCInfo(lcStation) << changes << "parameter values logged at start-up";
    }

    DailySerialCounter::restore(today);
    UserSettings::setValue(QStringLiteral("V1.0/CurrentPath"),
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString());

    if (steps.updateHandOver && steps.updateHandOver()) {
        qCInfo(lcStation) << "update hand-over in progress, ending";
        if (steps.handOverDelayMs > 0)
            QThread::msleep(steps.handOverDelayMs);
        return 0;
    }

    if (!steps.login || steps.login() != QDialog::Accepted)
        return 0;
    return steps.eventLoop ? steps.eventLoop() : 0;
}
