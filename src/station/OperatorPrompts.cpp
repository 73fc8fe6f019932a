/*
 * Shows operator message boxes parented to the window; the remote-control flag fixed at
 * construction turns each question into an automatic yes and leaves out the local notices.
 */
#include "station/OperatorPrompts.h"

#include "records/PlainMessageBox.h"

#include <QMessageBox>

OperatorPrompts::OperatorPrompts(QWidget *window, bool remoteControl)
    : m_window(window)
    , m_remoteControl(remoteControl)
{ }

bool OperatorPrompts::askYesNo(const QString &title, const QString &text) const
{
    // In remote mode no box is shown and the answer is yes at once.
    if (m_remoteControl)
        return true;
    // Only the Yes button gives true.
    return PlainMessageBox::question(m_window, title, text, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

void OperatorPrompts::informLocal(const QString &title, const QString &text) const
{
    if (!m_remoteControl)
        inform(title, text);
}

void OperatorPrompts::inform(const QString &title, const QString &text) const
{
    PlainMessageBox::information(m_window, title, text);
}

void OperatorPrompts::warnLocal(const QString &title, const QString &text) const
{
    if (!m_remoteControl)
        PlainMessageBox::warning(m_window, title, text);
}
