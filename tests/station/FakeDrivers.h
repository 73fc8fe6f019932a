#pragma once

// Drivers that answer like connected devices without any device behind them.
// A test plays the scanners' part by emitting the drivers' own signals (from
// another thread, as the acquisition threads do) and by setting their states.

#include "acquisition/ROD4Scanner.h"
#include "acquisition/ROD4ScannerFront.h"
#include "acquisition/serial/LightCurtainReader.h"
#include "acquisition/serial/OdsReader.h"

class FakeSideScanner : public ROD4Scanner
{
public:
    using ROD4Scanner::ROD4Scanner;

    bool connects = true;

    bool initialize(bool) override { return connects; }
    bool startAcquisition() override
    {
        setState(3);
        return true;
    }
    void disconnect() override { }

    // The background is learned: standby with a background, as the driver reports it.
    void finishLearning()
    {
        setState(6);
        emit BackgroundOK();
    }
};

class FakeFrontScanner : public ROD4ScannerFront
{
public:
    bool connects = true;

    bool initialize() override { return connects; }
    bool buildSyntheticBackground(int, int) override { return true; }
    bool startAcquisition() override
    {
        setState(3);
        return true;
    }
    void disconnect() override { }
};
