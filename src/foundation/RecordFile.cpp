/*
 * Holds a file's bytes and splits them into line views that point into those bytes, valid until
 * the next open or setData.
 */
#include "foundation/RecordFile.h"

#include "foundation/RecordTokenizer.h"

#include <QFile>

bool RecordFile::open(const QString &path)
{
    m_lines.clear();
    m_data.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    setData(file.readAll());
    return true;
}

void RecordFile::setData(const QByteArray &data)
{
    m_lines.clear();
    m_data = data;
    const QByteArrayView all(m_data);
    qsizetype start = 0;
    // A final line feed adds no empty last line, and "a\n\nb" gives "a", "" and "b".
    while (start < all.size()) {
        qsizetype end = all.indexOf('\n', start);
        if (end < 0)
            end = all.size();
        m_lines.append(RecordTokenizer::chompLine(all.sliced(start, end - start)));
        start = end + 1;
    }
}
