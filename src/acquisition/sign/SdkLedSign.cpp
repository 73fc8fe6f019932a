/*
 * show runs the SDK steps in a fixed order: close the screen, delete its programs, add one
 * program, add the text as local bytes, then send it to the screen. The first refused step stops
 * the run, logs a warning and reports that step's text. The number from the program add stays for
 * program().
 */
#include "acquisition/sign/SdkLedSign.h"

#include "acquisition/sign/RecordingLedSdk.h"
#include "acquisition/sign/SerialSignFrame.h"
#include "foundation/LoggingCategories.h"

SdkLedSign::SdkLedSign(std::unique_ptr<LedSdk> sdk)
    : m_sdk(sdk ? std::move(sdk) : std::make_unique<RecordingLedSdk>())
{ }

bool SdkLedSign::show(const QString &text, int size, int mode, QString *failureText)
{
    auto fail = [&](const QString &why) {
        qCWarning(lcSign).noquote()
            << "SDK LED sign:" << (why.isEmpty() ? "programs not deleted" : why);
        if (failureText)
            *failureText = why;
        return false;
    };
    m_sdk->User_CloseScreen(Screen);
    if (m_sdk->User_DelAllProgram(Screen) == 0)
        return fail(QString());
    m_program = m_sdk->User_AddProgram(Screen, 0, 10);
    const QByteArray local = SerialSignFrame::localText(text);
    // record points into local's bytes, so local must live until User_AddText has returned.
    const LedSdkTextRecord record = LedSdkTextRecord::forText(local.constData(), size, mode);
    if (m_sdk->User_AddText(Screen, record, m_program) == -1)
        return fail(QStringLiteral("Led文本数据提交失败！"));
    if (m_sdk->User_SendToScreen(Screen) == 0)
        return fail(QStringLiteral("Led数据发送失败！"));
    return true;
}

void SdkLedSign::closeScreen()
{
    m_sdk->User_CloseScreen(Screen);
}
