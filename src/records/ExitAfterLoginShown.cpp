/*
 * Wraps QDialog::exec so an environment variable can close each dialog as soon as it shows,
 * letting unattended runs end on their own.
 */
#include "records/ExitAfterLoginShown.h"

#include "foundation/LoggingCategories.h"

#include <QDialog>
#include <QTimer>

bool ExitAfterLoginShown::requested()
{
    // Unset or non-numeric values read as 0, so only 1 enables the mode.
    return qEnvironmentVariableIntValue(VariableName) == 1;
}

int ExitAfterLoginShown::exec(QDialog &dialog)
{
    if (requested()) {
        // A zero timeout fires once exec's event loop runs, after the dialog is shown; the dialog
        // as context drops the call if it is destroyed first.
        QTimer::singleShot(0, &dialog, [&dialog] {
            qCInfo(lcStation).noquote() << "shown:" << dialog.windowTitle()
                                        << (dialog.isVisible() ? "(visible)" : "(not visible)")
                                        << "- closed for" << VariableName;
            dialog.reject();
        });
    }
    return dialog.exec();
}
