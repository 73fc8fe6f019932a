#pragma once

#include <QStringList>

// gantrix-cli report: prints the stored record of a serial number to PDF
// without the window, for lanes that archive their reports.
//
//   gantrix-cli report SERIAL [--workdir DIR] [--out FILE.pdf]
//
// The working folder (default: the current one) is the station's: the record
// comes from "../database/database.db" (opened read-only), the design from
// "../html/printMeasureQB.htm" (the standard design is written there when it is
// missing), the measuring options from the user store. Without --out the PDF
// is "<V1.0/ReportFolder>/<SERIAL>.pdf" below the working folder. Prints one
// JSON line. Exit status: 0 printed, 1 bad usage, 2 no database or no record
// of that serial number, 4 the report cannot be built (incomplete job data,
// unreadable template), 5 the PDF cannot be written.
class ReportCommand
{
public:
    // Runs the command as the whole program: the report needs a GUI
    // application (fonts, printing), without any display.
    static int main(int argc, char *argv[]);

    static int run(const QStringList &arguments);
};
