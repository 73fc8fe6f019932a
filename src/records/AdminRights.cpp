/*
 * Lets administrators through silently and refuses everyone else, logging the user, their role and
 * the action.
 */
#include "records/AdminRights.h"

#include "foundation/LoggingCategories.h"
#include "records/LoginSession.h"

bool AdminRights::allows(const char *action)
{
    // The role comes from the current login session, so the answer can change after a new login.
    if (LoginSession::isAdministrator())
        return true;
    qCWarning(lcStation).noquote() << "refused for" << LoginSession::userName() << "(role"
                                   << LoginSession::role() << "), administrators only:" << action;
    return false;
}
