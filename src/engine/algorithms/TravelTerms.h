#pragma once

#include "foundation/ScanFrame.h"

#include <cstdlib>
#include <vector>

// Travel of the vehicle front during one side's record.
struct TravelTerms {
    int d0 = 0;     // distance of the first frame
    int dn = 0;     // distance of the last frame
    int range = 0;  // |d0 - dn|
    int dmax = 0;   // the larger of d0 and dn
    // The distance falls during the record: the first frames show the front.
    bool approaching() const { return dmax > dn; }

    static TravelTerms of(const std::vector<ScanFrame> &frames)
    {
        TravelTerms t;
        if (frames.empty())
            return t;
        t.d0 = frames.front().distance;
        t.dn = frames.back().distance;
        t.range = std::abs(t.d0 - t.dn);
        t.dmax = t.d0 > t.dn ? t.d0 : t.dn;
        return t;
    }
};
