#include "station/StartUp.h"

#include <QApplication>
#include <QDate>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    StartUp::prepareApplication();
    return StartUp::run(StartUp::defaultSteps(), QDate::currentDate());
}
