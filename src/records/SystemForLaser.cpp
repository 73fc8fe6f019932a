/*
 * Builds the frameless login dialog and checks the typed name and password through LoginThrottle
 * and UserAccounts. On success it records the control mode and opens the main window through a
 * factory set beforehand with setMainWindowFactory. The factory and the window it created live in
 * function-local statics shared by every dialog. Having no frame, the dialog moves and resizes
 * itself: a press on its empty area starts either a system resize near the border or a drag that
 * mouseMoveEvent follows until release.
 */
#include "records/SystemForLaser.h"

#include "foundation/LoggingCategories.h"
#include "foundation/UserSettings.h"
#include "records/LoginSession.h"
#include "records/LoginThrottle.h"
#include "records/UserAccounts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// One factory for the whole program; while it is empty, a login creates no window.
SystemForLaser::MainWindowFactory &factory()
{
    static SystemForLaser::MainWindowFactory instance;
    return instance;
}

QPointer<QWidget> &createdWindow()
{
    // QPointer turns null once the window is destroyed, so mainWindow() then returns null instead
    // of a dangling pointer.
    static QPointer<QWidget> window;
    return window;
}

const QString windowTitleText = QStringLiteral("车辆外廓尺寸测量系统");
const QString netmodeKey = QStringLiteral("V1.0/Netmode");

QLabel *errorLabel(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color: red;"));
    label->hide();
    return label;
}

} // namespace

void SystemForLaser::setMainWindowFactory(MainWindowFactory f)
{
    factory() = std::move(f);
}

QWidget *SystemForLaser::mainWindow()
{
    return createdWindow();
}

Qt::Edges SystemForLaser::borderAt(const QPoint &pos, const QSize &size)
{
    constexpr int inner = 18;
    constexpr int outer = 22;
    const auto inBand = [](int distance) { return distance >= inner && distance <= outer; };
    // inside() rules out the outer margin: a point closer than 18 pixels to any edge gets no edge
    // at all.
    const auto inside = [](int distance) { return distance >= inner; };

    const int left = pos.x();
    const int right = size.width() - 1 - pos.x();
    const int top = pos.y();
    const int bottom = size.height() - 1 - pos.y();
    // Only points on the inner frame count, not the margin outside it.
    if (!inside(left) || !inside(right) || !inside(top) || !inside(bottom))
        return {};

    // Left wins over right and top over bottom. At 420×288, pos (20, 20) gives the top-left
    // corner, pos (100, 20) only TopEdge, and pos (10, 50) nothing.
    Qt::Edges edges;
    if (inBand(left))
        edges |= Qt::LeftEdge;
    else if (inBand(right))
        edges |= Qt::RightEdge;
    if (inBand(top))
        edges |= Qt::TopEdge;
    else if (inBand(bottom))
        edges |= Qt::BottomEdge;
    return edges;
}

SystemForLaser::SystemForLaser(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SystemForLaser"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setFixedSize(420, 288);
    setWindowIcon(QIcon(QStringLiteral(":/Corvanta/Resources/truck.svg")));
    setWindowTitle(windowTitleText);

    auto *title = new QLabel(windowTitleText, this);
    title->setObjectName(QStringLiteral("lb_Title"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral(
        "background-color: #0000FF; color: white; font-family: \"微软雅黑\"; font-size: 32px;"));

    le_UserName = new QLineEdit(this);
    le_UserName->setObjectName(QStringLiteral("le_UserName"));
    le_UserName->setPlaceholderText(QStringLiteral("请输入用户名"));
    le_Password = new QLineEdit(this);
    le_Password->setObjectName(QStringLiteral("le_Password"));
    le_Password->setPlaceholderText(QStringLiteral("请输入密码"));
    le_Password->setEchoMode(QLineEdit::Password);

    lb_UserNameError = errorLabel(UserAccounts::text(UserAccounts::Outcome::NoSuchUser),
        QStringLiteral("lb_UserNameError"), this);
    lb_PasswordError = errorLabel(UserAccounts::text(UserAccounts::Outcome::WrongPassword),
        QStringLiteral("lb_PasswordError"), this);

    cb_LocalControl = new QCheckBox(QStringLiteral("本地控制模式"), this);
    cb_LocalControl->setObjectName(QStringLiteral("cb_LocalControl"));
    // With no stored value, the default "1" converts to true, so local control starts checked; a
    // stored "0" converts to false.
    cb_LocalControl->setChecked(UserSettings::value(netmodeKey, QStringLiteral("1")).toBool());

    btn_login = new QPushButton(QStringLiteral("登录"), this);
    btn_login->setObjectName(QStringLiteral("btn_login"));
    btn_login->setDefault(true);
    btn_cancel = new QPushButton(QStringLiteral("退出"), this);
    btn_cancel->setObjectName(QStringLiteral("btn_cancel"));

    auto *form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("用户名："), this), 0, 0);
    form->addWidget(le_UserName, 0, 1);
    form->addWidget(lb_UserNameError, 0, 2);
    form->addWidget(new QLabel(QStringLiteral("密  码："), this), 1, 0);
    form->addWidget(le_Password, 1, 1);
    form->addWidget(lb_PasswordError, 1, 2);
    form->addWidget(cb_LocalControl, 2, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn_login);
    buttons->addWidget(btn_cancel);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->addWidget(title);
    layout->addStretch();
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    form->setContentsMargins(40, 0, 20, 0);

    connect(btn_login, &QPushButton::clicked, this, &SystemForLaser::login);
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::close);
}

void SystemForLaser::login()
{
    LoginThrottle &throttle = LoginThrottle::shared();
    lb_UserNameError->hide();
    const QString name = le_UserName->text();
    // A name that is still locked out is refused before its password is checked at all, and the
    // remaining wait is shown.
    if (const qint64 wait = throttle.remainingMs(name)) {
        showLoginError(LoginThrottle::waitText(wait));
        return;
    }
    const UserAccounts::Outcome outcome = UserAccounts::signIn(name, le_Password->text());
    switch (outcome) {
    case UserAccounts::Outcome::Done:
        throttle.recordSuccess(name);
        break;
    case UserAccounts::Outcome::NoSuchUser:
    case UserAccounts::Outcome::WrongPassword:
        // An unknown user and a wrong password look the same from outside.
        throttle.recordFailure(name);
        // The failure just recorded may itself start a lockout; in that case the wait replaces the
        // generic failure text.
        if (const qint64 wait = throttle.remainingMs(name))
            showLoginError(LoginThrottle::waitText(wait));
        else
            showLoginError(LoginThrottle::failureText());
        return;
    default:
        // The lookup failed; the reason is in the database log.
        return;
    }

    lb_UserNameError->hide();
    lb_PasswordError->hide();
    const bool local = cb_LocalControl->isChecked();
    // The checkbox means local control, so the session's remote flag is its inverse. The stored
    // "1" or "0" is what the constructor reads back at the next start.
    LoginSession::setRemoteControl(!local);
    UserSettings::setValue(netmodeKey, local ? QStringLiteral("1") : QStringLiteral("0"));
    qCInfo(lcStation) << "logged in:" << name << LoginSession::role()
                      << (local ? "local control" : "remote control");

    // With no factory set, the login still succeeds and the dialog is accepted without opening a
    // window.
    if (factory()) {
        QWidget *window = factory()();
        createdWindow() = window;
        if (window)
            window->show();
    }
    // done() closes the dialog; a close() here would also report a rejection.
    done(QDialog::Accepted);
}

void SystemForLaser::showLoginError(const QString &text)
{
    // Every login message, including the throttle's wait text, goes to the password label, so the
    // user name label stays hidden.
    lb_PasswordError->setText(text);
    lb_PasswordError->show();
}

void SystemForLaser::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Presses on child widgets such as the line edits and buttons keep their normal handling; only
    // the dialog's own empty area starts a resize or a drag.
    if (event->button() != Qt::LeftButton || childAt(pos)) {
        QDialog::mousePressEvent(event);
        return;
    }
    const Qt::Edges edges = borderAt(pos, size());
    // When the platform cannot start a system resize, the press falls through to a plain drag.
    if (edges && windowHandle() && windowHandle()->startSystemResize(edges))
        return;
    dragging = true;
    // The offset between the cursor and the frame's corner is kept, so the window stays in the
    // same place under the cursor while it moves.
    dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
}

void SystemForLaser::mouseMoveEvent(QMouseEvent *event)
{
    // Moves only while a drag was started by a press and the left button is still held.
    if (dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - dragOffset);
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void SystemForLaser::mouseReleaseEvent(QMouseEvent *event)
{
    // Any release ends a drag, whichever button it is.
    dragging = false;
    QDialog::mouseReleaseEvent(event);
}
