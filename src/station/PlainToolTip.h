#pragma once

#include <QString>

// Tool tips take text that looks like markup for markup. Texts that quote
// names, settings or outside text go through here: escaped, line breaks and
// runs of blanks kept, so they show exactly as they are.
class PlainToolTip
{
public:
    // Empty for an empty text (no tool tip).
    static QString of(const QString &text);
};
