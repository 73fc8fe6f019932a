#pragma once

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

namespace Leuze {

// Carries the link layer's operator messages (a TCP link that cannot be set up)
// to whoever shows them; the link layer itself never opens a window. Connect
// with a queued connection: the message may come from any thread.
class LinkNotifier : public QObject
{
    Q_OBJECT
public:
    static LinkNotifier *instance();

    // Logs the message and emits message(), once per fault: the same message
    // again (a link tried again every few seconds) is only logged until
    // forgetShown().
    void notify(const QString &caption, const QString &text);
    // A new start or a device back: the next fault is told again.
    void forgetShown();

signals:
    // caption is "TcpSocket" for the TCP link; text is the message itself.
    void message(const QString &caption, const QString &text);

private:
    LinkNotifier() = default;

    QMutex m_lock;
    QSet<QString> m_shown;
};

} // namespace Leuze
