/*
 * Gives the category box a string list model of VehicleCategories::entries() and a
 * case-insensitive completer over it. attach builds both with the box as parent, so they are
 * deleted with it.
 */
#include "station/VehicleCategoryModel.h"

#include "engine/VehicleCategories.h"

#include <QComboBox>
#include <QCompleter>
#include <QStringListModel>

QStringListModel *VehicleCategoryModel::createModel(QObject *parent)
{
    return new QStringListModel(VehicleCategories::entries(), parent);
}

QCompleter *VehicleCategoryModel::createCompleter(QAbstractItemModel *model, QObject *parent)
{
    auto *completer = new QCompleter(model, parent);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setMaxVisibleItems(MaxVisibleCompletions);
    return completer;
}

void VehicleCategoryModel::attach(QComboBox *box)
{
    // The box must be editable for its completer to be used.
    box->setEditable(true);
    QStringListModel *model = createModel(box);
    box->setModel(model);
    box->setCompleter(createCompleter(model, box));
}
