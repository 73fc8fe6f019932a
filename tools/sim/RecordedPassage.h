#pragma once

#include "LaneFrame.h"

#include <QString>

#include <vector>

// A passage read back from its side records, laid out on the frame grid of the
// scanners: slot k holds the left and right scans recorded k frame periods
// after the first one, and the front distance the station tagged them with.
class RecordedPassage
{
public:
    struct Side {
        int first = 265;
        int last = 500;
        std::vector<int> background; // the record's empty-lane line
    };

    // Reads prefix + "1.rec" and prefix + "0.rec". False with a message when a
    // side record is missing or holds no frame.
    bool load(const QString &prefix, QString &error);

    const Side &side(bool left) const { return left ? m_left : m_right; }
    int slotCount() const { return int(m_slots.size()); }
    // The passage frame of slot k.
    LaneFrame slot(int k) const;
    // The empty lane, with the front distance the passage starts or ends at.
    LaneFrame emptyFrame(int frontDistance) const;
    int firstDistance() const;
    int lastDistance() const;
    // Frame period the passage was recorded at, seconds.
    double recordPeriod() const { return m_period; }

private:
    struct Slot {
        int left = -1; // index into m_leftScans
        int right = -1;
        int distance = 0;
    };
    struct Scan {
        double time = 0.0;
        int distance = 0;
        std::vector<int> ranges;
    };
    bool loadSide(const QString &path, Side &side, std::vector<Scan> &scans, QString &error);
    static double estimatePeriod(const std::vector<Scan> &scans);
    void layOut();

    Side m_left;
    Side m_right;
    std::vector<Scan> m_leftScans;
    std::vector<Scan> m_rightScans;
    std::vector<Slot> m_slots;
    double m_period = 0.04;
};
