#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A working folder with a station file, for the serial tests: the station file
// maps serial port numbers to the test's pseudo-terminals.
class SerialStation
{
public:
    SerialStation()
        : m_previous(QDir::currentPath())
    {
        QDir::setCurrent(m_dir.path());
    }
    ~SerialStation() { QDir::setCurrent(m_previous); }

    QString path() const { return m_dir.path(); }

    // Writes the whole station file: the [Linux] mapping plus other sections.
    void write(const QByteArray &linuxSection, const QByteArray &other = {}) const
    {
        QFile f(m_dir.filePath("VUD4odorOreruv.ini"));
        if (f.open(QIODevice::WriteOnly))
            f.write("[Linux]\n" + linuxSection + "\n" + other);
    }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};
