#pragma once

#include <QString>
#include <QStringList>

// The station's vehicle categories: the list the operator chooses from and the
// engine body type each category is measured with. The window's category box,
// the report and the command-line tool all use this one table.
//
// A category text is a three-character code, one blank and the Chinese name,
// for example "K11 大型普通客车". Only the code (the first three characters of
// the text) is ever interpreted; any text may be given, also one that is not
// in the list.
class VehicleCategories
{
public:
    // Entries of the list, entry 0 (the empty text, no category) included.
    static constexpr int Count = 257;

    // The list in its order: "", "K10 大型客车", ..., "X99 其他".
    static const QStringList &entries();

    // The code of a category text: its first three characters.
    static QString codeOf(const QString &categoryText);

    // The row of the body-type rule table that decides for a category text:
    // 1 to 9 for the rows of listed codes, 10 for other G and B codes, 11 for
    // Q codes and 12 for anything else (also the empty text).
    static int bodyTypeRow(const QString &categoryText);

    // The engine body type for a category text or code.
    static int bodyTypeForCategory(const QString &categoryText);

    // Body types measured as a trailer (3, 4, 5, 10, 15): their result is the
    // cargo body's size.
    static bool isTrailerBody(int bodyType);
};
