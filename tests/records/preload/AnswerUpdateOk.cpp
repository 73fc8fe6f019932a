// Loaded into the station program (LD_PRELOAD) by the start-up process tests:
// an operator who answers the update question with OK as soon as it is shown
// and cancels every other dialog (the login), noting each one's title the way
// the program's unattended runs do. Nothing else of the program is touched.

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
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (!dialog || !dialog->isWindow())
            return false;
        QPointer<QDialog> shown(dialog);
        QTimer::singleShot(0, dialog, [shown] {
            if (!shown)
                return;
            qInfo().noquote() << "shown:" << shown->windowTitle()
                              << (shown->isVisible() ? "(visible)" : "(not visible)");
            auto *box = qobject_cast<QMessageBox *>(shown.data());
            if (box && box->objectName() == QLatin1String("updateQuestion")) {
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
};

void installOperator()
{
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new TestOperator(app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installOperator)
