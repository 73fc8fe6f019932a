/*
 * Escapes the text and wraps it in a pre-wrap paragraph, so blanks survive.
 */
#include "station/PlainToolTip.h"

QString PlainToolTip::of(const QString &text)
{
    if (text.isEmpty())
        return {};
    return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(text.toHtmlEscaped());
}
