/*
 * Reads the four mode flags from the user settings under "V1.0/" and stores the two check boxes'
 * states there as "1" or "0".
 */
#include "platform/PlatformModes.h"

#include "foundation/UserSettings.h"

namespace {

bool flag(const char *name)
{
    const QString key = QStringLiteral("V1.0/") + QLatin1String(name);
    return UserSettings::valueOrDefault(key).toBool();
}

} // namespace

PlatformModes PlatformModes::load()
{
    PlatformModes m;
    // Netmode set means local control, hence the negation.
    m.remoteControl = !flag("Netmode");
    m.platformNetwork = flag("ConnectNetmode");
    m.commandFile = flag("CommandNetmode");
    m.autoCheck = flag("AutoCheck");
    return m;
}

bool PlatformModes::ConnectNetChecked(bool b)
{
    // Returns b unchanged: the other box is unchecked exactly when this one was checked.
    UserSettings::setValue(QStringLiteral("V1.0/ConnectNetmode"), b ? "1" : "0");
    return b;
}

bool PlatformModes::CommandNetChecked(bool b)
{
    UserSettings::setValue(QStringLiteral("V1.0/CommandNetmode"), b ? "1" : "0");
    return b;
}
