#pragma once

#include <QWidget>

class QLabel;

// The station's main window, opened after a successful login. For now it only
// shows who is logged in and a status line; the measuring workflow moves in
// here later.
class NoFramMain : public QWidget
{
    Q_OBJECT

public:
    explicit NoFramMain(const QString &operatorName, QWidget *parent = nullptr);

    QString operatorName() const;

private:
    QLabel *lb_Operator = nullptr;
    QLabel *lb_InfoLabel = nullptr;
    QString name;
};
