// The job fields of the main window hold no more than their MEASURE columns.
#include "StationWindowFixture.h"

#include "station/JobFieldLimits.h"

#include <QComboBox>
#include <QLineEdit>

using namespace stationtest;

TEST_F(StationWindowTest, JobFieldsTakeNoMoreThanTheirColumnsHold)
{
    open();
    struct Case {
        const char *field;
        int limit;
    } cases[] = {
        { "le_Serialnumber", 20 },
        { "le_plateNo", 20 },
        { "le_VIN", 20 },
        { "cb_VehicleType", 30 },
        { "cb_PlateNoType", 2 },
        { "le_VehicleOwner", 30 },
        { "le_CheckNo", 9 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(JobFieldLimits::maxLength(c.field), c.limit);
        QLineEdit *edit = window->findChild<QLineEdit *>(QString::fromLatin1(c.field));
        if (!edit)
            edit = child<QComboBox>(c.field)->lineEdit();
        ASSERT_NE(edit, nullptr);
        edit->setEnabled(true);
        edit->clear();
        edit->setFocus();
        // Typed key by key: the keys past the limit are not taken.
        QTest::keyClicks(edit, QString(c.limit + 15, QLatin1Char('7')));
        EXPECT_EQ(edit->text(), QString(c.limit, QLatin1Char('7')));
        // Text from elsewhere (a platform answer, a stored record) as well.
        edit->setText(QString(c.limit + 5, QChar(u'苏')));
        EXPECT_LE(edit->text().size(), c.limit);
    }
    // The inspection count is a number.
    auto *count = child<QLineEdit>("le_CheckNo");
    count->clear();
    QTest::keyClicks(count, "2a-3");
    EXPECT_EQ(count->text(), "23");
}
