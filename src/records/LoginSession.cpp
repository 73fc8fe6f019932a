/*
 * Keeps the login state in one file-local State guarded by one mutex, and each getter and setter
 * locks it for its single read or write. A signIn therefore changes id, name and role together,
 * though two separate getter calls can fall on either side of it.
 */
#include "records/LoginSession.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

struct State {
    int userId = 0;
    QString userName;
    QString role;
    bool remoteControl = false;
};

QMutex stateMutex;
State state;

} // namespace

QString LoginSession::administratorRole()
{
    return QStringLiteral("管理员");
}

QString LoginSession::userRole()
{
    return QStringLiteral("用户");
}

int LoginSession::userId()
{
    QMutexLocker locker(&stateMutex);
    return state.userId;
}

QString LoginSession::userName()
{
    QMutexLocker locker(&stateMutex);
    return state.userName;
}

QString LoginSession::role()
{
    QMutexLocker locker(&stateMutex);
    return state.role;
}

bool LoginSession::isAdministrator()
{
    return role() == administratorRole();
}

bool LoginSession::isRemoteControl()
{
    QMutexLocker locker(&stateMutex);
    return state.remoteControl;
}

void LoginSession::signIn(int id, const QString &name, const QString &role)
{
    QMutexLocker locker(&stateMutex);
    state.userId = id;
    state.userName = name;
    state.role = role;
}

void LoginSession::setRemoteControl(bool remote)
{
    QMutexLocker locker(&stateMutex);
    state.remoteControl = remote;
}

void LoginSession::reset()
{
    QMutexLocker locker(&stateMutex);
    // Assigning a default State clears everything in one locked step: id 0, empty name and role,
    // local control.
    state = State();
}
