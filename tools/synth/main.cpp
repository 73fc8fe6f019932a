// gantrix-synth: writes the record files of a synthetic passage of a preset vehicle.

#include "PassageSynthesizer.h"
#include "VehiclePresets.h"

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace {

const char Usage[] = "usage: gantrix-synth PRESET --out DIR [--seed N] [--noise MM] "
                     "[--speed MMS] [--light-curtain] | gantrix-synth --list";

// Prints the message to stderr with the tool prefix and returns the exit status 1.
int fail(const QString &message)
{
    std::fprintf(stderr, "gantrix-synth: %s\n", qPrintable(message));
    return 1;
}

void listPresets()
{
    for (const QString &name : VehiclePresets::names()) {
        // The result is dereferenced without a check, so every key in names() must also be in
        // byName's table.
        const auto preset = VehiclePresets::byName(name);
        std::printf("%-22s type %-2d %s\n", qPrintable(name), preset->bodyType,
            qPrintable(preset->description));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // Running with no arguments prints the usage and exits with 1.
    if (args.isEmpty())
        return fail(QString::fromLatin1(Usage));
    // --list is honoured only as the sole argument; next to other arguments it is rejected as an
    // unknown option.
    if (args == QStringList { QStringLiteral("--list") }) {
        listPresets();
        return 0;
    }

    QString presetName;
    QString out;
    PassageSynthesizer::Options options;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // v is the following argument, or empty at the end; branches that use it skip it with ++i.
        const QString v = i + 1 < args.size() ? args[i + 1] : QString();
        bool ok = false;
        if (a == QLatin1String("--out")) {
            if (v.isEmpty())
                return fail(QStringLiteral("--out needs a folder"));
            out = v;
            ++i;
        } else if (a == QLatin1String("--seed")) {
            // An empty or non-numeric value fails toUInt, so a trailing --seed is reported.
            options.noise.seed = v.toUInt(&ok);
            if (!ok)
                return fail(QStringLiteral("--seed needs a non-negative integer"));
            ++i;
        } else if (a == QLatin1String("--noise")) {
            options.noise.sigma = v.toDouble(&ok);
            // Written as a negated range test so that NaN is rejected as well.
            if (!ok || !(options.noise.sigma >= 0.0 && options.noise.sigma <= 1000.0))
                return fail(QStringLiteral("--noise needs a value from 0 to 1000 mm"));
            ++i;
        } else if (a == QLatin1String("--speed")) {
            options.motion.speed = v.toDouble(&ok);
            if (!ok || !(options.motion.speed >= 10.0 && options.motion.speed <= 50000.0))
                return fail(QStringLiteral("--speed needs a value from 10 to 50000 mm/s"));
            ++i;
        } else if (a == QLatin1String("--light-curtain")) {
            options.lightCurtain = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            return fail(QStringLiteral("unknown option %1").arg(a));
        } else if (presetName.isEmpty()) {
            presetName = a;
        } else {
            return fail(QStringLiteral("more than one preset given"));
        }
    }
    if (presetName.isEmpty())
        return fail(QStringLiteral("no preset given (see --list)"));
    if (out.isEmpty())
        return fail(QStringLiteral("no output folder given (--out DIR)"));
    const auto preset = VehiclePresets::byName(presetName);
    if (!preset)
        return fail(QStringLiteral("unknown preset %1 (see --list)").arg(presetName));

    // Write failures are reported once below, not again by the record writer's log.
    QLoggingCategory::setFilterRules(QStringLiteral("gantrix.records.warning=false"));
    // Only the preset's model and body type reach the synthesizer; its Truth values are not used
    // here.
    const PassageSynthesizer synth(preset->model, preset->bodyType, options);
    const PassageSynthesizer::Result result = synth.write(out);
    if (!result.ok)
        return fail(result.error);
    // On success prints the left and right record, one per line, and exits with 0.
    std::printf("%s\n%s\n", qPrintable(result.leftRecord), qPrintable(result.rightRecord));
    return 0;
}
