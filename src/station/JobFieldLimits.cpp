#include "station/JobFieldLimits.h"

#include "foundation/LoggingCategories.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QWidget>

#include <cstring>

// The owner unit's column is declared varchar(3) but has always held unit
// names; it takes the 30 characters of the same column in MEASURE_QB.
static const JobFieldLimits::Limit jobFieldLimitTable[] = {
    { "le_Serialnumber", 20 },
    { "le_plateNo", 20 },
    { "le_VIN", 20 },
    { "cb_VehicleType", 30 },
    { "cb_PlateNoType", 2 },
    { "le_VehicleOwner", 30 },
    { "le_CheckNo", 9 },
};

int JobFieldLimits::maxLength(const char *field)
{
    for (const Limit &limit : jobFieldLimitTable) {
        if (std::strcmp(limit.field, field) == 0)
            return limit.maxLength;
    }
    return 0;
}

void JobFieldLimits::apply(QWidget *window)
{
    for (const Limit &limit : jobFieldLimitTable) {
        const QString name = QString::fromLatin1(limit.field);
        QLineEdit *edit = window->findChild<QLineEdit *>(name);
        if (!edit) {
            if (auto *box = window->findChild<QComboBox *>(name))
                edit = box->lineEdit();
        }
        if (!edit) {
            qCWarning(lcStation) << "job field" << name << "not found";
            continue;
        }
        edit->setMaxLength(limit.maxLength);
    }
    // The inspection count is stored in an integer column.
    if (auto *count = window->findChild<QLineEdit *>(QStringLiteral("le_CheckNo"))) {
        count->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,9}")), count));
    }
}
