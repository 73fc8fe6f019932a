#pragma once

struct Passage;

// Trailer body of box (general) and stake (fence) trailers behind a tractor.
class TrailerAnalyzer
{
public:
    static bool MeasureBoxTrailer(Passage &p, int window);
    static bool MeasureStakeTrailer(Passage &p);

    // The band in which the trailer front is looked for: past the first
    // 1500 mm of travel and in the half of the vehicle that passed first.
    // `first`/`last` are the distances of the first and last frame of the
    // side's list, `length` the overall length.
    static bool InSearchBand(int distance, int first, int last, float length)
    {
        return distance <= first - 1500 && distance >= last + length / 2;
    }
};
