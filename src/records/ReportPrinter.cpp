/*
 * Prints an HTML report or an already built QTextDocument on one A4 page of a printer or PDF file,
 * and names the PDF files. printToPdf makes the folder, sets up a PDF printer with configure and
 * goes through print(html) to print(document). That last one lays the document out on the
 * printer's page rectangle and paints it once.
 */
#include "records/ReportPrinter.h"

#include "foundation/LoggingCategories.h"
#include "foundation/UserSettings.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

void ReportPrinter::configure(QPrinter &printer)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(20, 13, 20, 13), QPageLayout::Millimeter);
    printer.setPrintRange(QPrinter::PageRange);
    // Pages 1 to 1 limit the range to the first page.
    printer.setFromTo(1, 1);
}

bool ReportPrinter::print(QTextDocument &document, QPrinter &printer)
{
    // Laid out for the printer's page; what does not fit on it is not printed.
    document.documentLayout()->setPaintDevice(&printer);
    // The page rectangle in device pixels is the area inside the margins; giving the document that
    // size makes its text wrap to the printable width.
    const QRectF body = printer.pageRect(QPrinter::DevicePixel);
    document.setPageSize(body.size());
    QPainter painter;
    if (!painter.begin(&printer)) {
        qCWarning(lcDatabase) << "cannot print the report to" << printer.printerName()
                              << printer.outputFileName();
        return false;
    }
    // Clipping to one page body keeps content beyond the first page's height from being painted.
    painter.setClipRect(QRectF(QPointF(0, 0), body.size()));
    document.drawContents(&painter, QRectF(QPointF(0, 0), body.size()));
    // The result of end() tells whether painting on the device finished.
    return painter.end();
}

bool ReportPrinter::print(const QString &html, QPrinter &printer)
{
    QTextDocument document;
    document.setHtml(html);
    return print(document, printer);
}

bool ReportPrinter::printToPdf(const QString &html, const QString &path)
{
    const QFileInfo file(path);
    if (!QDir().mkpath(file.absolutePath())) {
        qCWarning(lcDatabase) << "cannot create the report folder" << file.absolutePath();
        return false;
    }
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file.absoluteFilePath());
    configure(printer);
    return print(html, printer);
}

bool ReportPrinter::printerConfigured()
{
    return !QPrinterInfo::defaultPrinter().isNull();
}

QString ReportPrinter::reportFolder()
{
    return UserSettings::optionText("V1.0/ReportFolder");
}

QString ReportPrinter::pdfPath(const QString &folder, const QString &serialNumber)
{
    QString name = serialNumber;
    for (QChar &c : name) {
        // For example, "A/12 3" becomes "A_12_3".
        if (!(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')))
            c = QLatin1Char('_');
    }
    // An empty serial number gives "report.pdf", and an empty folder gives the current folder.
    if (name.isEmpty())
        name = QStringLiteral("report");
    return QDir(folder.isEmpty() ? QStringLiteral(".") : folder)
        .filePath(name + QStringLiteral(".pdf"));
}
