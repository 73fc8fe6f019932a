/*
 * Picks the category list entry whose trimmed text, after its first four characters, equals name;
 * entry 0 otherwise.
 */
#include "platform/VehicleJob.h"

int VehicleJob::categoryListIndex(const QStringList &entries, const QString &name)
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries.at(i).trimmed().mid(4) == name)
            return int(i);
    }
    return 0;
}
