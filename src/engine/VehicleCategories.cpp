/*
 * Holds the fixed list of vehicle categories that the operator picks from, and maps a chosen
 * category's text to a body-type number. entries builds the list once, as "code name" strings
 * behind an empty first entry. codeOf cuts such a text back to its three-character code.
 * bodyTypeRow finds the first rule row that lists the code, or else falls back to a row for other
 * G or B codes, for Q codes, or for everything else. bodyTypeForCategory turns that row into the
 * body type, and isTrailerBody tells which body types count as trailer bodies.
 */
#include "engine/VehicleCategories.h"

#include <array>

namespace {

// One category as two UTF-16 literals, so the table is a constant array and entries can pass the
// characters straight to QString::fromUtf16.
struct Entry {
    const char16_t *code;
    const char16_t *name;
};

// The category list after its empty first entry, in the order the operator sees it.
constexpr Entry categoryTable[] = {
    { u"K10", u"大型客车" },
    { u"K11", u"大型普通客车" },
    { u"K12", u"大型双层客车" },
    { u"K13", u"大型卧铺客车" },
    { u"K14", u"大型铰接客车" },
    { u"K15", u"大型越野客车" },
    { u"K16", u"大型轿车" },
    { u"K17", u"大型专用客车" },
    { u"K18", u"大型专用校车" },
    { u"K20", u"中型客车" },
    { u"K21", u"中型普通客车" },
    { u"K22", u"中型双层客车" },
    { u"K23", u"中型卧铺客车" },
    { u"K24", u"中型铰接客车" },
    { u"K25", u"中型越野客车" },
    { u"K26", u"中型轿车" },
    { u"K27", u"中型专用客车" },
    { u"K28", u"中型专用校车" },
    { u"K30", u"小型客车" },
    { u"K31", u"小型普通客车" },
    { u"K32", u"小型越野客车" },
    { u"K33", u"小型轿车" },
    { u"K34", u"小型专用客车" },
    { u"K38", u"小型专用校车" },
    { u"K39", u"小型面包车" },
    { u"K40", u"微型客车" },
    { u"K41", u"微型普通客车" },
    { u"K42", u"微型越野客车" },
    { u"K43", u"微型轿车" },
    { u"K49", u"微型面包车" },
    { u"H10", u"重型货车" },
    { u"H11", u"重型普通货车" },
    { u"H12", u"重型厢式货车" },
    { u"H13", u"重型封闭货车" },
    { u"H14", u"重型罐式货车" },
    { u"H15", u"重型平板货车" },
    { u"H16", u"重型集装厢车" },
    { u"H17", u"重型自卸货车" },
    { u"H18", u"重型特殊结构货车" },
    { u"H19", u"重型仓栅式货车" },
    { u"H1A", u"重型车辆运输车" },
    { u"H1B", u"重型厢式自卸货车" },
    { u"H1C", u"重型罐式自卸货车" },
    { u"H1D", u"重型平板自卸货车" },
    { u"H1E", u"重型集装箱自卸货车" },
    { u"H1F", u"重型特殊结构自卸货车" },
    { u"H1G", u"重型仓栅式自卸货车" },
    { u"H20", u"中型货车" },
    { u"H21", u"中型普通货车" },
    { u"H22", u"中型厢式货车" },
    { u"H23", u"中型封闭货车" },
    { u"H24", u"中型罐式货车" },
    { u"H25", u"中型平板货车" },
    { u"H26", u"中型集装厢车" },
    { u"H27", u"中型自卸货车" },
    { u"H28", u"中型特殊结构货车" },
    { u"H29", u"中型仓栅式货车" },
    { u"H2A", u"中型车辆运输车" },
    { u"H2B", u"中型厢式自卸货车" },
    { u"H2C", u"中型罐式自卸货车" },
    { u"H2D", u"中型平板自卸货车" },
    { u"H2E", u"中型集装箱自卸货车" },
    { u"H2F", u"中型特殊结构自卸货车" },
    { u"H2G", u"中型仓栅式自卸货车" },
    { u"H30", u"轻型货车" },
    { u"H31", u"轻型普通货车" },
    { u"H32", u"轻型厢式货车" },
    { u"H33", u"轻型封闭货车" },
    { u"H34", u"轻型罐式货车" },
    { u"H35", u"轻型平板货车" },
    { u"H37", u"轻型自卸货车" },
    { u"H38", u"轻型特殊结构货车" },
    { u"H39", u"轻型仓栅式货车" },
    { u"H3A", u"轻型车辆运输车" },
    { u"H3B", u"轻型厢式自卸货车" },
    { u"H3C", u"轻型罐式自卸货车" },
    { u"H3D", u"轻型平板自卸货车" },
    { u"H3F", u"轻型特殊结构自卸货车" },
    { u"H3G", u"轻型仓栅式自卸货车" },
    { u"H40", u"微型货车" },
    { u"H41", u"微型普通货车" },
    { u"H42", u"微型厢式货车" },
    { u"H43", u"微型封闭货车" },
    { u"H44", u"微型罐式货车" },
    { u"H45", u"微型自卸货车" },
    { u"H46", u"微型特殊结构货车" },
    { u"H47", u"微型仓栅式货车" },
    { u"H4A", u"微型车辆运输车" },
    { u"H4B", u"微型厢式自卸货车" },
    { u"H4C", u"微型罐式自卸货车" },
    { u"H4F", u"微型特殊结构自卸货车" },
    { u"H4G", u"微型仓栅式自卸货车" },
    { u"H50", u"低速货车" },
    { u"H51", u"普通低速货车" },
    { u"H52", u"厢式低速货车" },
    { u"H53", u"罐式低速货车" },
    { u"H54", u"自卸低速货车" },
    { u"H55", u"仓栅式低速货车" },
    { u"H5B", u"厢式自卸低速货车" },
    { u"H5C", u"罐式自卸低速货车" },
    { u"Q10", u"重型牵引车" },
    { u"Q11", u"重型半挂牵引车" },
    { u"Q12", u"重型全挂牵引车" },
    { u"Q20", u"中型牵引车" },
    { u"Q21", u"中型半挂牵引车" },
    { u"Q22", u"中型全挂牵引车" },
    { u"Q30", u"轻型牵引车" },
    { u"Q31", u"轻型半挂牵引车" },
    { u"Q32", u"轻型全挂牵引车" },
    { u"Z11", u"大型非载货专项作业车" },
    { u"Z12", u"大型载货专项作业车" },
    { u"Z21", u"中型非载货专项作业车" },
    { u"Z22", u"中型载货专项作业车" },
    { u"Z31", u"小型非载货专项作业车" },
    { u"Z32", u"小型载货专项作业车" },
    { u"Z41", u"微型非载货专项作业车" },
    { u"Z42", u"微型载货专项作业车" },
    { u"Z51", u"重型非载货专项作业车" },
    { u"Z52", u"重型载货专项作业车" },
    { u"Z71", u"轻型非载货专项作业车" },
    { u"Z72", u"轻型载货专项作业车" },
    { u"D11", u"无轨电车" },
    { u"D12", u"有轨电车" },
    { u"M10", u"三轮摩托车" },
    { u"M11", u"普通正三轮摩托车" },
    { u"M12", u"轻便正三轮摩托车" },
    { u"M13", u"正三轮载客摩托车" },
    { u"M14", u"正三轮载货摩托车" },
    { u"M15", u"侧三轮摩托车" },
    { u"M20", u"二轮摩托车" },
    { u"M21", u"普通二轮摩托车" },
    { u"M22", u"轻便二轮摩托车" },
    { u"N11", u"三轮汽车" },
    { u"T11", u"大型轮式拖拉机" },
    { u"T20", u"小型拖拉机" },
    { u"T21", u"小型轮式拖拉机" },
    { u"T22", u"手扶拖拉机" },
    { u"T23", u"手扶变形运输机" },
    { u"J11", u"轮式装载机械" },
    { u"J12", u"轮式挖掘机械" },
    { u"J13", u"轮式平地机械" },
    { u"G10", u"重型全挂车" },
    { u"G11", u"重型普通全挂车" },
    { u"G12", u"重型厢式全挂车" },
    { u"G13", u"重型罐式全挂车" },
    { u"G14", u"重型平板全挂车" },
    { u"G15", u"重型集装箱全挂车" },
    { u"G16", u"重型自卸全挂车" },
    { u"G17", u"重型仓栅式全挂车" },
    { u"G18", u"重型旅居全挂车" },
    { u"G19", u"重型专项作业全挂车" },
    { u"G1A", u"重型厢式自卸全挂车" },
    { u"G1B", u"重型罐式自卸全挂车" },
    { u"G1C", u"重型平板自卸全挂车" },
    { u"G1D", u"重型集装箱自卸全挂车" },
    { u"G1E", u"重型仓栅式自卸全挂车" },
    { u"G1F", u"重型专项作业自卸全挂车" },
    { u"G20", u"中型全挂车" },
    { u"G21", u"中型普通全挂车" },
    { u"G22", u"中型厢式全挂车" },
    { u"G23", u"中型罐式全挂车" },
    { u"G24", u"中型平板全挂车" },
    { u"G25", u"中型集装箱全挂车" },
    { u"G26", u"中型自卸全挂车" },
    { u"G27", u"中型仓栅式全挂车" },
    { u"G28", u"中型旅居全挂车" },
    { u"G29", u"中型专项作业全挂车" },
    { u"G2A", u"中型厢式自卸全挂车" },
    { u"G2B", u"中型罐式自卸全挂车" },
    { u"G2C", u"中型平板自卸全挂车" },
    { u"G2D", u"中型集装箱自卸全挂车" },
    { u"G2E", u"中型仓栅式自卸全挂车" },
    { u"G2F", u"中型专项作业自卸全挂车" },
    { u"G30", u"轻型全挂车" },
    { u"G31", u"轻型普通全挂车" },
    { u"G32", u"轻型厢式全挂车" },
    { u"G33", u"轻型罐式全挂车" },
    { u"G34", u"轻型平板全挂车" },
    { u"G35", u"轻型自卸全挂车" },
    { u"G36", u"轻型仓栅式全挂车" },
    { u"G37", u"轻型旅居全挂车" },
    { u"G38", u"轻型专项作业全挂车" },
    { u"G3A", u"轻型厢式自卸全挂车" },
    { u"G3B", u"轻型罐式自卸全挂车" },
    { u"G3C", u"轻型平板自卸全挂车" },
    { u"G3D", u"轻型集装箱自卸全挂车" },
    { u"G3E", u"轻型仓栅式自卸全挂车" },
    { u"G3F", u"轻型专项作业自卸全挂车" },
    { u"B10", u"重型半挂车" },
    { u"B11", u"重型普通半挂车" },
    { u"B12", u"重型厢式半挂车" },
    { u"B13", u"重型罐式半挂车" },
    { u"B14", u"重型平板半挂车" },
    { u"B15", u"重型集装箱半挂车" },
    { u"B16", u"重型自卸半挂车" },
    { u"B17", u"重型特殊结构半挂车" },
    { u"B18", u"重型仓栅式半挂车" },
    { u"B19", u"重型旅居半挂车" },
    { u"B1A", u"重型专项作业半挂车" },
    { u"B1B", u"重型低平板半挂车" },
    { u"B1C", u"重型车辆运输半挂车" },
    { u"B1D", u"重型罐式自卸半挂车" },
    { u"B1E", u"重型平板自卸半挂车" },
    { u"B1F", u"重型集装箱自卸半挂车" },
    { u"B1G", u"重型特殊结构自卸半挂车" },
    { u"B1H", u"重型仓栅式自卸半挂车" },
    { u"B1J", u"重型专项作业自卸半挂车" },
    { u"B1K", u"重型低平板自卸半挂车" },
    { u"B1U", u"重型中置轴旅居挂车" },
    { u"B1V", u"重型中置轴车辆运输车" },
    { u"B1W", u"重型中置轴普通挂车" },
    { u"B20", u"中型半挂车" },
    { u"B21", u"中型普通半挂车" },
    { u"B22", u"中型厢式半挂车" },
    { u"B23", u"中型罐式半挂车" },
    { u"B24", u"中型平板半挂车" },
    { u"B25", u"中型集装箱半挂车" },
    { u"B26", u"中型自卸半挂车" },
    { u"B27", u"中型特殊结构半挂车" },
    { u"B28", u"中型仓栅式半挂车" },
    { u"B29", u"中型旅居半挂车" },
    { u"B2A", u"中型专项作业半挂车" },
    { u"B2B", u"中型低平板半挂车" },
    { u"B2C", u"中型车辆运输半挂车" },
    { u"B2D", u"中型罐式自卸半挂车" },
    { u"B2E", u"中型平板自卸半挂车" },
    { u"B2F", u"中型集装箱自卸半挂车" },
    { u"B2G", u"中型特殊结构自卸半挂车" },
    { u"B2H", u"中型仓栅式自卸半挂车" },
    { u"B2J", u"中型专项作业自卸半挂车" },
    { u"B2K", u"中型低平板自卸半挂车" },
    { u"B2U", u"中型中置轴旅居挂车" },
    { u"B2V", u"中型中置轴车辆运输车" },
    { u"B2W", u"中型中置轴普通挂车" },
    { u"B30", u"轻型半挂车" },
    { u"B31", u"轻型普通半挂车" },
    { u"B32", u"轻型厢式半挂车" },
    { u"B33", u"轻型罐式半挂车" },
    { u"B34", u"轻型平板半挂车" },
    { u"B35", u"轻型自卸半挂车" },
    { u"B36", u"轻型仓栅式半挂车" },
    { u"B37", u"轻型旅居半挂车" },
    { u"B38", u"轻型专项作业半挂车" },
    { u"B39", u"轻型低平板半挂车" },
    { u"B3C", u"轻型车辆运输半挂车" },
    { u"B3D", u"轻型罐式自卸半挂车" },
    { u"B3E", u"轻型平板自卸半挂车" },
    { u"B3F", u"轻型集装箱自卸半挂车" },
    { u"B3G", u"轻型特殊结构自卸半挂车" },
    { u"B3H", u"轻型仓栅式自卸半挂车" },
    { u"B3J", u"轻型专项作业自卸半挂车" },
    { u"B3K", u"轻型低平板自卸半挂车" },
    { u"B3U", u"轻型中置轴旅居挂车" },
    { u"B3V", u"轻型中置轴车辆运输车" },
    { u"B3W", u"轻型中置轴普通挂车" },
    { u"X99", u"其他" },
};

// entries puts one empty entry in front of the table, so the table must hold exactly one entry
// fewer than Count. Adding or removing a category without changing Count stops the build here.
static_assert(std::size(categoryTable) + 1 == VehicleCategories::Count);

// The body-type rules in their order; the first row that lists a code decides.
struct BodyTypeRule {
    // Thirteen slots, the length of the longest row. Shorter rows leave their unused slots as null
    // pointers, which bodyTypeRow skips.
    std::array<const char16_t *, 13> codes;
    // The number that bodyTypeForCategory returns for every code in the row.
    int bodyType;
};

// bodyTypeRow counts these rows from 1 in this order, so row k is bodyTypeRules[k - 1] in
// bodyTypeForCategory. For example, K31 sits in row 5 and gives 2.
constexpr BodyTypeRule bodyTypeRules[] = {
    { { u"H11", u"H21", u"H31" }, 0 },
    { { u"H17", u"H27", u"H37" }, 8 },
    { { u"K11", u"K12", u"K13", u"K21", u"K22", u"K23" }, 6 },
    { { u"K32", u"K33", u"K42", u"K43" }, 1 },
    { { u"K31", u"K41" }, 2 },
    { { u"B18", u"B28", u"B36", u"G17", u"G27", u"G36", u"H47", u"B1H", u"B2H", u"B3H", u"G1E",
          u"G2E", u"G3E" },
        3 },
    { { u"B15", u"B25", u"G15", u"G25", u"G1A", u"G2A", u"G3A" }, 15 },
    { { u"B14", u"B24", u"B34", u"G14", u"G24", u"G34", u"G1C", u"G2C", u"G3C" }, 4 },
    { { u"B1E", u"B2E", u"B3E", u"B1K", u"B2K", u"B3K", u"H1D", u"H2D", u"H3D", u"G1C", u"G2C",
          u"G3C" },
        10 },
};

// The three fallback rows come right after the nine rule rows, so bodyTypeForCategory tells them
// apart by row > std::size(bodyTypeRules). A row added to bodyTypeRules must move these numbers up
// with it, or a fallback row would read a rule's body type instead of its own.
constexpr int otherTrailerRow = 10;
constexpr int tractorRow = 11;
constexpr int anythingElseRow = 12;

} // namespace

// Returns the same list on every call. A function-local static is filled by the lambda on first
// use, and C++ runs that initialisation once even when several threads call at the same time. The
// list has Count items, and each index i above 0 holds categoryTable[i - 1].
const QStringList &VehicleCategories::entries()
{
    static const QStringList list = [] {
        QStringList l;
        l.reserve(Count);
        // No category chosen. Its code is empty and matches no rule, so it falls to
        // anythingElseRow and body type 0.
        l << QString();
        // The code, one space, then the name. codeOf relies on the code coming first and being
        // three characters long.
        for (const Entry &e : categoryTable)
            l << QString::fromUtf16(e.code) + u' ' + QString::fromUtf16(e.name);
        return l;
    }();
    return list;
}

QString VehicleCategories::codeOf(const QString &categoryText)
{
    // The three-character code at the front of an entry. A shorter text gives all of itself, and
    // an empty text gives an empty code.
    return categoryText.left(3);
}

// Searches the rules row by row, then falls back on the code's first letter. "H17 …" stops in row
// 2. "B11 …" is in no row but starts with B, so it gives 10. "Q11 …" gives 11, and "K10 …" or an
// empty text gives 12.
int VehicleCategories::bodyTypeRow(const QString &categoryText)
{
    const QString code = codeOf(categoryText);
    int row = 1;
    for (const BodyTypeRule &rule : bodyTypeRules) {
        for (const char16_t *listed : rule.codes) {
            // Null slots only pad the short rows and are never compared.
            if (listed && code == QStringView(listed))
                return row;
        }
        // Counts every row passed, so a match returns the rule's 1-based position.
        ++row;
    }
    // Only G and B codes listed in no rule get here, since listed codes have already returned from
    // the loop.
    if (code.startsWith(u'G') || code.startsWith(u'B'))
        return otherTrailerRow;
    if (code.startsWith(u'Q'))
        return tractorRow;
    return anythingElseRow;
}

// Rows 1 to 9 take the body type from their rule, e.g. "K11 …" is row 3 and gives 6. The fallback
// rows give fixed numbers: 3 for other G or B codes, 7 for Q codes, and 0 for anything else,
// including the empty entry.
int VehicleCategories::bodyTypeForCategory(const QString &categoryText)
{
    const int row = bodyTypeRow(categoryText);
    // Rows start at 1, so row - 1 is a valid index whenever this holds.
    if (row <= int(std::size(bodyTypeRules)))
        return bodyTypeRules[row - 1].bodyType;
    if (row == otherTrailerRow)
        return 3;
    if (row == tractorRow)
        return 7;
    return 0;
}

// True for five body types. Four of them (3, 4, 10 and 15) are handed out by the trailer rules or
// the other-trailer fallback; the fifth is 5.
bool VehicleCategories::isTrailerBody(int bodyType)
{
    return bodyType == 3 || bodyType == 4 || bodyType == 5 || bodyType == 10 || bodyType == 15;
}
