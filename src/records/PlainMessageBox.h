#pragma once

#include <QMessageBox>

// Modal message boxes that show their text as plain text: texts from outside
// (a database's error, a platform's answer, a file, a device) can never be
// taken for markup, pictures or links.
class PlainMessageBox
{
public:
    static QMessageBox::StandardButton information(
        QWidget *parent, const QString &title, const QString &text);
    static QMessageBox::StandardButton warning(
        QWidget *parent, const QString &title, const QString &text);
    static QMessageBox::StandardButton critical(
        QWidget *parent, const QString &title, const QString &text);
    static QMessageBox::StandardButton question(QWidget *parent, const QString &title,
        const QString &text,
        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    static QMessageBox::StandardButton show(QMessageBox::Icon icon, QWidget *parent,
        const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
};
