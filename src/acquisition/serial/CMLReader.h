#pragma once

#include <QObject>
#include <QString>

#include <atomic>

class DistanceSource;

// CML light curtain on a serial line; records the light-curtain file.
class CMLReader : public QObject
{
    Q_OBJECT
public:
    explicit CMLReader(QObject *parent = nullptr);

    void setDistanceSource(DistanceSource *source) { m_distanceSource = source; }
    // 0 started, 1 serial port cannot be opened, 2 thread cannot be started,
    // 3 no data.
    virtual int start();
    virtual void startMeasuring();
    virtual void stop();
    virtual void close();
    virtual void startRecording(const QString &prefix);
    virtual void stopRecording();
    void setRunning(bool running) { m_running.store(running); }
    bool isRunning() const { return m_running.load(); }

protected:
    DistanceSource *m_distanceSource = nullptr;
    std::atomic<bool> m_running { false };
};
