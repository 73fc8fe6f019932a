/*
 * Display rules that take every input as parameters, plus three readers; only the *Setting
 * functions touch the station file or the user store.
 */
#include "station/ResultDisplay.h"

#include "foundation/StationSettings.h"
#include "foundation/UserSettings.h"

int ResultDisplay::lengthToShow(int measureType, int measureMethod, int bodyType, int curtainSpan,
    int travelRemainder, int signalLength)
{
    // MeasureType 1 wins over everything else: a curtainSpan of 8000 is shown even for a trailer
    // measured with method 2.
    if (measureType == 1)
        return curtainSpan;
    const bool trailer
        = bodyType == 3 || bodyType == 4 || bodyType == 5 || bodyType == 10 || bodyType == 15;
    // With method 2, body type 0 shows travelRemainder, while body type 4 falls through to
    // signalLength.
    if (measureMethod == 2 && !trailer)
        return travelRemainder;
    return signalLength;
}

QString ResultDisplay::dimensionText(
    const QString &length, const QString &width, const QString &height)
{
    return QStringLiteral("整车长:") + length + QStringLiteral("mm,宽:") + width
        + QStringLiteral("mm,高:") + height + QStringLiteral("mm.");
}

bool ResultDisplay::showsFenderAndCargo(int bodyType)
{
    return bodyType == 0 || bodyType == 8;
}

QString ResultDisplay::measuredText(int value)
{
    // Widening to qint64 before qAbs keeps INT_MIN from overflowing: -2147483648 shows as
    // 2147483648, and -350 shows as 350.
    return QString::number(qAbs(qint64(value)));
}

ResultDisplay::Header ResultDisplay::judgementHeader(int notShowResult,
    const QString &referenceLength, const QString &referenceWidth, const QString &referenceHeight,
    bool overallOk)
{
    // A single empty reference dimension drops both the pass/fail word and the copy sent to the
    // info label.
    if (notShowResult == 1 || referenceLength.isEmpty() || referenceWidth.isEmpty()
        || referenceHeight.isEmpty()) {
        return { QStringLiteral("  测量结果:  "), false };
    }
    return { QStringLiteral("测量结果:%1")
                 .arg(overallOk ? QStringLiteral("合格") : QStringLiteral("不合格")),
        true };
}

int ResultDisplay::gaugeAfterResult(const QString &referenceLength)
{
    bool ok = false;
    const int length = referenceLength.toInt(&ok);
    // "12000" gives 100, while "0", "-5", "" or "12.5" give -1.
    return ok && length > 0 ? 100 : -1;
}

QString ResultDisplay::completedText()
{
    return QStringLiteral("测量完成，请打印报表");
}

int ResultDisplay::measureTypeSetting()
{
    return StationSettings::value(QStringLiteral("Calibration/MeasureType"), QStringLiteral("0"))
        .toInt();
}

int ResultDisplay::measureMethodSetting()
{
    const QString key = QStringLiteral("V1.0/MeasureMethod");
    return UserSettings::valueOrDefault(key).toInt();
}

int ResultDisplay::notShowResultSetting()
{
    return StationSettings::value(QStringLiteral("Calibration/NotShowResult"), QStringLiteral("1"))
        .toInt();
}
