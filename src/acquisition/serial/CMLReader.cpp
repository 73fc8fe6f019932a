/*
 * Base light-curtain reader: these methods do nothing except stop, which clears the running flag,
 * and start, which returns 1.
 */
#include "acquisition/serial/CMLReader.h"

CMLReader::CMLReader(QObject *parent)
    : QObject(parent)
{ }

int CMLReader::start()
{
    return 1;
}

void CMLReader::startMeasuring()
{ }

void CMLReader::stop()
{
    setRunning(false);
}

void CMLReader::close()
{ }

void CMLReader::startRecording(const QString &)
{ }

void CMLReader::stopRecording()
{ }
