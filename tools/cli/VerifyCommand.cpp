/*
 * Parses the verify command's arguments, optionally moves into the working folder, and runs the
 * station verification on the local database at its default relative path. It then prints each
 * problem, the summary and this program's identification on stdout, and returns the exit status.
 */
#include "VerifyCommand.h"

#include "foundation/SoftwareIdentification.h"
#include "records/LocalDatabase.h"
#include "records/StationVerification.h"

#include <QDir>

#include <cstdio>

namespace {

int verifyUsage(const QString &message)
{
    std::fprintf(stderr, "gantrix-cli verify: %s (usage: gantrix-cli verify [--workdir DIR])\n",
        message.toLocal8Bit().constData());
    return 1;
}

void verifySay(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
}

} // namespace

int VerifyCommand::run(const QStringList &arguments)
{
    QString workdir;
    // Any other word ends in the usage error, and so does a trailing "--workdir" without a value.
    // When --workdir is repeated, the last value wins.
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--workdir") && i + 1 < arguments.size())
            workdir = arguments[++i];
        else
            return verifyUsage(QStringLiteral("unknown argument ") + a);
    }
    // The database path is relative, so the folder change must happen before runOnFile reads it.
    if (!workdir.isEmpty() && !QDir::setCurrent(workdir))
        return verifyUsage(QStringLiteral("cannot enter the working folder ") + workdir);
    const StationVerification v
        = StationVerification::runOnFile(QString::fromLatin1(LocalDatabase::DefaultPath));
    for (const QString &problem : v.problems)
        verifySay(problem);
    verifySay(v.summary());
    verifySay(QStringLiteral("校验程序：") + SoftwareIdentification::current().fullText());
    std::fflush(stdout);
    return v.holds() ? 0 : 2;
}
