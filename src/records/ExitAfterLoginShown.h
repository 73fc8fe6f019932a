#pragma once

class QDialog;

// Unattended runs of the whole program (GANTRIX_EXIT_AFTER_LOGIN_SHOWN=1):
// every modal dialog of the start - the login dialog, the update question and
// the database failure boxes - is shown and closed again at once, as if the
// operator had pressed its cancel button, so the process ends on its own with
// its exit code.
class ExitAfterLoginShown
{
public:
    static constexpr const char *VariableName = "GANTRIX_EXIT_AFTER_LOGIN_SHOWN";

    // True when the variable is set to 1.
    static bool requested();

    // dialog.exec(); in an unattended run the dialog is rejected as soon as its
    // event loop runs, after it was shown. The shown dialog's title is logged.
    static int exec(QDialog &dialog);
};
