#include "station/VehicleTypeRules.h"

#include "engine/VehicleCategories.h"
#include "foundation/UserSettings.h"

#include <QStringList>

namespace {

bool flag(const char *key)
{
    const QString name = QString::fromLatin1(key);
    return UserSettings::valueOrDefault(name).toBool();
}

} // namespace

bool VehicleTypeRules::hasCargoboxRows(const QString &code)
{
    static const QStringList codes
        = { "H11", "H12", "H13", "H16", "H17", "H19", "H21", "H22", "H23", "H26", "H27", "H29",
              "H31", "H32", "H33", "H37", "H39", "H41", "H42", "H43", "H47", "H49", "H52" };
    return codes.contains(code);
}

bool VehicleTypeRules::hasFenderRows(const QString &code)
{
    static const QStringList codes = { "H11", "H17", "H21", "H31", "H41", "H51" };
    return codes.contains(code);
}

VehicleTypeRules::Options VehicleTypeRules::optionsFromSettings(bool storedRecord)
{
    Options o;
    o.measureCargobox = flag("V1.0/MeasureCargobox");
    o.measureFender = flag("V1.0/MeasureFender");
    o.platformNetwork = flag("V1.0/ConnectNetmode");
    o.pinPosition = flag("V1.0/AxisMeasurePinPos");
    o.axleDistance = flag("V1.0/CheckAxisDisatnce");
    o.storedRecord = storedRecord;
    return o;
}

VehicleTypeRules::Effect VehicleTypeRules::VehicleTypeChange(
    const QString &select, const Options &options)
{
    const QString code = VehicleCategories::codeOf(select);
    Effect e;

    // A stored record is shown in its own category's layout: the rows of the
    // values it holds show whatever the measuring options say now.
    e.showCargoRows = (options.measureCargobox || options.storedRecord) && hasCargoboxRows(code);
    e.enableCargoFields = e.showCargoRows && !options.platformNetwork;
    e.showFenderRows = (options.measureFender || options.storedRecord) && hasFenderRows(code);
    e.enableFenderFields = e.showFenderRows && !options.platformNetwork;

    e.bodyType = VehicleCategories::bodyTypeForCategory(select);
    const int row = VehicleCategories::bodyTypeRow(select);
    // Box and general trailers (and H47) and every G or B code take the light
    // curtain and the axle-start selector; dump flatbeds only the selector.
    const bool trailer = code.startsWith(u'G') || code.startsWith(u'B');
    const bool curtainRule = row == 6 || row == 10 || trailer;
    const bool axleStartRule = curtainRule || row == 9;
    e.lightCurtain = curtainRule && options.pinPosition;
    e.showStartAxis = axleStartRule && options.axleDistance;

    e.disableStoredReferenceFields = options.storedRecord;
    return e;
}
