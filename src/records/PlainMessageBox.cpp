/*
 * Shows modal message boxes whose text is never read as markup. The four helpers differ only in
 * the icon they pass to show, which builds the box, sets plain text and runs it.
 */
#include "records/PlainMessageBox.h"

QMessageBox::StandardButton PlainMessageBox::show(QMessageBox::Icon icon, QWidget *parent,
    const QString &title, const QString &text, QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    // NoButton leaves the choice of default button to QMessageBox.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // exec blocks until the box closes and returns the standard button that closed it.
    return QMessageBox::StandardButton(box.exec());
}

QMessageBox::StandardButton PlainMessageBox::information(
    QWidget *parent, const QString &title, const QString &text)
{
    return show(QMessageBox::Information, parent, title, text);
}

QMessageBox::StandardButton PlainMessageBox::warning(
    QWidget *parent, const QString &title, const QString &text)
{
    return show(QMessageBox::Warning, parent, title, text);
}

QMessageBox::StandardButton PlainMessageBox::critical(
    QWidget *parent, const QString &title, const QString &text)
{
    return show(QMessageBox::Critical, parent, title, text);
}

QMessageBox::StandardButton PlainMessageBox::question(QWidget *parent, const QString &title,
    const QString &text, QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButton defaultButton)
{
    return show(QMessageBox::Question, parent, title, text, buttons, defaultButton);
}
