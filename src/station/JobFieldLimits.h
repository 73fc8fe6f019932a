#pragma once

class QWidget;

// The job fields take no more text than their MEASURE column holds: the
// serial number, plate and chassis number 20 characters, the category 30, the
// plate type 2, the owner unit 30; the inspection count is a number. Longer
// text would be stored cut or push the printed report off its page.
class JobFieldLimits
{
public:
    struct Limit {
        const char *field; // object name of the line edit or editable combo box
        int maxLength;
    };

    // Applies the limits to the window's job fields.
    static void apply(QWidget *window);
    // The limit of a field; 0 when it has none.
    static int maxLength(const char *field);
};
