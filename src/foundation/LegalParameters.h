#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The parameters that decide a measured dimension: every key of section
// "Calibration" of the station file, the scanners' addresses and geometry of
// section "TCP", the speed limit "LED/LimitVelocity" and the wheel-kingpin
// offset "V1.0/OffsetWheelPin" of the user store. Each change of one of them
// goes into the event log; the calibration ones count on the calibration
// counter, the others on the configuration counter. The vehicle categories and
// their limits are compiled into the program and cannot be edited, so they are
// no parameters here.
class LegalParameters
{
public:
    enum class Kind { Calibration, Configuration };

    // The named parameters, in the order the event log lists them at its first
    // start. A station file may hold more keys in sections "Calibration" and
    // "TCP"; they are legally relevant too (see storedValues).
    static const QStringList &namedKeys();

    static bool isLegallyRelevant(const QString &key);
    static Kind kindOf(const QString &key);
    // "V1.0/..." keys live in the user store, the others in the station file.
    static bool isUserKey(const QString &key);

    // The stored text of every legally relevant parameter: the named ones and
    // every other key of sections "Calibration" and "TCP" in the station file
    // at stationPath. A parameter that is not stored has the empty text (its
    // readers take their defaults).
    static QMap<QString, QString> storedValues(const QString &stationPath);
    // The stored text of one parameter, empty when it is not stored.
    static QString storedValue(const QString &key, const QString &stationPath);
};
