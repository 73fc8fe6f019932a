#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Runs a test inside a fresh working directory, where the station file and
// the record folders of the engine are looked up.
class WorkingDirectory
{
public:
    WorkingDirectory()
        : m_previous(QDir::currentPath())
    {
        QDir::setCurrent(m_dir.path());
    }
    ~WorkingDirectory() { QDir::setCurrent(m_previous); }

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    void writeStationFile(const QByteArray &text) const
    {
        QFile f(m_dir.filePath("VUD4odorOreruv.ini"));
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
    }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};
