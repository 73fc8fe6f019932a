#include "foundation/RecordFile.h"

#include "foundation/RecordTokenizer.h"

#include <QFile>

bool RecordFile::open(const QString &path)
{
    m_lines.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_data = file.readAll();
    const QByteArrayView all(m_data);
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf('\n', start);
        if (end < 0)
            end = all.size();
        m_lines.append(RecordTokenizer::chompLine(all.sliced(start, end - start)));
        start = end + 1;
    }
    return true;
}
