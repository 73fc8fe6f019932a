/*
 * Logs every operator message, but emits each caption and text pair only the first time, until
 * forgetShown clears the record.
 */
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
    {
        QMutexLocker lock(&m_lock);
        // The lock covers only the check and insert; the signal is emitted after the lock is
        // released.
        if (m_shown.contains(caption + '\n' + text))
            return;
        m_shown.insert(caption + '\n' + text);
    }
    emit message(caption, text);
}

void LinkNotifier::forgetShown()
{
    QMutexLocker lock(&m_lock);
    m_shown.clear();
}

} // namespace Leuze
