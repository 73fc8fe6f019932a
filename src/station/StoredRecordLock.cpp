#include "station/StoredRecordLock.h"

#include <QLineEdit>
#include <QToolButton>

void StoredRecordLock::apply(QWidget *window, bool locked)
{
    const QString hint = locked ? QStringLiteral("已保存的测量记录，不能修改") : QString();
    for (const char *name : MeasuredFields) {
        if (auto *field = window->findChild<QLineEdit *>(QString::fromLatin1(name))) {
            field->setReadOnly(locked);
            field->setToolTip(hint);
        }
    }
    if (locked) {
        if (auto *save = window->findChild<QToolButton *>(QStringLiteral("tb_save")))
            save->setEnabled(false);
    }
}

bool StoredRecordLock::isLocked(const QWidget *window)
{
    for (const char *name : MeasuredFields) {
        auto *field = window->findChild<QLineEdit *>(QString::fromLatin1(name));
        if (field && !field->isReadOnly())
            return false;
    }
    return true;
}
