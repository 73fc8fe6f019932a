// Loaded into the station program (LD_PRELOAD) by StationWindowCpuBench: the
// lane's operator who logs in once in remote-control mode, as the line's host
// expects before it drives the window over UDP. User name and password come
// from GANTRIX_BENCH_USER and GANTRIX_BENCH_PASSWORD. Once the login button is
// pressed the operator leaves the program alone: its event filter is removed,
// so nothing of it runs while the window's CPU share is measured.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace {

class LaneOperator : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (!dialog || dialog->objectName() != QLatin1String("SystemForLaser"))
            return false;
        QPointer<QDialog> shown(dialog);
        QTimer::singleShot(0, this, [this, shown] {
            if (!shown)
                return;
            auto *user = shown->findChild<QLineEdit *>(QStringLiteral("le_UserName"));
            auto *password = shown->findChild<QLineEdit *>(QStringLiteral("le_Password"));
            auto *local = shown->findChild<QCheckBox *>(QStringLiteral("cb_LocalControl"));
            auto *login = shown->findChild<QAbstractButton *>(QStringLiteral("btn_login"));
            if (!user || !password || !local || !login) {
                qWarning() << "bench operator: the login dialog has not the expected fields";
                return;
            }
            user->setText(qEnvironmentVariable("GANTRIX_BENCH_USER", QStringLiteral("admin")));
            password->setText(
                qEnvironmentVariable("GANTRIX_BENCH_PASSWORD", QStringLiteral("123456")));
            local->setChecked(false);
            qInfo() << "bench operator: logging in for remote control";
            QCoreApplication::instance()->removeEventFilter(this);
            login->click();
            deleteLater();
        });
        return false;
    }
};

void installOperator()
{
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new LaneOperator(app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installOperator)
