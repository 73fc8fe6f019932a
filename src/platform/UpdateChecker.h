#pragma once

#include <QObject>

// Hands the program over to the separate updater when a newer release is
// waiting. For now the station never hands over: the updater link is not in
// place yet, and every start goes on to the login.
class UpdateChecker : public QObject
{
    Q_OBJECT

public:
    explicit UpdateChecker(QObject *parent = nullptr);

    // Runs once at start-up, before the login dialog. True when an update
    // hand-over is in progress and the program has to end.
    bool checkForUpdate();

    bool isHandOverPending() const { return handOverPending; }

private:
    bool handOverPending = false;
};
