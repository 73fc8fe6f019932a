#pragma once

#include "PseudoTerminal.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A simulated light curtain on a pseudo-terminal. It answers nothing, checks
// that the station set it up with the three Modbus start-up frames, and
// streams a 34-byte message every period: while a passage is on and the front
// distance lies within the recorded passage, the beam pattern recorded nearest
// to that distance; otherwise all beams free.
class LightCurtainSimulator
{
public:
    struct Sample {
        int distance = 0;
        QByteArray pattern; // '1' free, '0' blocked
    };

    static constexpr int BeamBytes = 12;

    LightCurtainSimulator();
    ~LightCurtainSimulator();

    // Reads the passage's light-curtain record; false when it cannot be read
    // or holds no sample.
    bool loadPinRecord(const QString &path);
    void setSamples(std::vector<Sample> samples);

    PseudoTerminal &line() { return m_line; }
    const PseudoTerminal &line() const { return m_line; }
    bool start(int periodMs = 40);
    void stop();

    void setFrontDistance(int distance) { m_distance.store(distance); }
    void setPassageActive(bool active) { m_active.store(active); }

    // True once the three start-up frames came in full, twenty times each.
    bool startupVerified() const { return m_startupVerified.load(); }
    // Stop bytes received since the start-up.
    int stopBytes() const { return m_stopBytes.load(); }
    int messagesSent() const { return m_messages.load(); }

    // The message for a beam pattern text.
    static QByteArray message(const QByteArray &pattern);
    // The pattern sent at a front distance.
    QByteArray patternAt(int distance, bool active) const;

private:
    void run(int periodMs);
    void take(const QByteArray &received);

    PseudoTerminal m_line;
    mutable std::mutex m_samplesMutex;
    std::vector<Sample> m_samples; // by distance
    std::atomic<int> m_distance { 0 };
    std::atomic<bool> m_active { false };
    std::atomic<bool> m_running { false };
    std::atomic<bool> m_startupVerified { false };
    std::atomic<int> m_stopBytes { 0 };
    std::atomic<int> m_messages { 0 };
    QByteArray m_received;
    std::thread m_thread;
};
