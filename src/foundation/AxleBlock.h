#pragma once

#include <QByteArrayView>
#include <QString>

#include <vector>

// One event of the axle-distance sensor: the front distance (mm) when it
// arrived and the sensor's code character ('A', 'B' or 'C').
struct AxleEvent {
    int distance = 0;
    char code = 0;

    bool operator==(const AxleEvent &) const = default;
};

// The axle block the window appends to a passage's front record: a line "%",
// one line per event ("distance<TAB>code"), a line "%", each ended by a single
// line feed. An offline run reads the events back from between the first two
// "%" lines.
class AxleBlock
{
public:
    // The block's text for these events.
    static QByteArray text(const std::vector<AxleEvent> &events);
    // Appends the block to the file; false when it cannot be opened or written.
    static bool append(const QString &path, const std::vector<AxleEvent> &events);
    // Reads the events of the file's block and appends them to events; false
    // when the file cannot be opened. A file without a block gives no events.
    static bool read(const QString &path, std::vector<AxleEvent> &events);
    // The events of a front record's text: lines after the first line "%" up to
    // the next line "%" or the end. A line is split at tabs: the leading
    // integer of the first field is the distance, the first character of the
    // second field the code; a line without a code is skipped.
    static std::vector<AxleEvent> parse(QByteArrayView text);
    // Whether the text holds an axle block at all (a line "%"): a passage
    // measured without the axle sensor has none.
    static bool holdsBlock(QByteArrayView text);
};
