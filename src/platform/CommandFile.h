#pragma once

#include "platform/CommandFileReader.h"
#include "platform/VehicleJob.h"

#include <QString>

#include <optional>

// The command file "TestCmd.flag" that the line's host program drops into the
// command folder: one inspection job in section "检测信息".
class CommandFile
{
public:
    static QString fileName(); // "TestCmd.flag"
    static QString sectionName(); // "检测信息"

    // The command folder of the setting "V1.0/CommandNetFilePath", mapped to
    // the local file system.
    static QString commandFolder();
    static QString path(const QString &folder);
    static bool exists(const QString &folder);

    // The job of the file in the folder; std::nullopt when there is no
    // readable file. The file stays where it is.
    static std::optional<VehicleJob> readVehicleJob(const QString &folder);
    // Every job field the command file sets, with the file's defaults for
    // missing keys. The category selects a list entry by its name.
    static VehicleJob vehicleJob(const CommandFileReader::Document &document);

    // Deletes the file, taking the command; false when there was none.
    static bool consume(const QString &folder);
};
