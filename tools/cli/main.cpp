// gantrix-cli: the station's command-line tool.
//
//   gantrix-cli records RECORD [--workdir DIR]
//   gantrix-cli measure RECORD [--body-type N | --category CODE] [--light-curtain]
//                              [--no-wait] [--workdir DIR] [--images DIR]
//   gantrix-cli job SERIAL [--workdir DIR]
//   gantrix-cli judge --check-type 0|1 --category CODE --reference L,W,H --measured L,W,H
//                     [--weight REF,MEAS] [--fenders REFL,REFR,MEASL,MEASR]
//                     [--cargo REFL,REFW,REFH,MEASL,MEASW,MEASH]
//   gantrix-cli report SERIAL [--workdir DIR] [--out FILE.pdf]
//
// RECORD is one side record of a passage ("...0.rec" or "...1.rec"). The job
// command queries the configured job source for a serial number. Every
// command prints exactly one JSON line on stdout.

#include "CliCommands.h"
#include "ReportCommand.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    // The report is laid out with fonts and printed: it runs in a GUI application.
    if (argc > 1 && qstrcmp(argv[1], "report") == 0)
        return ReportCommand::main(argc, argv);
    QCoreApplication app(argc, argv);
    return CliCommands::run(app.arguments().mid(1));
}
