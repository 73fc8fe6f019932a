// The 3D point view: rotation, viewpoints, its frame copies, replaying stored
// passages, and (under a display with OpenGL) what it draws where.
#include "WidgetTestSupport.h"

#include "engine/WorkingDirectory.h"

#include "engine/Gantrix.h"
#include "station/widgets/GLWidget.h"
#include "support/TestPassages.h"

#include <QFile>
#include <QMatrix4x4>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <optional>
#include <vector>

namespace {

using widgettest::ensureApplication;

ScanFrame widgetFrame(bool left, int distance, std::vector<PlanePoint> points)
{
    ScanFrame f;
    f.isLeft = left;
    f.distance = distance;
    f.points = std::move(points);
    return f;
}

// Builds the event with the local position and its global counterpart from mapToGlobal, then
// delivers it with sendEvent, so the view has handled it before the next line runs. For moves the
// tests pass NoButton as the causing button and put the held button in buttons.
void sendMouse(
    QWidget &w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(
        type, QPointF(pos), w.mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &event);
}

class GLWidgetState : public ::testing::Test
{
protected:
    void SetUp() override { ensureApplication(); }
};

// Angles use a scale where adding 5760 gives the same angle, as the signal test below relies on.
// input is what a setter receives and stored is what its getter returns after normalising.
struct AngleCase {
    int input;
    int stored;
};

class GLWidgetRotation : public ::testing::TestWithParam<AngleCase>
{
protected:
    void SetUp() override { ensureApplication(); }
};

// All three setters are expected to normalise the same way, so one input checks every axis.
TEST_P(GLWidgetRotation, SettersNormaliseTheAngle)
{
    const AngleCase &c = GetParam();
    GLWidget view;
    view.setXRotation(c.input);
    view.setYRotation(c.input);
    view.setZRotation(c.input);
    EXPECT_EQ(view.xRotation(), c.stored);
    EXPECT_EQ(view.yRotation(), c.stored);
    EXPECT_EQ(view.zRotation(), c.stored);
}

// Whole turns of 5760 are added or removed until the value lands in 0..5760. 5760 itself is kept,
// but -5760 gives 0. For example, -5761 + 5760 = -1, and one more turn gives 5759. 3 * 5760 + 100
// drops three turns to 100.
INSTANTIATE_TEST_SUITE_P(Table, GLWidgetRotation,
    ::testing::Values(AngleCase { -16, 5744 }, AngleCase { 0, 0 }, AngleCase { 5760, 5760 },
        AngleCase { 5761, 1 }, AngleCase { -5760, 0 }, AngleCase { -5761, 5759 },
        AngleCase { 11521, 1 }, AngleCase { 3 * 5760 + 100, 100 }, AngleCase { -11600, 5680 }));

// A signal fires only when the normalised value differs from the stored one. The repeated 160 and
// 160 + 5760 both normalise to the stored 160, and y is already 0. z's single signal carries the
// normalised 5744, not -16.
TEST_F(GLWidgetState, RotationSignalsOnlyOnChange)
{
    GLWidget view;
    QSignalSpy x(&view, &GLWidget::xRotationChanged);
    QSignalSpy y(&view, &GLWidget::yRotationChanged);
    QSignalSpy z(&view, &GLWidget::zRotationChanged);
    view.setXRotation(160);
    view.setXRotation(160);
    view.setXRotation(160 + 5760); // the same angle once normalised
    view.setYRotation(0); // unchanged from the start
    view.setZRotation(-16);
    ASSERT_EQ(x.size(), 1);
    EXPECT_EQ(x.at(0).at(0).toInt(), 160);
    EXPECT_EQ(y.size(), 0);
    ASSERT_EQ(z.size(), 1);
    EXPECT_EQ(z.at(0).at(0).toInt(), 5744);
}

TEST_F(GLWidgetState, MouseDragsRotate)
{
    // Every drag starts at (10, 10). The left drag to (13, 8) moves dx = 3 and dy = -2, giving x
    // += 8 * dy and y += 8 * dx. The right drag to (6, 15) moves dx = -4 and dy = 5, giving x +=
    // 40 and z += -32. Negative results are compared after normalising.
    struct {
        Qt::MouseButton button;
        QPoint to;
        int x, y, z;
    } cases[] = {
        // Left button: vertical motion turns about x, horizontal about y.
        { Qt::LeftButton, { 13, 8 }, 8 * -2, 8 * 3, 0 },
        // Right button: vertical about x, horizontal about z.
        { Qt::RightButton, { 6, 15 }, 8 * 5, 0, 8 * -4 },
        // No button: nothing turns.
        { Qt::NoButton, { 40, 40 }, 0, 0, 0 },
    };
    // A new view for each case keeps every rotation starting from zero.
    for (const auto &c : cases) {
        GLWidget view;
        view.resize(100, 100);
        sendMouse(view, QEvent::MouseButtonPress, { 10, 10 }, c.button, c.button);
        sendMouse(view, QEvent::MouseMove, c.to, Qt::NoButton, c.button);
        EXPECT_EQ(view.xRotation(), GLWidget::normalizedAngle(c.x)) << c.button;
        EXPECT_EQ(view.yRotation(), GLWidget::normalizedAngle(c.y)) << c.button;
        EXPECT_EQ(view.zRotation(), GLWidget::normalizedAngle(c.z)) << c.button;
    }

    // Each move is measured from the previous one, not from the press.
    GLWidget view;
    sendMouse(view, QEvent::MouseButtonPress, { 0, 0 }, Qt::LeftButton, Qt::LeftButton);
    sendMouse(view, QEvent::MouseMove, { 2, 0 }, Qt::NoButton, Qt::LeftButton);
    sendMouse(view, QEvent::MouseMove, { 5, 0 }, Qt::NoButton, Qt::LeftButton);
    // Measured from the last position, the moves add 8 * 2 and then 8 * 3, for 40. Measuring both
    // from the press would give 16 + 40 = 56.
    EXPECT_EQ(view.yRotation(), 8 * 5);
}

TEST_F(GLWidgetState, StartsWithTheDefaultEyeAndStyle)
{
    GLWidget view;
    EXPECT_EQ(view.eye(), QVector3D(0, 3000, 8000));
    EXPECT_EQ(view.center(), QVector3D(0, 0, 0));
    EXPECT_EQ(view.up(), QVector3D(0, 1, 0));
    EXPECT_TRUE(view.leftFrames().empty());
    EXPECT_TRUE(view.rightFrames().empty());
    EXPECT_EQ(view.styleSheet(),
        QStringLiteral("border-style: outset;border-width: 2px;border-radius: "
                       "5px;border-color:rgb(0, 0, 127);"));
    // Asking for a positive sample count means a multisampled surface is requested.
    EXPECT_GT(view.format().samples(), 0);
    EXPECT_EQ(view.format().profile(), QSurfaceFormat::CompatibilityProfile);
}

// name selects which viewpoint method is called, and storedRecord is passed only to the front
// view.
struct ViewpointCase {
    const char *name;
    Gantrix::Size size; // width, height, length
    bool storedRecord;
    QVector3D eye, center, up;
};

class GLWidgetViewpoint : public ::testing::TestWithParam<ViewpointCase>
{
protected:
    void SetUp() override { ensureApplication(); }
};

TEST_P(GLWidgetViewpoint, SetsEyeCentreUpAndResetsRotation)
{
    const ViewpointCase &c = GetParam();
    GLWidget view;
    // Nonzero rotations are set first so the test can see the viewpoint call reset them.
    view.setXRotation(100);
    view.setYRotation(200);
    view.setZRotation(300);
    const std::string name = c.name;
    if (name.starts_with("Front"))
        view.showFrontView(c.size, c.storedRecord);
    else if (name.starts_with("Left"))
        view.showLeftView(c.size);
    else
        view.showTopView(c.size);
    // The eye is computed from float sizes, so it is compared fuzzily. The centre and up vector
    // must match exactly.
    EXPECT_TRUE(qFuzzyCompare(view.eye(), c.eye))
        << view.eye().x() << " " << view.eye().y() << " " << view.eye().z();
    EXPECT_EQ(view.center(), c.center);
    EXPECT_EQ(view.up(), c.up);
    EXPECT_EQ(view.xRotation(), 0);
    EXPECT_EQ(view.yRotation(), 0);
    EXPECT_EQ(view.zRotation(), 0);
}

// In the Front, Left and Top rows the centre height is half the vehicle height (3640 to 1820, 3000
// to 1500). The Top eye sits at the length straight above, with up along -x. The two degenerate
// rows pin the result for near-zero sizes and for a stored record with no height.
INSTANTIATE_TEST_SUITE_P(Table, GLWidgetViewpoint,
    ::testing::Values(ViewpointCase { "Front", { 2500, 3640, 9100 }, false, { 0, 1820, 10000 },
                          { 0, 1820, 0 }, { 0, 1, 0 } },
        ViewpointCase {
            "FrontOfEmptyResult", { 0, 0.5f, 0 }, false, { 0, 1, 10 }, { 0, 1, 0 }, { 0, 1, 0 } },
        ViewpointCase { "FrontOfStoredRecordWithoutHeight", { 0, 0, 9100 }, true, { 0, 0, 10000 },
            { 0, 0, 0 }, { 0, 1, 0 } },
        ViewpointCase {
            "Left", { 2500, 3000, 10000 }, false, { 9000, 3000, 0 }, { 0, 1500, 0 }, { 0, 1, 0 } },
        ViewpointCase {
            "Top", { 2500, 3000, 12000 }, false, { 0, 12000, 0 }, { 0, 1500, 0 }, { -1, 0, 0 } }),
    [](const auto &info) { return std::string(info.param.name); });

// The block scope destroys the source vectors before the view's copies are read.
TEST_F(GLWidgetState, FramesAreIndependentTruncatedCopies)
{
    GLWidget view;
    {
        std::vector<ScanFrame> left { widgetFrame(
            true, 1000, { { 12.7, 1500.9 }, { -0.6, 3.2 } }) };
        std::vector<ScanFrame> right { widgetFrame(false, 1040, { { -12.7, -1.5 } }),
            widgetFrame(false, 1080, {}) };
        view.setFrames(left, right);
        // The source lists change and go away; the view keeps its copies.
        left[0].points[0].x = 9999;
        right.clear();
    }
    ASSERT_EQ(view.leftFrames().size(), 1u);
    ASSERT_EQ(view.rightFrames().size(), 2u);
    const auto &lp = view.leftFrames()[0].points;
    ASSERT_EQ(lp.size(), 2u);
    // Coordinates are truncated toward zero: 12.7 becomes 12, 1500.9 becomes 1500, and -0.6
    // becomes 0 (-0.0 compares equal to 0.0). On the right side, -12.7 becomes -12 and -1.5
    // becomes -1.
    EXPECT_EQ(lp[0].x, 12.0);
    EXPECT_EQ(lp[0].y, 1500.0);
    EXPECT_EQ(lp[1].x, 0.0);
    EXPECT_EQ(lp[1].y, 3.0);
    EXPECT_EQ(view.rightFrames()[0].points[0].x, -12.0);
    EXPECT_EQ(view.rightFrames()[0].points[0].y, -1.0);
    EXPECT_EQ(view.leftFrames()[0].distance, 1000);
    EXPECT_EQ(view.rightFrames()[1].distance, 1080);

    // A second hand-over replaces, not appends.
    view.setFrames({ widgetFrame(true, 5, {}) }, {});
    EXPECT_EQ(view.leftFrames().size(), 1u);
    EXPECT_TRUE(view.rightFrames().empty());
    // Clearing empties both sides together.
    view.clearFrames();
    EXPECT_TRUE(view.leftFrames().empty());
    EXPECT_TRUE(view.rightFrames().empty());
}

// A stored passage of a plain box vehicle in a fresh working folder.
class GLWidgetReplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureApplication();
        // The box passage is written under index 0 into the temporary folder. An empty returned
        // path means the write failed and nothing below can run.
        record = TestPassages::write(TestPassages::box(6000, 2400, 3000), 0, wd.path());
        ASSERT_FALSE(record.isEmpty());
        // The engine is built only after its input files exist.
        engine.emplace();
    }

    // Members are destroyed in reverse order, so the engine goes before the working folder it
    // reads from.
    WorkingDirectory wd;
    QString record;
    std::optional<Gantrix> engine;
};

TEST_F(GLWidgetReplay, ShowsTheStoredPassagesFramesFromAbove)
{
    GLWidget view;
    // A stale prefix beforehand shows that a successful replay replaces it.
    engine->SetRecordPrefix(QStringLiteral("stale"));
    ASSERT_TRUE(view.replayRecord(*engine, record));

    // Dropping the last five characters ("0.rec") leaves the prefix both side records share.
    // Appending "1.rec" to it, as the failure test does, names the other side.
    const QString prefix = record.left(record.size() - 5);
    EXPECT_EQ(engine->RecordPrefix(), prefix);
    ASSERT_FALSE(engine->LeftFrames().empty());
    ASSERT_FALSE(engine->RightFrames().empty());
    ASSERT_EQ(view.leftFrames().size(), engine->LeftFrames().size());
    ASSERT_EQ(view.rightFrames().size(), engine->RightFrames().size());
    for (size_t i = 0; i < view.leftFrames().size(); ++i) {
        const ScanFrame &mine = view.leftFrames()[i];
        const ScanFrame &theirs = engine->LeftFrames()[i];
        EXPECT_EQ(mine.distance, theirs.distance);
        ASSERT_EQ(mine.points.size(), theirs.points.size());
        for (size_t k = 0; k < mine.points.size(); ++k) {
            // The view holds the engine's frames with each coordinate truncated, in the same order
            // and count.
            EXPECT_EQ(mine.points[k].x, std::trunc(theirs.points[k].x));
            EXPECT_EQ(mine.points[k].y, std::trunc(theirs.points[k].y));
        }
    }
    // The box is 2400 mm wide and 3000 mm high: the points lie on it.
    for (const ScanFrame &f : view.rightFrames())
        for (const PlanePoint &p : f.points) {
            // The 30 mm margin allows for scan noise around the half width of 1200 and the height
            // of 3000.
            EXPECT_LE(std::abs(p.x), 1200 + 30);
            EXPECT_LE(p.y, 3000 + 30);
        }

    const Gantrix::Size size = engine->OverallSize();
    EXPECT_GT(size.length, 0.0f);
    // After a replay the view shows the top viewpoint: eye at the overall length above the origin,
    // with up along -x.
    EXPECT_EQ(view.eye(), QVector3D(0, size.length, 0));
    EXPECT_EQ(view.up(), QVector3D(-1, 0, 0));
}

TEST_F(GLWidgetReplay, FailuresKeepWhatTheViewShowed)
{
    GLWidget view;
    const std::vector<ScanFrame> shown { widgetFrame(true, 1, { { 1, 2 } }) };
    view.setFrames(shown, {});
    view.setEye(1, 2, 3);

    // No file at the path: nothing read, the engine's presence is cleared.
    engine->SetRecordPrefix(QStringLiteral("previous"));
    // A missing side-0 file returns false and also empties the engine's record prefix.
    EXPECT_FALSE(view.replayRecord(*engine, wd.filePath("missing$0.rec")));
    EXPECT_TRUE(engine->RecordPrefix().isEmpty());

    // One side's record is missing.
    const QString prefix = record.left(record.size() - 5);
    // With only side 0 present, the replay must fail.
    ASSERT_TRUE(QFile::remove(prefix + "1.rec"));
    EXPECT_FALSE(view.replayRecord(*engine, record));

    // A record of garbage.
    QFile garbage(wd.filePath("junk$0.rec"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, '\xff'));
    garbage.close();
    QFile half(wd.filePath("junk$1.rec"));
    ASSERT_TRUE(half.open(QIODevice::WriteOnly));
    half.write("1 265 500\n1 2 x\n\n12.5 3");
    half.close();
    // So far neither failed replay has touched the shown frame (y 2 after truncation) or the eye.
    ASSERT_EQ(view.leftFrames().size(), 1u);
    EXPECT_EQ(view.leftFrames()[0].points[0].y, 2.0);
    EXPECT_EQ(view.eye(), QVector3D(1, 2, 3));

    // Whatever the reader makes of it, the view shows exactly that and nothing stale.
    if (view.replayRecord(*engine, wd.filePath("junk$0.rec"))) {
        EXPECT_EQ(view.leftFrames().size(), engine->LeftFrames().size());
        EXPECT_EQ(view.rightFrames().size(), engine->RightFrames().size());
    } else {
        EXPECT_EQ(view.leftFrames().size(), 1u);
    }
}

} // namespace
