#pragma once

#include "SimulatedDevice.h"

#include "serialsim/PseudoTerminal.h"

#include <vector>

// The axle-distance sensor of the lane on a pseudo-terminal. It lies where the
// vehicle front is at the front distance `position`; an axle `a` mm behind the
// front reaches it at the front distance position - a. Each wheel sends 'B'
// 300 mm before, 'C' 150 mm before and 'A' when it reaches that point, once
// per passage, as the lane's front distance goes by.
class SimulatedAxleSensor : public SimulatedDevice
{
    Q_OBJECT
public:
    SimulatedAxleSensor(std::vector<int> axles, int position, int port, const QString &stationFile,
        QObject *parent = nullptr);

    bool start(QString &error) override;
    QString description() const override;
    bool isReady() const override { return true; }
    int stage() const override { return 0; }
    void sendFrame(const LaneFrame &frame) override;

    const PseudoTerminal &line() const { return m_line; }
    // The events of one passage: (front distance, code), in the order sent.
    struct Event {
        int distance;
        char code;
    };
    static std::vector<Event> events(const std::vector<int> &axles, int position);

private:
    PseudoTerminal m_line;
    std::vector<Event> m_events;
    size_t m_next = 0;
    bool m_inPassage = false;
    int m_position;
    int m_port;
    QString m_stationFile;
};
