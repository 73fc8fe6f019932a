#pragma once

#include <QString>

class QWidget;

// The questions and notices the window puts to the operator. In remote-control
// mode nobody sits at the station: a question counts as answered "yes" and the
// local notices are left out.
class OperatorPrompts
{
public:
    // window: parent of the message boxes.
    OperatorPrompts(QWidget *window, bool remoteControl);

    bool isRemoteControl() const { return m_remoteControl; }

    // Yes/No box; always yes in remote-control mode.
    bool askYesNo(const QString &title, const QString &text) const;
    // An information box, shown in local control mode only.
    void informLocal(const QString &title, const QString &text) const;
    // An information box, shown in either mode.
    void inform(const QString &title, const QString &text) const;
    // A warning box, shown in local control mode only.
    void warnLocal(const QString &title, const QString &text) const;

private:
    QWidget *m_window;
    bool m_remoteControl;
};
