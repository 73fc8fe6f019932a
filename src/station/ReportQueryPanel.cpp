/*
 * Wraps the generated query-page form. The title bar's back click is forwarded to pb_back, which
 * backButton hands out, so the owner connects a single button.
 */
#include "station/ReportQueryPanel.h"

#include "ui_ReportQueryPanel.h"

ReportQueryPanel::ReportQueryPanel(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::ReportQueryPanel>())
{
    ui->setupUi(this);
    // The title bar's "返回" does what the query box's does.
    connect(ui->pb_ReportQueryBack, &QPushButton::clicked, ui->pb_back, &QPushButton::click);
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
