#pragma once

struct Passage;

// Trailers with a flat loading surface: flatbed and container semi-trailers,
// and dump flatbed trailers.
class FlatbedTrailerAnalyzer
{
public:
    // The bed is the first level stretch of the frame tops longer than
    // `minPlateau` mm; `window` only sets the minimum frame count (10 windows).
    static bool MeasureFlatbedTrailer(Passage &p, int window, int minPlateau);
    // Returns the bed reference height + 250 mm (0 when the bed is not found).
    static float MeasureDumpFlatbed(Passage &p);
};
