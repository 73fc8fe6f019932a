#pragma once

#include "platform/LimitJudgement.h"
#include "station/ResultSaver.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <array>

class Gantrix;
class MissingFieldMarks;
class OperatorPrompts;
class QWidget;

namespace Ui {
class NoFramMain;
}

// The result in the window: the measured values of a passage in the measured
// column, the judgement header, the rows the category asks for, the stored
// record shown (saved or loaded from the query page) and saving the result.
class ResultPresenter : public QObject
{
    Q_OBJECT

public:
    // window: the form's widget (the stored-record lock works on it).
    ResultPresenter(QWidget *window, Ui::NoFramMain *ui, Gantrix &engine,
        const OperatorPrompts &prompts, MissingFieldMarks *missingMarks);

    int bodyType() const { return m_bodyType; }
    QByteArray imageName() const { return m_imageName; }

    bool isStoredRecord() const { return m_storedRecord != StoredRecord::None; }
    bool isLoadedRecord() const { return m_storedRecord == StoredRecord::Loaded; }
    QString storedTime() const { return m_storedTime; }
    const std::array<QString, 4> &storedPictures() const { return m_storedPictures; }
    void showLoadedRecord(const QString &storedTime, const std::array<QString, 4> &pictures);
    void clearStoredRecord();

    // The passage whose result is shown next: its picture name and record prefix.
    void takePassage(const QByteArray &imageName, const QString &recordPrefix);
    // A new measurement: the shown passage is forgotten and its temporary
    // camera pictures removed.
    void forgetPassage();

    // The measured values, the length chosen by the measuring settings, and
    // the announcement of the judgement.
    void showResult(int length, int width, int height, int leftfender, int rightfender,
        int cargoboxwidth, int cargoboxlength);
    LimitJudgement::JudgeInput judgeInput() const;
    void judgeResult(LimitJudgement::JudgeResult &result) const;
    ResultSaver::Job jobFromFields() const;
    void savedata();
    void VehicleTypeChange(const QString &select);

signals:
    // A line for the window's information label.
    void info(const QString &text);
    // A status code for the remote host.
    void statusCodeChanged(int code);
    // The judgement header and the dimension text for the sign.
    void resultAnnounced(const QString &header, const QString &dimensionText);
    // Saving: the platform upload goes before the pictures are stored; the
    // result datagram and the line's result database follow a save.
    void uploadRequested();
    void resultDatagramRequested();
    void resultDatabaseUpdateRequested(const QDateTime &saveTime);

private:
    void announceResult(const QString &dimensionText);
    void showCargoboxRows(bool show, bool enable);
    void showFenderRows(bool show, bool enable);
    void removeTemporaryPictures(const QByteArray &previousImage);

    QWidget *m_window;
    Ui::NoFramMain *ui;
    Gantrix &m_engine;
    const OperatorPrompts &m_prompts;
    MissingFieldMarks *m_missingMarks;

    int m_bodyType = 0;
    QByteArray m_imageName;
    QString m_resultPrefix; // record prefix of the passage whose result is shown
    enum class StoredRecord { None, Saved, Loaded };
    StoredRecord m_storedRecord = StoredRecord::None;
    QString m_storedTime;
    std::array<QString, 4> m_storedPictures;
};
