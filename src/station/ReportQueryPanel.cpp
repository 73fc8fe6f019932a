#include "station/ReportQueryPanel.h"

#include "ui_ReportQueryPanel.h"

ReportQueryPanel::ReportQueryPanel(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::ReportQueryPanel>())
{
    ui->setupUi(this);
}

ReportQueryPanel::~ReportQueryPanel() = default;

void ReportQueryPanel::showDay(const QDate &day)
{
    ui->datestart->setDate(day);
    ui->dateend->setDate(day);
}

QPushButton *ReportQueryPanel::backButton() const
{
    return ui->pb_back;
}
