#include "acquisition/leuze/LinkNotifier.h"

#include "foundation/LoggingCategories.h"

namespace Leuze {

LinkNotifier *LinkNotifier::instance()
{
    static LinkNotifier notifier;
    return &notifier;
}

void LinkNotifier::notify(const QString &caption, const QString &text)
{
    qCWarning(lcAcquisition).noquote() << caption << ':' << text;
    emit message(caption, text);
}

} // namespace Leuze
