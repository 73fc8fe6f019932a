#pragma once

#include <QString>

// Where the folders and serial lines of a Windows station live on Linux.
// Every entry is a key of section "Linux" of the station file; relative folders
// are relative to the working directory.
//
//   Linux/GxTemp        profile and camera pictures ("C:\GxTemp\"), default "GxTemp"
//   Linux/DataImages    stored pictures ("D:\DataImages\"),           default "DataImages"
//   Linux/ProgramFiles  command-file folder ("c:/Program Files/"),     default "ProgramFiles"
//   Linux/Log           the log that stays (a file per day),          default "Log"
//   Linux/LogDays       days of log files kept,                        default 30
//   Linux/SerialDevice  device of serial port N, "%1" is N,          default "/dev/ttyS%1" with N-1
//   Linux/COM<N>        device of serial port N, overrides the pattern
class StationPaths
{
public:
    static QString imageTempDir();
    static QString dataImagesDir();
    static QString programFilesDir();
    static QString logDir();
    static int logKeepDays();
    // Maps a Windows folder or file path to the local one: the three folders
    // above by their prefix, other drive paths to "<drive letter>/<rest>".
    static QString fromWindowsPath(const QString &windowsPath);
    // The device path of serial port number N ("COM<N>").
    static QString serialDevice(int portNumber);
};
