#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// A record, background or light-curtain file read into memory and split into
// lines (line ends of either platform removed).
class RecordFile
{
public:
    bool open(const QString &path);
    // Splits bytes already in memory.
    void setData(const QByteArray &data);
    const QList<QByteArrayView> &lines() const { return m_lines; }
    // The bytes the lines were split from.
    QByteArrayView data() const { return m_data; }

private:
    QByteArray m_data;
    QList<QByteArrayView> m_lines;
};
