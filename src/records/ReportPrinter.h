#pragma once

#include <QString>

class QPrinter;
class QTextDocument;

// Prints the measurement report on one A4 page: margins 20 mm left and right,
// 13 mm top and bottom, the first page only and no page number. Where no
// printer is configured the page goes to a PDF file named after the serial
// number in the report folder (setting "V1.0/ReportFolder", relative to the
// working folder, default "Reports").
class ReportPrinter
{
public:
    // Paper, margins and page range of the report.
    static void configure(QPrinter &printer);

    // Lays out html for printer's page and prints its first page.
    static bool print(const QString &html, QPrinter &printer);
    static bool print(QTextDocument &document, QPrinter &printer);

    // Prints html to the PDF file path (its folder is created).
    static bool printToPdf(const QString &html, const QString &path);

    // True when the system has a default printer.
    static bool printerConfigured();

    // The report folder of the settings.
    static QString reportFolder();

    // "<folder>/<serial number>.pdf". Characters other than letters, digits,
    // "-" and "_" become "_", so a serial number never leaves the folder.
    static QString pdfPath(const QString &folder, const QString &serialNumber);
};
