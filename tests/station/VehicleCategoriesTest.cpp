/*
 * Checks VehicleCategories against a hand-kept table that lists every category code with the body
 * type the engine measures it with, in list order. One test holds entries() to an empty first text
 * followed by 256 "code name" texts whose codes are distinct and follow the table. Another feeds
 * both the full text and the bare code to bodyTypeForCategory. The last covers texts outside the
 * list with bodyTypeForCategory and bodyTypeRow. The table is read at i - 1 because entry 0 of the
 * list is the empty one.
 */
#include "engine/VehicleCategories.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// Every listed code with the body type the engine measures it with, in list order.
const char *const expectedBodyTypes[] = {
    "K10:0",
    "K11:6",
    "K12:6",
    "K13:6",
    "K14:0",
    "K15:0",
    "K16:0",
    "K17:0",
    "K18:0",
    "K20:0",
    "K21:6",
    "K22:6",
    "K23:6",
    "K24:0",
    "K25:0",
    "K26:0",
    "K27:0",
    "K28:0",
    "K30:0",
    "K31:2",
    "K32:1",
    "K33:1",
    "K34:0",
    "K38:0",
    "K39:0",
    "K40:0",
    "K41:2",
    "K42:1",
    "K43:1",
    "K49:0",
    "H10:0",
    "H11:0",
    "H12:0",
    "H13:0",
    "H14:0",
    "H15:0",
    "H16:0",
    "H17:8",
    "H18:0",
    "H19:0",
    "H1A:0",
    "H1B:0",
    "H1C:0",
    "H1D:10",
    "H1E:0",
    "H1F:0",
    "H1G:0",
    "H20:0",
    "H21:0",
    "H22:0",
    "H23:0",
    "H24:0",
    "H25:0",
    "H26:0",
    "H27:8",
    "H28:0",
    "H29:0",
    "H2A:0",
    "H2B:0",
    "H2C:0",
    "H2D:10",
    "H2E:0",
    "H2F:0",
    "H2G:0",
    "H30:0",
    "H31:0",
    "H32:0",
    "H33:0",
    "H34:0",
    "H35:0",
    "H37:8",
    "H38:0",
    "H39:0",
    "H3A:0",
    "H3B:0",
    "H3C:0",
    "H3D:10",
    "H3F:0",
    "H3G:0",
    "H40:0",
    "H41:0",
    "H42:0",
    "H43:0",
    "H44:0",
    "H45:0",
    "H46:0",
    "H47:3",
    "H4A:0",
    "H4B:0",
    "H4C:0",
    "H4F:0",
    "H4G:0",
    "H50:0",
    "H51:0",
    "H52:0",
    "H53:0",
    "H54:0",
    "H55:0",
    "H5B:0",
    "H5C:0",
    "Q10:7",
    "Q11:7",
    "Q12:7",
    "Q20:7",
    "Q21:7",
    "Q22:7",
    "Q30:7",
    "Q31:7",
    "Q32:7",
    "Z11:0",
    "Z12:0",
    "Z21:0",
    "Z22:0",
    "Z31:0",
    "Z32:0",
    "Z41:0",
    "Z42:0",
    "Z51:0",
    "Z52:0",
    "Z71:0",
    "Z72:0",
    "D11:0",
    "D12:0",
    "M10:0",
    "M11:0",
    "M12:0",
    "M13:0",
    "M14:0",
    "M15:0",
    "M20:0",
    "M21:0",
    "M22:0",
    "N11:0",
    "T11:0",
    "T20:0",
    "T21:0",
    "T22:0",
    "T23:0",
    "J11:0",
    "J12:0",
    "J13:0",
    "G10:3",
    "G11:3",
    "G12:3",
    "G13:3",
    "G14:4",
    "G15:15",
    "G16:3",
    "G17:3",
    "G18:3",
    "G19:3",
    "G1A:15",
    "G1B:3",
    "G1C:4",
    "G1D:3",
    "G1E:3",
    "G1F:3",
    "G20:3",
    "G21:3",
    "G22:3",
    "G23:3",
    "G24:4",
    "G25:15",
    "G26:3",
    "G27:3",
    "G28:3",
    "G29:3",
    "G2A:15",
    "G2B:3",
    "G2C:4",
    "G2D:3",
    "G2E:3",
    "G2F:3",
    "G30:3",
    "G31:3",
    "G32:3",
    "G33:3",
    "G34:4",
    "G35:3",
    "G36:3",
    "G37:3",
    "G38:3",
    "G3A:15",
    "G3B:3",
    "G3C:4",
    "G3D:3",
    "G3E:3",
    "G3F:3",
    "B10:3",
    "B11:3",
    "B12:3",
    "B13:3",
    "B14:4",
    "B15:15",
    "B16:3",
    "B17:3",
    "B18:3",
    "B19:3",
    "B1A:3",
    "B1B:3",
    "B1C:3",
    "B1D:3",
    "B1E:10",
    "B1F:3",
    "B1G:3",
    "B1H:3",
    "B1J:3",
    "B1K:10",
    "B1U:3",
    "B1V:3",
    "B1W:3",
    "B20:3",
    "B21:3",
    "B22:3",
    "B23:3",
    "B24:4",
    "B25:15",
    "B26:3",
    "B27:3",
    "B28:3",
    "B29:3",
    "B2A:3",
    "B2B:3",
    "B2C:3",
    "B2D:3",
    "B2E:10",
    "B2F:3",
    "B2G:3",
    "B2H:3",
    "B2J:3",
    "B2K:10",
    "B2U:3",
    "B2V:3",
    "B2W:3",
    "B30:3",
    "B31:3",
    "B32:3",
    "B33:3",
    "B34:4",
    "B35:3",
    "B36:3",
    "B37:3",
    "B38:3",
    "B39:3",
    "B3C:3",
    "B3D:3",
    "B3E:10",
    "B3F:3",
    "B3G:3",
    "B3H:3",
    "B3J:3",
    "B3K:10",
    "B3U:3",
    "B3V:3",
    "B3W:3",
    "X99:0",
};

} // namespace

TEST(VehicleCategories, ListHasItsEntriesInOrderWithTheEmptyEntryFirst)
{
    const QStringList &entries = VehicleCategories::entries();
    // The size is checked twice, as a fixed number and against the table, so a list entry added
    // without a table row fails here as an ASSERT, before the loop below reads expectedBodyTypes
    // past its end.
    ASSERT_EQ(entries.size(), 257);
    ASSERT_EQ(std::size(expectedBodyTypes) + 1, size_t(entries.size()));
    EXPECT_TRUE(entries.first().isEmpty());
    EXPECT_EQ(entries.at(1), QStringLiteral("K10 大型客车"));
    EXPECT_EQ(entries.at(2), QStringLiteral("K11 大型普通客车"));
    EXPECT_TRUE(entries.contains(QStringLiteral("H31 轻型普通货车")));
    EXPECT_TRUE(entries.contains(QStringLiteral("G1C 重型平板自卸全挂车")));
    EXPECT_TRUE(entries.contains(QStringLiteral("H47 微型仓栅式货车")));
    EXPECT_EQ(entries.last(), QStringLiteral("X99 其他"));

    QSet<QString> codes;
    for (int i = 1; i < entries.size(); ++i) {
        const QString &e = entries.at(i);
        // At least five characters keep at(3) and mid(4) in range: a three-character code, one
        // space, then a name with no spaces. For "K10 大型客车", at(3) is the space and mid(4) is
        // "大型客车".
        ASSERT_GT(e.size(), 4) << i;
        EXPECT_EQ(e.at(3), u' ') << e.toStdString();
        EXPECT_FALSE(e.mid(4).contains(u' ')) << e.toStdString();
        // section(':', 0, 0) keeps the part before the first colon, so the row "H1D:10" yields the
        // code "H1D".
        const QString expected = QString::fromLatin1(expectedBodyTypes[i - 1]).section(u':', 0, 0);
        EXPECT_EQ(VehicleCategories::codeOf(e), expected) << "entry " << i;
        codes.insert(VehicleCategories::codeOf(e));
    }
    // 256 distinct codes from 256 non-empty entries means no code is listed twice.
    EXPECT_EQ(codes.size(), 256);
}

TEST(VehicleCategories, EveryEntryMapsToItsBodyType)
{
    const QStringList &entries = VehicleCategories::entries();
    for (int i = 1; i < entries.size(); ++i) {
        const QString row = QString::fromLatin1(expectedBodyTypes[i - 1]);
        // section(':', 1) keeps everything after the first colon, so "H1D:10" gives "10" and
        // toInt() gives 10.
        const int expected = row.section(u':', 1).toInt();
        EXPECT_EQ(VehicleCategories::bodyTypeForCategory(entries.at(i)), expected)
            << entries.at(i).toStdString();
        // The code alone maps the same way as the full text.
        EXPECT_EQ(VehicleCategories::bodyTypeForCategory(row.section(u':', 0, 0)), expected)
            << row.toStdString();
    }
}

TEST(VehicleCategories, TextsOutsideTheListFollowTheRules)
{
    const struct {
        const char *text;
        int bodyType;
        int row;
    } cases[] = {
        { "", 0, 12 },
        { "X99 其他", 0, 12 },
        { "G1C 重型平板自卸全挂车", 4, 8 }, // listed for row 9 too, row 8 comes first
        { "H1D", 10, 9 },
        { "B10", 3, 10 },
        { "BZZ anything", 3, 10 },
        { "G", 3, 10 },
        { "Q11", 7, 11 },
        { "Q99", 7, 11 },
        { "h31", 0, 12 }, // codes compare exactly
        { "b15", 0, 12 },
        { "H3", 0, 12 },
        { "H470", 3, 6 }, // only the first three characters count
        { " H31", 0, 12 },
    };
    // Each text goes through both functions. An unlisted code whose first letter is B, G or Q
    // still takes that group's values ("BZZ anything", "G" and "Q99"). A lower-case code or a
    // leading space falls to the same body type 0 and row 12 as the empty text.
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(VehicleCategories::bodyTypeForCategory(text), c.bodyType) << c.text;
        EXPECT_EQ(VehicleCategories::bodyTypeRow(text), c.row) << c.text;
    }
}
