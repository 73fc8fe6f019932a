#pragma once

struct Passage;

// Overall width, height and length of the vehicle from both frame lists.
class OverallSizer
{
public:
    static void ComputeOverallSize(Passage &passage);
    // Dump trucks: the width comes from the rear half of the vehicle only.
    static void ComputeOverallSizeDump(Passage &passage);
};
