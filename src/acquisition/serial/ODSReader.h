#pragma once

#include "acquisition/DistanceSource.h"

#include <QObject>

#include <atomic>

// ODS distance sensor on a serial line; the fallback front-distance source.
class ODSReader : public QObject, public DistanceSource
{
    Q_OBJECT
public:
    explicit ODSReader(QObject *parent = nullptr);
    int currentDistance() const override { return m_distance.load(); }
    virtual bool open();
    virtual void stop();

protected:
    std::atomic<int> m_distance { 0 };
};
