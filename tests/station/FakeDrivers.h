#pragma once

// Drivers that answer like connected devices without any device behind them.
// They carry the signals the real drivers report through, so a test plays the
// scanners' part by emitting them (from another thread, as the acquisition
// threads do).

#include "acquisition/ROD4Scanner.h"
#include "acquisition/ROD4ScannerFront.h"
#include "acquisition/serial/CMLReader.h"
#include "acquisition/serial/ODSReader.h"

class FakeSideScanner : public ROD4Scanner
{
    Q_OBJECT
public:
    using ROD4Scanner::ROD4Scanner;

    bool connects = true;

    bool connectDevice() override { return connects; }
    bool startAcquisition(Gantrix *, DistanceSource *) override
    {
        setState(3);
        return true;
    }
    void stopAcquisition() override { setState(1); }
    void learnBackground() override { setState(5); }

    // The background is learned: standby with a background, as the driver reports it.
    void finishLearning()
    {
        setState(6);
        emit BackgroundOK();
    }

signals:
    void Scanning(int distance);
    void Waiting();
    void BackgroundOK();
};

class FakeFrontScanner : public ROD4ScannerFront
{
    Q_OBJECT
public:
    bool connects = true;

    bool connectDevice() override { return connects; }
    bool startAcquisition(Gantrix *) override
    {
        setState(3);
        return true;
    }
    void stopAcquisition() override { setState(1); }

signals:
    void Scanning(int distance);
    void Waiting();
    void SettingError(int code);
};
