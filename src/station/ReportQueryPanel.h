#pragma once

#include <QDate>
#include <QWidget>

#include <memory>

class QPushButton;

namespace Ui {
class ReportQueryPanel;
}

// The report query page: stored measurements by date, plate and VIN.
class ReportQueryPanel : public QWidget
{
    Q_OBJECT

public:
    explicit ReportQueryPanel(QWidget *parent = nullptr);
    ~ReportQueryPanel() override;

    // Both date editors show day.
    void showDay(const QDate &day);
    // "返回" of the query box; the one in the title bar clicks it.
    QPushButton *backButton() const;

private:
    std::unique_ptr<Ui::ReportQueryPanel> ui;
};
