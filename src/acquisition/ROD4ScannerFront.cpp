#include "acquisition/ROD4ScannerFront.h"

ROD4ScannerFront::ROD4ScannerFront(QObject *parent)
    : QObject(parent)
{ }

void ROD4ScannerFront::setBeamWindow(int firstBeam, int lastBeam, int rotation)
{
    m_firstBeam = firstBeam;
    m_lastBeam = lastBeam;
    m_rotation = rotation;
}

void ROD4ScannerFront::setSyntheticBackground(int x, int y)
{
    m_backgroundX = x;
    m_backgroundY = y;
}

void ROD4ScannerFront::setIdleDistance(int distance)
{
    m_idleDistance = distance;
}

bool ROD4ScannerFront::connectDevice()
{
    return false;
}

void ROD4ScannerFront::disconnectDevice()
{ }

bool ROD4ScannerFront::startAcquisition(Gantrix *)
{
    return false;
}

void ROD4ScannerFront::stopAcquisition()
{
    setState(1);
}

void ROD4ScannerFront::startRecording(const QString &)
{ }

void ROD4ScannerFront::stopRecording()
{ }
