#include "station/PrintPreviewPanel.h"

#include "ui_PrintPreviewPanel.h"

PrintPreviewPanel::PrintPreviewPanel(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::PrintPreviewPanel>())
{
    ui->setupUi(this);
    connect(ui->tb_back, &QToolButton::clicked, this, &PrintPreviewPanel::goback);
    connect(ui->tb_gonext, &QToolButton::clicked, this, &PrintPreviewPanel::gonext);
}

PrintPreviewPanel::~PrintPreviewPanel() = default;

QPushButton *PrintPreviewPanel::printButton() const
{
    return ui->pb_PreviewPrint;
}

QPushButton *PrintPreviewPanel::closeButton() const
{
    return ui->pb_PreviewClose;
}

// The report, its template and the stored-record navigation are the report
// work's (station/ReportPages), which listens to these signals and buttons.
void PrintPreviewPanel::buildPreview()
{
    emit previewRequested();
}

void PrintPreviewPanel::goback()
{ }

void PrintPreviewPanel::gonext()
{ }
