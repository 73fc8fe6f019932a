// gantrix-cli: the station's command-line tool.
//
//   gantrix-cli records RECORD [--workdir DIR]
//   gantrix-cli measure RECORD [--body-type N | --category CODE] [--light-curtain]
//                              [--no-wait] [--workdir DIR] [--images DIR]
//
// RECORD is one side record of a passage ("...0.rec" or "...1.rec"). Both
// commands print exactly one JSON line on stdout.

#include "CliCommands.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return CliCommands::run(app.arguments().mid(1));
}
