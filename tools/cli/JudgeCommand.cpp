/*
 * Parses the judge options into a LimitJudgement input, runs the judgement and prints its ten
 * results as one JSON line on stdout, or prints the error with the usage on stderr. parse fills
 * the input as each option arrives, but pairs the reference and measured dimensions only after the
 * loop, so the two may come in either order. An option given again overwrites the earlier value.
 * The exit status does not depend on the judgement's outcome: failed checks appear only in the
 * JSON.
 */
#include "JudgeCommand.h"

#include "platform/LimitJudgement.h"

#include <cstdio>

namespace {

using Pair = LimitJudgement::Pair;

// Returns 1, the bad-usage status, so a caller can return its result directly.
int judgeUsage(const QString &message)
{
    std::fprintf(stderr,
        "gantrix-cli judge: %s (usage: gantrix-cli judge --check-type 0|1 --category CODE "
        "--reference L,W,H --measured L,W,H [--weight REF,MEAS] "
        "[--fenders REFL,REFR,MEASL,MEASR] [--cargo REFL,REFW,REFH,MEASL,MEASW,MEASH])\n",
        message.toLocal8Bit().constData());
    return 1;
}

// Splits a comma-separated value list into exactly `count` texts.
bool splitValues(const QString &value, int count, QStringList &out)
{
    // QString::split keeps empty parts, so "1,,3" counts as three values, and a trailing comma
    // adds one more and fails the count.
    out = value.split(u',');
    return out.size() == count;
}

QByteArray jsonBool(bool v)
{
    return v ? "true" : "false";
}

// The four dimension results are written as JSON booleans and the six others as unquoted integer
// codes under fixed lowercase keys.
QByteArray toJson(const LimitJudgement::JudgeResult &r)
{
    auto code = [](int v) { return QByteArray::number(v); };
    return "{\"length\":" + jsonBool(r.length) + ",\"width\":" + jsonBool(r.width)
        + ",\"height\":" + jsonBool(r.height) + ",\"overall\":" + jsonBool(r.overall)
        + ",\"weight\":" + code(r.weight) + ",\"fenders\":" + code(r.fenders)
        + ",\"cargolength\":" + code(r.cargoLength) + ",\"cargowidth\":" + code(r.cargoWidth)
        + ",\"cargoheight\":" + code(r.cargoHeight) + ",\"cargo\":" + code(r.cargo) + "}";
}

// Parses the options into input; returns an error text or an empty string.
QString parse(const QStringList &args, LimitJudgement::JudgeInput &in)
{
    bool haveCheckType = false, haveCategory = false, haveReference = false, haveMeasured = false;
    QStringList reference, measured;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Every option takes a value, so a bare word is rejected here before any value is read.
        if (!a.startsWith(QStringLiteral("--")))
            return QStringLiteral("unexpected argument ") + a;
        // A last option with no value after it fails here instead of reading past the list.
        if (i + 1 >= args.size())
            return a + QStringLiteral(" needs a value");
        // The pre-increment consumes the value, so the loop's own increment moves on to the next
        // option.
        const QString value = args[++i];
        QStringList v;
        if (a == QStringLiteral("--check-type")) {
            if (value != QStringLiteral("0") && value != QStringLiteral("1"))
                return QStringLiteral("--check-type is 0 or 1");
            in.checkType = value.toInt();
            haveCheckType = true;
        } else if (a == QStringLiteral("--category")) {
            in.category = value;
            haveCategory = true;
        } else if (a == QStringLiteral("--reference")) {
            if (!splitValues(value, 3, reference))
                return QStringLiteral("--reference needs L,W,H");
            haveReference = true;
        } else if (a == QStringLiteral("--measured")) {
            if (!splitValues(value, 3, measured))
                return QStringLiteral("--measured needs L,W,H");
            haveMeasured = true;
        } else if (a == QStringLiteral("--weight")) {
            if (!splitValues(value, 2, v))
                return QStringLiteral("--weight needs REF,MEAS");
            in.measureWeight = true;
            in.weight = { v[0], v[1] };
        } else if (a == QStringLiteral("--fenders")) {
            if (!splitValues(value, 4, v))
                return QStringLiteral("--fenders needs REFL,REFR,MEASL,MEASR");
            in.measureFender = true;
            // The order is REFL,REFR,MEASL,MEASR, so left pairs index 0 with 2 and right pairs 1
            // with 3: "10,12,11,13" gives left {10,11} and right {12,13}.
            in.leftFender = { v[0], v[2] };
            in.rightFender = { v[1], v[3] };
        } else if (a == QStringLiteral("--cargo")) {
            if (!splitValues(value, 6, v))
                return QStringLiteral("--cargo needs REFL,REFW,REFH,MEASL,MEASW,MEASH");
            in.measureCargobox = true;
            // Each reference is paired with the measured value three places later: 0 with 3, 1
            // with 4, 2 with 5.
            in.cargoLength = { v[0], v[3] };
            in.cargoWidth = { v[1], v[4] };
            in.cargoHeight = { v[2], v[5] };
        } else {
            return QStringLiteral("unknown option ") + a;
        }
    }
    // The checks run in this order, so only the first missing option is reported.
    if (!haveCheckType)
        return QStringLiteral("--check-type is missing");
    if (!haveCategory)
        return QStringLiteral("--category is missing");
    if (!haveReference || !haveMeasured)
        return QStringLiteral("--reference and --measured are needed");
    // Indices 0 to 2 exist because both flags are set only after splitValues returned exactly
    // three texts.
    in.length = { reference[0], measured[0] };
    in.width = { reference[1], measured[1] };
    in.height = { reference[2], measured[2] };
    return {};
}

} // namespace

int JudgeCommand::run(const QStringList &arguments)
{
    LimitJudgement::JudgeInput input;
    const QString error = parse(arguments, input);
    if (!error.isEmpty())
        return judgeUsage(error);
    LimitJudgement::JudgeResult result; // all ten preset to 1
    // Only the checks whose options set a measure flag in the input were given their values.
    LimitJudgement::judgeResult(input, result);
    const QByteArray line = toJson(result) + '\n';
    // The write is flushed so that the line reaches a pipe before the process exits.
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
    return 0;
}
