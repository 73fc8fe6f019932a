/*
 * Runs the report command headless: it parses the arguments, enters the working folder, opens the
 * station database read-only, loads the selected record of the serial number, builds the report
 * HTML from the template and prints it to PDF. Every outcome, success or failure, goes through
 * finish(), which writes one JSON line to stdout and returns the exit status. main() chooses the
 * offscreen platform before constructing QApplication, because run() refuses to work without a
 * QApplication instance.
 */
#include "ReportCommand.h"

#include "foundation/JsonText.h"

#include "records/LocalDatabase.h"
#include "records/MeasureRecordLoader.h"
#include "records/MeasureReport.h"
#include "records/ReportPrinter.h"
#include "records/ReportTemplate.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>

#include <cstdio>

namespace {

int reportUsage(const QString &message)
{
    std::fprintf(stderr,
        "gantrix-cli report: %s (usage: gantrix-cli report SERIAL [--workdir DIR] "
        "[--out FILE.pdf])\n",
        message.toLocal8Bit().constData());
    return 1;
}

// For example finish(5, "print_failed", "A1", "cannot write r.pdf") prints
// {"result":"print_failed","serialnumber":"A1","message":"cannot write r.pdf"} and returns 5;
// "pdf" and "pages" appear only when a PDF path is given, and the detail is echoed to stderr only
// for a nonzero status.
int finish(int status, const char *result, const QString &serial, const QString &detail = {},
    const QString &pdf = {})
{
    QByteArray line = "{\"result\":" + JsonText::quoted(QString::fromLatin1(result))
        + ",\"serialnumber\":" + JsonText::quoted(serial);
    if (!pdf.isEmpty())
        line += ",\"pdf\":" + JsonText::quoted(pdf) + ",\"pages\":1";
    if (!detail.isEmpty())
        line += ",\"message\":" + JsonText::quoted(detail);
    line += "}\n";
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
    if (!detail.isEmpty() && status != 0)
        std::fprintf(stderr, "gantrix-cli report: %s\n", detail.toLocal8Bit().constData());
    return status;
}

// The station's database, read-only: the report never changes stored data,
// and a missing file is not created.
bool openDatabase(QString &error)
{
    const QString path = QString::fromLatin1(LocalDatabase::DefaultPath);
    // The path is resolved against the current folder, which run() has already switched to the
    // working folder, so the error names the full path that was tried.
    if (!QFileInfo(path).isFile()) {
        error = QStringLiteral("no database at %1").arg(QFileInfo(path).absoluteFilePath());
        return false;
    }
    // Without a connection name this registers the default connection, which run() fetches again
    // with QSqlDatabase::database().
    QSqlDatabase db = QSqlDatabase::addDatabase(QString::fromLatin1(LocalDatabase::DriverName));
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open()) {
        error = db.lastError().text();
        return false;
    }
    return true;
}

} // namespace

int ReportCommand::main(int argc, char *argv[])
{
    // A platform the caller set is kept; offscreen lets QApplication start with no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // mid(2) drops the program name and the subcommand word, leaving only the report's own
    // arguments.
    const int status = run(app.arguments().mid(2));
    LocalDatabase::close();
    return status;
}

int ReportCommand::run(const QStringList &args)
{
    QString serial, workdir, out;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // An option given last or with an empty value is a usage error; otherwise the ternary
        // picks which string receives the value and ++i skips past it.
        if (a == "--workdir" || a == "--out") {
            if (i + 1 >= args.size() || args[i + 1].isEmpty())
                return reportUsage(a + " needs a value");
            (a == "--workdir" ? workdir : out) = args[++i];
        } else if (a.startsWith("--")) {
            return reportUsage("unknown option " + a);
        } else if (serial.isEmpty()) {
            serial = a;
        } else {
            return reportUsage("more than one serial number given");
        }
    }
    if (serial.isEmpty())
        return reportUsage("no serial number given");
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return reportUsage("the report needs the GUI application (ReportCommand::main)");
    if (!out.isEmpty())
        out = QFileInfo(out).absoluteFilePath(); // before entering the working folder
    if (!workdir.isEmpty() && !QDir::setCurrent(workdir))
        return reportUsage("cannot enter the working folder " + workdir);

    QString error;
    if (!openDatabase(error))
        return finish(2, "database_failed", serial, error);
    QSqlDatabase db = QSqlDatabase::database();
    const auto stored
        = MeasureRecordLoader::load(db, MeasureRecordLoader::Step::Selected, serial, &error);
    // The loader gives no record in two cases, told apart by the error text: empty means the
    // serial number has no record, anything else is a database failure; both exit with 2.
    if (!stored)
        return finish(2, error.isEmpty() ? "no_record" : "database_failed", serial, error);

    ReportFields fields = MeasureReport::fieldsOf(*stored);
    fields.dept = MeasureReport::dept(db);
    const MeasureReport::Outcome report = MeasureReport::buildReport(
        fields, QString::fromLatin1(ReportTemplate::DefaultPath), QDateTime::currentDateTime());
    // Both build failures exit with 4; the result word and the outcome's text say which one
    // happened.
    if (!report.built) {
        return finish(4,
            report.errorCode == MeasureReport::IncompleteJobError ? "incomplete_job"
                                                                  : "template_failed",
            serial, report.text);
    }

    // The default PDF sits in the report folder under the serial number and is made absolute so
    // the JSON line names a full path.
    const QString pdf = out.isEmpty()
        ? QFileInfo(ReportPrinter::pdfPath(ReportPrinter::reportFolder(), serial))
              .absoluteFilePath()
        : out;
    if (!ReportPrinter::printToPdf(report.html, pdf))
        return finish(5, "print_failed", serial, QStringLiteral("cannot write %1").arg(pdf));
    return finish(0, "ok", serial, {}, pdf);
}
