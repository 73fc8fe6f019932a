/*
 * Maps a category code to a body type: the first three characters are looked up row by row in a
 * fixed table. Codes not listed fall back by their first letter: G or B give 3, Q gives 7, and
 * anything else, the empty string included, gives 0.
 */
#include "engine/BodyTypeMap.h"

#include <QStringList>

namespace {

struct Row {
    QStringList codes;
    int bodyType;
};

const QList<Row> &rows()
{
    static const QList<Row> table = {
        { { "H11", "H21", "H31" }, 0 },
        { { "H17", "H27", "H37" }, 8 },
        { { "K11", "K12", "K13", "K21", "K22", "K23" }, 6 },
        { { "K32", "K33", "K42", "K43" }, 1 },
        { { "K31", "K41" }, 2 },
        { { "B18", "B28", "B36", "G17", "G27", "G36", "H47", "B1H", "B2H", "B3H", "G1E", "G2E",
              "G3E" },
            3 },
        { { "B15", "B25", "G15", "G25", "G1A", "G2A", "G3A" }, 15 },
        { { "B14", "B24", "B34", "G14", "G24", "G34", "G1C", "G2C", "G3C" }, 4 },
        { { "B1E", "B2E", "B3E", "B1K", "B2K", "B3K", "H1D", "H2D", "H3D" }, 10 },
    };
    return table;
}

} // namespace

int BodyTypeMap::bodyTypeForCategory(const QString &categoryCode)
{
    // Longer texts are cut, so "B15 ..." finds 15, while "G99" is unlisted and gives 3.
    const QString code = categoryCode.left(3);
    for (const Row &row : rows()) {
        if (row.codes.contains(code))
            return row.bodyType;
    }
    if (code.startsWith(u'G') || code.startsWith(u'B'))
        return 3;
    if (code.startsWith(u'Q'))
        return 7;
    return 0;
}
