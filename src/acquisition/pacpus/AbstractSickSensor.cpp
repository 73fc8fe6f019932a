/*
 * Passes custom events on to QThread's handling unchanged.
 */
#include "acquisition/pacpus/AbstractSickSensor.h"

namespace pacpus {

void AbstractSickSensor::customEvent(QEvent *event)
{
    QThread::customEvent(event);
}

} // namespace pacpus
