/*
 * Locates, checks, reads and deletes the command file in a command folder and turns its section
 * into a VehicleJob. Parsing is left to CommandFileReader. Reading leaves the file in place, so
 * only consume removes it, and a file that is not consumed is found again at the next check.
 */
#include "platform/CommandFile.h"

#include "foundation/LoggingCategories.h"
#include "foundation/StationPaths.h"
#include "foundation/UserSettings.h"

#include <QDir>
#include <QFile>

QString CommandFile::fileName()
{
    return QStringLiteral("TestCmd.flag");
}

QString CommandFile::sectionName()
{
    return QStringLiteral("检测信息");
}

QString CommandFile::commandFolder()
{
    // With the default "c:/Program Files/" this yields programFilesDir() plus "/", which is
    // "ProgramFiles/" unless the station file says otherwise.
    return StationPaths::fromWindowsPath(UserSettings::optionText("V1.0/CommandNetFilePath"));
}

QString CommandFile::path(const QString &folder)
{
    return QDir(folder).filePath(fileName());
}

// Only a regular file is a command; anything else under the name is logged once.
bool CommandFile::exists(const QString &folder)
{
    const QString file = path(folder);
    if (CommandFileReader::isRegularFile(file))
        return true;
    // Remembers the last path warned about, so a non-regular entry that is checked on every poll
    // is logged once. A different path is warned about anew.
    static QString reported;
    if (QFile::exists(file) && reported != file) {
        reported = file;
        qCWarning(lcPlatform) << "not a regular file, no command:" << file;
    }
    return false;
}

std::optional<VehicleJob> CommandFile::readVehicleJob(const QString &folder)
{
    const auto document = CommandFileReader::read(path(folder));
    if (!document)
        return std::nullopt;
    return vehicleJob(*document);
}

VehicleJob CommandFile::vehicleJob(const CommandFileReader::Document &document)
{
    const QString section = sectionName();
    // Values are read as text, the way a settings value converts: a list of
    // several parts (commas outside quotes) has no text and reads as empty.
    const auto text = [&](const char *key, const char *defaultValue) {
        const QVariant v
            = document.value(section, QString::fromUtf8(key), QString::fromUtf8(defaultValue));
        if (v.typeId() == QMetaType::QStringList) {
            const QStringList parts = v.toStringList();
            // A one-element list is taken as its text. Two or more parts give an empty field and a
            // warning.
            if (parts.size() == 1)
                return parts.front();
            qCWarning(lcPlatform) << "command file: value of" << key
                                  << "has commas outside quotes and reads as empty";
            return QString();
        }
        return v.toString();
    };
    VehicleJob job;
    job.serialNumber = text("检验流水号", "");
    // Only the exact value 否 gives 0; any other text, an absent key included, gives 1.
    job.checkType = text("是否新车", "") == QStringLiteral("否") ? 0 : 1;
    job.plate = text("车牌号码", "");
    job.vin = text("底盘号码", "");
    job.category = text("车辆类型", "");
    job.categoryKind = VehicleJob::CategoryKind::ListEntry;
    job.owner = text("车主单位", "");
    job.length = text("出厂长", "0");
    job.width = text("出厂宽", "0");
    job.height = text("出厂高", "0");
    job.checkCount = text("检测次数", "0");
    job.weight = text("出厂重量", "0");
    job.axleDistances[0] = text("一二轴轴距", "0");
    job.axleDistances[1] = text("二三轴轴距", "0");
    job.axleDistances[2] = text("三四轴轴距", "0");
    job.axleDistances[3] = text("四五轴轴距", "0");
    job.cargoLength = text("货箱出厂长", "0");
    job.cargoWidth = text("货箱出厂宽", "0");
    job.cargoHeight = text("货箱出厂高", "0");
    job.sideBoard = text("栏板高度", "0");
    return job;
}

bool CommandFile::consume(const QString &folder)
{
    QFile file(path(folder));
    // A missing file returns false without a log, and a failed delete returns false with one.
    // Either way the caller must not treat the command as taken.
    if (!file.exists())
        return false;
    if (!file.remove()) {
        qCWarning(lcPlatform) << "cannot delete the command file" << file.fileName();
        return false;
    }
    return true;
}
