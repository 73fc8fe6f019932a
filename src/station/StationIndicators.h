#pragma once

class QToolButton;

namespace Ui {
class NoFramMain;
}

// The window's indicators: the lamps of the three scanners, the background
// button's icon and the passage gauge.
class StationIndicators
{
public:
    // Lamp colours.
    enum Colour { Red = 0, Green = 1, Blue = 2, Purple = 3 };

    explicit StationIndicators(Ui::NoFramMain *ui);

    void setUpGauge();
    void setGauge(int value);
    int gaugeValue() const { return m_gaugeValue; }

    void setLamp(QToolButton *lamp, int colour);
    void setAllLamps(int colour);
    // A scanner that streams blinks its lamp blue and purple.
    void toggleLamp(QToolButton *lamp);
    // The lamp of a supervised device; none for a device without one.
    QToolButton *deviceLamp(int device) const;
    void setBackgroundIcon(bool ready);

private:
    static constexpr const char *LampPictures[] = {
        ":/Corvanta/Resources/aqua_ball_red.png",
        ":/Corvanta/Resources/aqua_ball_green.png",
        ":/Corvanta/Resources/aqua_ball_blue.png",
        ":/Corvanta/Resources/aqua_ball_purple.png",
    };

    Ui::NoFramMain *ui;
    int m_gaugeValue = 0;
    bool m_frontPhase = false;
    bool m_leftPhase = false;
    bool m_rightPhase = false;
};
