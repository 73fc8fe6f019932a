#pragma once

#include <QThread>

class QEvent;

namespace pacpus {

// Base of the SICK scanner sensors. It is a thread class by descent only: the
// sensor is used as an object on the thread that owns its socket, and its
// thread body does nothing.
class AbstractSickSensor : public QThread
{
    Q_OBJECT
public:
    using QThread::QThread;

public slots:
    virtual void stopScanning() = 0;
    virtual void startScanning() = 0;

protected:
    void run() override { }
    void customEvent(QEvent *event) override;
};

} // namespace pacpus
