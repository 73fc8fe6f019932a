/*
 * Writes one setting to the user store or the station file. When a legally relevant key really
 * changes, it also appends an event with the logged-in user, the old value and the new value.
 */
#include "records/ParameterStore.h"

#include "foundation/LegalParameters.h"
#include "foundation/StationSettings.h"
#include "foundation/UserSettings.h"
#include "records/EventLog.h"
#include "records/LoginSession.h"

#include <QSqlDatabase>

bool ParameterStore::store(const QString &key, const QString &text)
{
    const bool user = LegalParameters::isUserKey(key);
    const bool relevant = LegalParameters::isLegallyRelevant(key);
    // Read before the write, which replaces it.
    const QString before
        = relevant ? LegalParameters::storedValue(key, StationSettings::defaultPath()) : QString();
    const bool written
        = user ? UserSettings::setValue(key, text) : StationSettings::setValue(key, text);
    // A failed write, an ordinary key or an unchanged value logs nothing; the result reports only
    // the write.
    if (!written || !relevant || before == text)
        return written;
    // false keeps this call from opening the connection. A setting stored while no database is
    // open is not logged.
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    if (db.isOpen())
        EventLog::append(db, LoginSession::userName(), key, before, text);
    return written;
}
