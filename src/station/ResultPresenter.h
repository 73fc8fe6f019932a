#pragma once

#include "platform/LimitJudgement.h"
#include "station/ResultSaver.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <array>
#include <functional>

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
    // The serial number of the stored record shown (loaded or just saved).
    QString storedSerial() const { return m_storedSerial; }
    QString storedTime() const { return m_storedTime; }
    const std::array<QString, 4> &storedPictures() const { return m_storedPictures; }
    void showLoadedRecord(
        const QString &serial, const QString &storedTime, const std::array<QString, 4> &pictures);
    void clearStoredRecord();

    // A measured result is shown that has not been saved.
    bool hasUnsavedResult() const { return m_resultShown && m_storedRecord == StoredRecord::None; }
    // Before an unsaved result is thrown away: asks the operator in local
    // control mode ("No" keeps it); true when it may go.
    bool confirmDiscard() const;
    // Throws an unsaved result away: its measured values, its pictures and
    // the save button. A saved result stays as it is.
    void discardResult();

    // The passage whose result is shown next: its picture name and record
    // prefix. The camera pictures taken as it left the lane become its own.
    void takePassage(const QByteArray &imageName, const QString &recordPrefix);
    // A new measurement: the shown passage is forgotten and its temporary
    // camera pictures removed.
    void forgetPassage();
    // The camera pictures of the shown passage (empty where none was taken).
    const std::array<QString, 2> &cameraPictures() const { return m_cameraPictures; }
    // Camera pictures taken but not yet given to a result; a new passage
    // starts without them.
    static void removeUnclaimedCameraPictures();
    // Which picture of a camera (1, 2) is still being taken (its request
    // number, 0 for none): a passage whose picture is on its way takes it
    // when it comes (pictureTaken).
    void setPictureInFlight(std::function<int(int camera)> inFlight)
    {
        m_pictureInFlight = std::move(inFlight);
    }
    void pictureTaken(int camera, int ticket, bool taken);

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
    void claimCameraPictures();
    void claimCameraPicture(int index);

    QWidget *m_window;
    Ui::NoFramMain *ui;
    Gantrix &m_engine;
    const OperatorPrompts &m_prompts;
    MissingFieldMarks *m_missingMarks;

    int m_bodyType = 0;
    QByteArray m_imageName;
    QString m_resultPrefix; // record prefix of the passage whose result is shown
    bool m_resultShown = false; // a measured result of a passage is shown
    std::array<QString, 2> m_cameraPictures; // the shown passage's camera pictures
    std::function<int(int)> m_pictureInFlight;
    std::array<int, 2> m_awaitedPictures {}; // requests whose pictures are the passage's
    enum class StoredRecord { None, Saved, Loaded };
    StoredRecord m_storedRecord = StoredRecord::None;
    QString m_storedSerial;
    QString m_storedTime;
    std::array<QString, 4> m_storedPictures;
};
