#include "platform/UpdateChecker.h"

#include "foundation/LoggingCategories.h"

UpdateChecker::UpdateChecker(QObject *parent)
    : QObject(parent)
{ }

bool UpdateChecker::checkForUpdate()
{
    handOverPending = false;
    qCInfo(lcPlatform) << "update check: no updater link yet, starting normally";
    return handOverPending;
}
