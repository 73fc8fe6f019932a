#pragma once

// The operator's answer to a waiting software update: a question box without
// a parent, "更新提示", buttons OK and Cancel, OK the default.
class UpdateQuestion
{
public:
    // True when the operator chose OK.
    static bool ask();
};
