#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

// Shows the operator which job fields are missing: each named field gets a
// red frame that stays until its text is changed, and the focus can be put on
// the first of them.
class MissingFieldMarks : public QObject
{
    Q_OBJECT

public:
    // The frame drawn around a missing field.
    static constexpr const char *FrameStyle = "border: 2px solid #d01010;";

    explicit MissingFieldMarks(QWidget *window);

    // Frames the fields of window with these object names (line edits and
    // combo boxes, in the order the operator reads them) and unframes the rest.
    void mark(const QStringList &names);
    // Puts the focus on the first field still framed.
    void focusFirst();
    QList<QWidget *> marked() const;
    static bool isMarked(const QWidget *field);

private:
    void frame(QWidget *field);
    void unframe(QWidget *field);

    QWidget *m_window;
    QList<QPointer<QWidget>> m_marked;
};
