/*
 * Locks line edits of the window, found by object name. Measured fields are always read-only. Job
 * fields are read-only only while a stored record is shown, and isLocked reads that state back
 * from them. Names with no matching widget are skipped.
 */
#include "station/StoredRecordLock.h"

#include <QLineEdit>
#include <QToolButton>

void StoredRecordLock::lockMeasuredFields(QWidget *window)
{
    for (const char *name : MeasuredFields) {
        if (auto *field = window->findChild<QLineEdit *>(QString::fromLatin1(name))) {
            field->setReadOnly(true);
            field->setToolTip(QStringLiteral("测量值由系统填写，不能修改"));
        }
    }
}

void StoredRecordLock::apply(QWidget *window, bool locked)
{
    // The empty hint clears the tooltips when unlocking.
    const QString hint = locked ? QStringLiteral("已保存的测量记录，不能修改") : QString();
    for (const char *name : JobFields) {
        if (auto *field = window->findChild<QLineEdit *>(QString::fromLatin1(name))) {
            field->setReadOnly(locked);
            field->setToolTip(hint);
        }
    }
    // Measured fields stay read-only either way; only their tooltip changes.
    for (const char *name : MeasuredFields) {
        if (auto *field = window->findChild<QLineEdit *>(QString::fromLatin1(name)))
            field->setToolTip(locked ? hint : QStringLiteral("测量值由系统填写，不能修改"));
    }
    // Shown greyed like the other job fields of a stored record.
    if (auto *serial = window->findChild<QLineEdit *>(QStringLiteral("le_Serialnumber")))
        serial->setEnabled(!locked);
    if (auto *weigh = window->findChild<QToolButton *>(QStringLiteral("tb_GetWeight")))
        weigh->setEnabled(!locked);
    // Unlocking does not re-enable the save button.
    if (locked) {
        if (auto *save = window->findChild<QToolButton *>(QStringLiteral("tb_save")))
            save->setEnabled(false);
    }
}

// True also when none of the job fields exists, since only a found, editable field counts as
// unlocked.
bool StoredRecordLock::isLocked(const QWidget *window)
{
    for (const char *name : JobFields) {
        auto *field = window->findChild<QLineEdit *>(QString::fromLatin1(name));
        if (field && !field->isReadOnly())
            return false;
    }
    return true;
}
