#pragma once

#include <QObject>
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

    // Logs the message and emits message().
    void notify(const QString &caption, const QString &text);

signals:
    // caption is "TcpSocket" for the TCP link; text is the message itself.
    void message(const QString &caption, const QString &text);

private:
    LinkNotifier() = default;
};

} // namespace Leuze
