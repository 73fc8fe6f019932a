// The start-up's update step with the real update checker and question box:
// a newer release in the updater's folder, the operator's answer and a fake
// updater on a free port of 127.0.0.1 decide whether the start ends after
// the hand-over or goes on to the login.

#include "records/LocalDatabaseFixture.h"

#include "platform/UpdateCheckerFixture.h"
#include "station/StartUp.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

struct Question {
    bool shown = false;
    QString title;
    QString text;
    bool okIsDefault = false;
    bool hasParent = true;
};

// Answers the update question as soon as it is up. Whatever happens, no
// modal box is left open to block the test.
void answerWhenShown(QMessageBox::StandardButton answer, Question *question)
{
    QTimer::singleShot(0, [=] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box || !box->isVisible())
                continue;
            question->shown = true;
            question->title = box->windowTitle();
            question->text = box->text();
            question->okIsDefault = box->defaultButton() == box->button(QMessageBox::Ok);
            question->hasParent = box->parentWidget() != nullptr;
            if (QAbstractButton *button = box->button(answer))
                button->click();
            if (box->isVisible())
                box->reject();
            return;
        }
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
}

class StartUpUpdateTest : public recordstest::LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        ASSERT_TRUE(openFresh());
    }
};

} // namespace

TEST_F(StartUpUpdateTest, NewerReleaseHandsOverOrGoesOnToTheLogin)
{
    struct Case {
        const char *name;
        QMessageBox::StandardButton answer;
        bool listening;
        int exitCode;
        bool loginShown;
    };
    const Case cases[] = {
        { "OK, updater listening: hand-over, the start ends", QMessageBox::Ok, true, 0, false },
        { "Cancel: normal start", QMessageBox::Cancel, true, 7, true },
        { "OK, updater never listens: normal start", QMessageBox::Ok, false, 7, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platformtest::Installation installation;
        // The program's own description lives beside the test program, where
        // there is none: it counts as older than any release.
        EXPECT_TRUE(platformtest::writeFile(
            installation.updaterDescription(), platformtest::description("201501011200")));
        installation.installUpdaterProgram();
        platformtest::FakeUpdater updater;
        installation.usePort(c.listening ? updater.port() : platformtest::closedPort());

        StartUp::Steps steps = StartUp::defaultSteps();
        steps.openDatabase = [] { return true; };
        int logins = 0;
        steps.login = [&logins] {
            ++logins;
            return int(QDialog::Accepted);
        };
        steps.eventLoop = [] { return 7; };

        Question question;
        answerWhenShown(c.answer, &question);
        EXPECT_EQ(StartUp::run(steps, QDate(2024, 3, 15)), c.exitCode);

        EXPECT_TRUE(question.shown);
        EXPECT_EQ(question.title, "更新提示");
        EXPECT_EQ(question.text, "发现新版本，是否更新软件？");
        EXPECT_TRUE(question.okIsDefault);
        EXPECT_FALSE(question.hasParent);
        EXPECT_EQ(logins, c.loginShown ? 1 : 0);
        if (c.answer == QMessageBox::Ok) {
            // The updater was not running: it was started.
            EXPECT_TRUE(
                platformtest::waitFor([&] { return QFile::exists(installation.startedMarker()); }));
        }
        if (c.exitCode == 0) {
            EXPECT_TRUE(platformtest::waitFor([&] { return updater.received.size() >= 11; }));
            EXPECT_EQ(updater.received, QByteArray("ReadyUpdate"));
        } else {
            EXPECT_TRUE(updater.received.isEmpty());
        }
    }
}
