#pragma once

#include "foundation/LoggingCategories.h"

#include <QString>

// One algorithm trace line (already formatted) on the engine's debug category.
inline void engineTrace(const QString &text)
{
    qCDebug(lcEngine).noquote() << text;
}
