#pragma once

#include <QByteArrayView>

#include <cstring>

// Walks the tab-separated tokens of one record line in order without building a
// list (frame lines hold hundreds of them). The text after the last tab is one
// more token, empty when the line ends with a tab.
class RecordLineCursor
{
public:
    explicit RecordLineCursor(QByteArrayView line)
        : m_next(line.data())
        , m_end(line.data() + line.size())
    { }

    // False once the token after the last tab has been taken.
    bool hasNext() const { return !m_done; }

    QByteArrayView next()
    {
        const char *start = m_next;
        const auto *tab = static_cast<const char *>(
            m_next == m_end ? nullptr : std::memchr(m_next, '\t', size_t(m_end - m_next)));
        if (!tab) {
            m_next = m_end;
            m_done = true;
            return QByteArrayView(start, m_end - start);
        }
        m_next = tab + 1;
        return QByteArrayView(start, tab - start);
    }

private:
    const char *m_next;
    const char *m_end;
    bool m_done = false;
};
