#pragma once

#include <QDialog>
#include <QPoint>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The login dialog every program run starts with. A successful login sets the
// login state, stores the chosen control mode, creates and shows the main
// window and accepts the dialog.
class SystemForLaser : public QDialog
{
    Q_OBJECT

public:
    // Creates the main window after a successful login; the window has no parent
    // and deletes itself when closed.
    using MainWindowFactory = std::function<QWidget *()>;
    static void setMainWindowFactory(MainWindowFactory factory);
    // The window created by the last successful login, if any.
    static QWidget *mainWindow();

    // The border or corner of the window system's frame reported for pos: a
    // band from 18 to 22 pixels inside each edge; no edge elsewhere.
    static Qt::Edges borderAt(const QPoint &pos, const QSize &size);

    explicit SystemForLaser(QWidget *parent = nullptr);

public slots:
    void login();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void showLoginError(const QString &text);

    QLineEdit *le_UserName = nullptr;
    QLineEdit *le_Password = nullptr;
    QLabel *lb_UserNameError = nullptr;
    QLabel *lb_PasswordError = nullptr;
    QCheckBox *cb_LocalControl = nullptr;
    QPushButton *btn_login = nullptr;
    QPushButton *btn_cancel = nullptr;

    bool dragging = false;
    QPoint dragOffset;
};
