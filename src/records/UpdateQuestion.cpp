/*
 * Asks once, modally, whether to install a waiting software update.
 */
#include "records/UpdateQuestion.h"

#include <QMessageBox>
#include <QPushButton>

bool UpdateQuestion::ask()
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("更新提示"),
        QStringLiteral("发现新版本，是否更新软件？"), QMessageBox::Ok | QMessageBox::Cancel);
    box.setObjectName(QStringLiteral("updateQuestion"));
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    // Escape or closing the box counts as Cancel, so only a click on OK returns true.
    return box.clickedButton() == box.button(QMessageBox::Ok);
}
