#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Reads the frames a station writes to its serial LED sign: a 67-byte header
// starting with eight 0xA5 bytes, the escaped text, the tail 0xFF 0xFF 0x5A.
// Bytes before a header are skipped; a header whose text does not end within
// MaxText bytes is dropped.
class SignFrameReader
{
public:
    static constexpr int HeaderSize = 67;
    static constexpr int MaxText = 4096;

    struct Frame {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        QString text; // decoded from the system code page
        bool lengthMatches = true; // the header's length bytes fit the text
    };

    // Adds received bytes; returns the frames completed by them.
    QList<Frame> feed(const QByteArray &bytes);
    // Bytes skipped as noise so far.
    qint64 skipped() const { return m_skipped; }

    // A cleared line: nothing but spaces and full-width spaces.
    static bool isBlank(const QString &text);

private:
    bool takeFrame(Frame &frame);

    QByteArray m_buffer;
    qint64 m_skipped = 0;
};
