#pragma once

#include <QWidget>

#include <memory>

class QPushButton;

namespace Ui {
class PrintPreviewPanel;
}

// The print preview page: the report of the current or a stored measurement.
class PrintPreviewPanel : public QWidget
{
    Q_OBJECT

public:
    explicit PrintPreviewPanel(QWidget *parent = nullptr);
    ~PrintPreviewPanel() override;

    // Fills the preview with the report before the page slides in.
    void buildPreview();

    QPushButton *printButton() const;
    QPushButton *closeButton() const;

signals:
    void printRequested();
    // The report work answers it: build the report into the view.
    void previewRequested();

public slots:
    void goback();
    void gonext();

private:
    std::unique_ptr<Ui::PrintPreviewPanel> ui;
};
