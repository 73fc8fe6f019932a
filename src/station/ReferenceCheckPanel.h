#pragma once

#include "engine/ReferenceCheck.h"
#include "records/ReferenceCheckStore.h"

#include <QDialog>

#include <functional>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class ReferenceCheckRun;

// The reference-vehicle check of the calibration page (administrators): the
// reference vehicle's certified size (and axle distances, where they are to
// be checked), the number of passes and the limits;
// each pass as it comes; the figures and the verdict, stored with the user,
// software identification and event counters in force; the report and the
// history of earlier checks.
class ReferenceCheckPanel : public QDialog
{
    Q_OBJECT

public:
    // What is recorded with a check besides its figures.
    struct Context {
        std::function<QString()> software; // the software identification in force
        std::function<QString()> counters; // the event counters in force
        // Called with true while the check takes the passages, false after.
        std::function<void(bool)> takingPassages;
    };

    ReferenceCheckPanel(ReferenceCheckRun &run, Context context, QWidget *parent = nullptr);

    // The check stored last (id 0 before the first).
    const ReferenceCheckStore::Entry &lastEntry() const { return m_entry; }
    QString statusText() const;

public slots:
    void startCheck();
    void stopCheck();
    // Writes the report of the last check: to the printer where one is
    // configured, otherwise to its PDF file. Returns where it went.
    QString printReport();
    // Shows the history of every check and writes its page as a PDF.
    QString showHistory();

private:
    struct DimensionInputs {
        QSpinBox *certified = nullptr;
        QDoubleSpinBox *percent = nullptr;
        QSpinBox *allowance = nullptr;
    };

    void buildForm();
    void passFinished(int index);
    void checkFinished(const ReferenceCheck::Result &result);
    void showFigures(const ReferenceCheck::Result &result);
    void setRunning(bool running);
    ReferenceCheck::Limit limitOf(const DimensionInputs &inputs) const;
    QString axleText(const ReferenceCheck::Pass &pass) const;

    ReferenceCheckRun &m_run;
    Context m_context;
    QLineEdit *m_vehicle = nullptr;
    DimensionInputs m_dims[3];
    QLineEdit *m_axles = nullptr; // certified axle distances, "3200,1350"
    DimensionInputs m_axleLimit; // its percent and allowance
    QSpinBox *m_passes = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_stop = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_history = nullptr;
    QTableWidget *m_passTable = nullptr;
    QTableWidget *m_figureTable = nullptr;
    QLabel *m_status = nullptr;
    ReferenceCheckStore::Entry m_entry;
};
