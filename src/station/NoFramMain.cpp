#include "station/NoFramMain.h"

#include <QLabel>
#include <QVBoxLayout>

NoFramMain::NoFramMain(const QString &operatorName, QWidget *parent)
    : QWidget(parent)
    , name(operatorName)
{
    setObjectName(QStringLiteral("NoFramMain"));
    setWindowTitle(QStringLiteral("车辆外廓尺寸测量系统"));
    resize(1280, 720);

    lb_Operator = new QLabel(QStringLiteral("操作员：%1").arg(operatorName), this);
    lb_Operator->setObjectName(QStringLiteral("lb_Operator"));
    // A name is shown as typed, never interpreted as markup.
    lb_Operator->setTextFormat(Qt::PlainText);

    lb_InfoLabel = new QLabel(QStringLiteral("就绪"), this);
    lb_InfoLabel->setObjectName(QStringLiteral("lb_InfoLabel"));
    lb_InfoLabel->setTextFormat(Qt::PlainText);

    auto *note = new QLabel(QStringLiteral("测量窗口将在后续版本中提供。"), this);
    note->setObjectName(QStringLiteral("lb_Note"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lb_Operator);
    layout->addWidget(note);
    layout->addStretch();
    layout->addWidget(lb_InfoLabel);
}

QString NoFramMain::operatorName() const
{
    return name;
}
