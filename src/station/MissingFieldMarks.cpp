/*
 * Frames named input fields with a red border and removes it again, restoring each field's own
 * style sheet. The marked state lives in dynamic properties on each widget, while m_marked keeps
 * the marking order for focusFirst and marked; its QPointer entries go null when a field is
 * destroyed, so every walk skips them.
 */
#include "station/MissingFieldMarks.h"

#include <QComboBox>
#include <QLineEdit>

MissingFieldMarks::MissingFieldMarks(QWidget *window)
    : QObject(window)
    , m_window(window)
{ }

void MissingFieldMarks::mark(const QStringList &names)
{
    // Copied because unframe removes entries from m_marked during the loop.
    const QList<QPointer<QWidget>> previous = m_marked;
    for (const QPointer<QWidget> &field : previous) {
        if (field)
            unframe(field);
    }
    m_marked.clear();
    for (const QString &name : names) {
        // Unknown names are skipped, so an empty list only clears the frames.
        if (auto *field = m_window->findChild<QWidget *>(name))
            frame(field);
    }
}

void MissingFieldMarks::focusFirst()
{
    for (const QPointer<QWidget> &field : std::as_const(m_marked)) {
        if (field && field->isVisible() && field->isEnabled()) {
            field->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

QList<QWidget *> MissingFieldMarks::marked() const
{
    QList<QWidget *> fields;
    for (const QPointer<QWidget> &field : m_marked) {
        if (field)
            fields << field;
    }
    return fields;
}

bool MissingFieldMarks::isMarked(const QWidget *field)
{
    return field->property("missingField").toBool();
}

// The field's own style sheet is kept and comes back once the field is edited.
void MissingFieldMarks::frame(QWidget *field)
{
    // Keeps a field from being listed twice or from saving its framed style as its own.
    if (isMarked(field))
        return;
    field->setProperty("missingField", true);
    field->setProperty("styleBeforeMark", field->styleSheet());
    field->setStyleSheet(field->styleSheet() + QLatin1Char(' ') + QLatin1String(FrameStyle));
    m_marked << field;
    const auto edited = [this, field] { unframe(field); };
    // Only line edits and combo boxes unframe on their first edit; other widgets stay framed until
    // the next mark.
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        connect(edit, &QLineEdit::textChanged, this, edited, Qt::SingleShotConnection);
    else if (auto *box = qobject_cast<QComboBox *>(field))
        connect(box, &QComboBox::editTextChanged, this, edited, Qt::SingleShotConnection);
}

void MissingFieldMarks::unframe(QWidget *field)
{
    if (!isMarked(field))
        return;
    field->setStyleSheet(field->property("styleBeforeMark").toString());
    field->setProperty("missingField", false);
    m_marked.removeAll(field);
}
