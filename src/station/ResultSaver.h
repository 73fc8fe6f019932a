#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

// Stores a measured result (`savedata`): checks the job, resolves a repeated
// serial number, files the pictures, writes one MEASURE row and appends the
// summary line to the passage's front record. Takes the window's values as
// plain texts, so it runs without widgets.
//
// Replacing the row of a repeated serial number is one transaction: the old
// row goes only when the new one is stored. A failed save keeps the old row
// and says so in the returned info text. Saving the same result again keeps
// the pictures filed the first time (and, for the same passage, those whose
// temporary files are gone); stored pictures that no row refers to any more
// are removed. A job without a serial number is never stored. A stored
// measurement is sealed (MeasureSeal) once its front record has its line.
class ResultSaver
{
public:
    // The window's job and result fields, as their texts.
    struct Job {
        QString serialNumber; // le_Serialnumber
        QString plate; // le_plateNo
        QString plateType; // cb_PlateNoType's text
        QString category; // cb_VehicleType's text
        QString vin; // le_VIN
        QString owner; // le_VehicleOwner
        QString checkNo; // le_CheckNo
        int checkType = 0; // cb_CheckType index, 1 = new vehicle ("新车检测")
        QString operatorName; // the logged-in user

        QString length, width, height; // le_length, le_width, le_height
        QString lengthM, widthM, heightM; // le_length_m, le_width_m, le_height_m
        QString leftFender, rightFender; // le_LeftFender, le_RightFender
        QString leftFenderM, rightFenderM; // le_LeftFender_m, le_RightFender_m
        QString cargoLength, cargoWidth; // le_CargoboxLength, le_CargoboxWidth
        QString cargoLengthM, cargoWidthM; // le_CargoboxLength_m, le_CargoboxWidth_m

        bool measureWeight = false; // weighing on: otherwise NULL weights
        QString weight, weightM; // le_TotalWeight, le_TotalWeight_m
        bool axleDistance = false; // axle-distance measuring on: otherwise NULL distances
        std::array<QString, 4> axis, axisM; // le_AxisDis1..4, le_AxisDis1_m..4_m
    };

    // Where the passage and its pictures are, and how to talk to the operator.
    struct Context {
        QString recordPrefix; // the engine's record prefix of the passage
        QString imageName; // the profile pictures' base name from ScanComplete
        QString imageTempDir; // temporary pictures ("C:\GxTemp\")
        QString dataImagesDir; // stored pictures ("D:\DataImages\")
        bool remoteControl = false; // no questions, no message boxes
        QDateTime now; // the time of saving
        // Local control mode only: a Yes/No question (true = Yes) and a warning.
        std::function<bool(const QString &title, const QString &text)> ask;
        std::function<void(const QString &title, const QString &text)> warn;
        // Runs after the job checks and before the pictures are filed (the
        // platform upload in platform network mode).
        std::function<void()> beforePictures;
        // The camera pictures the passage's vehicle was taken in (empty: none
        // was taken). Without them the temporary "1.jpg" and "2.jpg" are filed.
        std::optional<std::array<QString, 2>> cameraPictures;
        // The stored pictures of this very result from an earlier save: saved
        // again, the result keeps them (nothing is taken or copied anew).
        std::array<QString, 4> keptPictures;
    };

    struct Outcome {
        bool saved = false; // the MEASURE row was written
        bool stopped = false; // refused or declined: nothing was written
        int statusCode = 0; // the window's statusCode after saving, 0 = unchanged
        QString infoText; // for lb_InfoLabel; empty = unchanged
        std::array<QString, 4> picturePaths; // stored pictures, empty where missing
        QString storedTime; // "yyyy年MM月dd日hh:mm"
        bool storedRecord = false;
        QString stationName, lineCode; // from SETTING
        QString timeText; // "yyyy-MMdd hh:mm"
        QString sealDigest; // the stored record's seal, short form; empty when not sealed
    };

    static constexpr int IncompleteJobStatus = 7;
    static constexpr int RepeatedSerialStatus = 8;
    static constexpr int SavedStatus = 9;

    static Outcome savedata(const Job &job, const Context &context, QSqlDatabase db);

    static bool jobComplete(const Job &job);
    // The object names of the fields a complete job needs that are empty, in
    // the order the window shows them.
    static QStringList missingFields(const Job &job);
    // The picture stamp of a time: "yyyyMMdd_hhmmss$".
    static QString pictureStamp(const QDateTime &time);
    static QString timeText(const QDateTime &time);
    static QString recordPaths(const QString &recordPrefix);
    static QString summaryLine(const Job &job, const Outcome &outcome);

private:
    static void readStationIdentity(QSqlDatabase db, Outcome &outcome);
    static bool insertRow(QSqlDatabase db, const Job &job, const Context &context,
        const Outcome &outcome, bool replaceOld);
    static bool appendSummaryLine(const QString &frontRecord, const QString &line);
};
