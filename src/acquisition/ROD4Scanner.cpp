#include "acquisition/ROD4Scanner.h"

#include "foundation/BackgroundFile.h"
#include "foundation/BeamTables.h"

#include <algorithm>

ROD4Scanner::ROD4Scanner(bool isLeft, QObject *parent)
    : QObject(parent)
{
    m_geometry.isLeft = isLeft;
    m_liveFrame.isLeft = isLeft;
}

void ROD4Scanner::setBeamWindow(int firstBeam, int lastBeam, int rotation)
{
    m_geometry.firstBeam = firstBeam;
    m_geometry.lastBeam = lastBeam;
    // A window beyond the scanner's 529 beams cannot be measured; keep the count in range.
    m_geometry.beamCount = int(
        std::clamp<long long>(static_cast<long long>(lastBeam) - firstBeam, 0, BeamTableSize));
    m_geometry.rotation = rotation;
}

bool ROD4Scanner::connectDevice()
{
    return false;
}

void ROD4Scanner::disconnectDevice()
{ }

bool ROD4Scanner::startAcquisition(Gantrix *, DistanceSource *)
{
    return false;
}

void ROD4Scanner::stopAcquisition()
{
    setState(1);
}

void ROD4Scanner::startRecording(const QString &)
{ }

void ROD4Scanner::stopRecording()
{ }

void ROD4Scanner::learnBackground()
{
    setState(5);
}

void ROD4Scanner::buildSyntheticBackground(int, int)
{ }

bool ROD4Scanner::loadBackground(const QString &path)
{
    if (!BackgroundFile::read(path, m_geometry))
        return false;
    setState(6);
    return true;
}
