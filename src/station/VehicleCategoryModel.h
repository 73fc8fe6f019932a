#pragma once

#include <QString>

class QAbstractItemModel;
class QComboBox;
class QCompleter;
class QObject;
class QStringListModel;

// The category list of the window's category box: the one category table as a
// string list model, and its completer (case-insensitive, at most 80 items).
class VehicleCategoryModel
{
public:
    static constexpr int MaxVisibleCompletions = 80;

    static QStringListModel *createModel(QObject *parent);
    static QCompleter *createCompleter(QAbstractItemModel *model, QObject *parent);

    // Makes box an editable category box over a new model and completer
    // (both owned by box).
    static void attach(QComboBox *box);
};
