#include "foundation/DailyLogFile.h"
#include "foundation/StationPaths.h"
#include "station/StartUp.h"

#include <QApplication>
#include <QDate>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The log stays in the working folder's log folder, a file a day.
    DailyLogFile::install(
        StationPaths::logDir(), QStringLiteral("gantrix"), StationPaths::logKeepDays());
    StartUp::prepareApplication();
    return StartUp::run(StartUp::defaultSteps(), QDate::currentDate());
}
