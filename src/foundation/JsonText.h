#pragma once

#include <QByteArray>
#include <QString>

// Text as a JSON string (quoted, UTF-8), for the one-line JSON results.
class JsonText
{
public:
    static QByteArray quoted(const QString &text);
};
