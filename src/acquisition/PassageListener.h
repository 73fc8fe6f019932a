#pragma once

class ROD4Scanner;

// What a side scanner's acquisition thread calls while the station measures:
// the presence vote after each frame, the collection of a frame that shows the
// vehicle, and the processing of the passage once the vehicle has left. The
// measurement engine implements it; the thread holds the station lock around
// every call.
class PassageListener
{
public:
    virtual ~PassageListener() = default;

    // Votes the scanner's latest presence into the window of the last n frames
    // of its side; true while the vehicle is in the lane.
    virtual bool UpdatePresence(ROD4Scanner *scanner, int n = 30) = 0;
    // Takes the side's live frame into the passage.
    virtual void CollectLiveFrame(bool left) = 0;
    // Measures the passage that has just ended.
    virtual bool ProcessPassage() = 0;
};
