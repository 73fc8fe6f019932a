#pragma once

#include "foundation/ScannerGeometry.h"

#include <QString>

// "Background/Left.bkg" and "Background/Right.bkg": line 1 first and last beam,
// line 2 the background distances of the beam window, each followed by a tab.
class BackgroundFile
{
public:
    static bool write(const QString &path, const ScannerGeometry &geometry);
    // Replaces first beam, last beam, beam count and background of the geometry.
    // On failure the background is marked invalid.
    static bool read(const QString &path, ScannerGeometry &geometry);
};
