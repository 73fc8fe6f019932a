// Loaded into the station program (LD_PRELOAD) by the start-up process tests:
// an operator who closes every dialog of the start as soon as it is shown, as
// if its cancel button had been pressed, and notes each one's title
// ("shown: <title> (visible)"), so that the process ends on its own with its
// exit code. With GANTRIX_TEST_OPERATOR_ANSWER=ok in the program's environment
// the operator answers the update question with OK instead. Nothing else of
// the program is touched.

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace {

class TestOperator : public QObject
{
public:
    TestOperator(bool answersUpdateOk, QObject *parent)
        : QObject(parent)
        , m_answersUpdateOk(answersUpdateOk)
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (!dialog || !dialog->isWindow())
            return false;
        QPointer<QDialog> shown(dialog);
        const bool answersOk = m_answersUpdateOk;
        QTimer::singleShot(0, dialog, [shown, answersOk] {
            if (!shown)
                return;
            qInfo().noquote() << "shown:" << shown->windowTitle()
                              << (shown->isVisible() ? "(visible)" : "(not visible)");
            auto *box = qobject_cast<QMessageBox *>(shown.data());
            if (answersOk && box && box->objectName() == QLatin1String("updateQuestion")) {
                if (QAbstractButton *ok = box->button(QMessageBox::Ok)) {
                    qInfo().noquote() << "operator: OK on" << box->windowTitle();
                    ok->click();
                    return;
                }
            }
            shown->reject();
        });
        return false;
    }

private:
    bool m_answersUpdateOk;
};

void installOperator()
{
    QCoreApplication *app = QCoreApplication::instance();
    const bool answersOk = qgetenv("GANTRIX_TEST_OPERATOR_ANSWER") == "ok";
    app->installEventFilter(new TestOperator(answersOk, app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installOperator)
