/*
 * Tests the camera layer's TMCC_ calls against SnapshotServer, an HTTP camera on loopback that can
 * send a picture, ask for an account, redirect, fail or stay silent. Each test gets a handle from
 * TMCC_Init, connects with a TmConnectInfo built by record(), captures or polls pictures, and
 * releases the handle with TMCC_Done. The fixture points user settings at a temporary folder and
 * sets the snapshot URL template and timeout that the layer reads. CameraLogCapture collects log
 * lines so tests can check that passwords never reach the log. The last test checks JPEG headers
 * with JpegProbe alone.
 */
#include "acquisition/EventLoopApplication.h"
#include "acquisition/camera/JpegProbe.h"
#include "acquisition/camera/TmControlClient.h"
#include "engine/render/JpegWriter.h"
#include "foundation/UserSettings.h"
#include "support/SnapshotServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMutex>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A 64×48 JPEG written to disk and read back, so the server sends, and tests compare, the exact
// file bytes. It is empty when writing fails.
QByteArray testPicture(const QTemporaryDir &dir)
{
    QImage image(64, 48, QImage::Format_RGB888);
    image.fill(QColor(30, 120, 200));
    const QString path = dir.filePath("picture.jpg");
    if (!JpegWriter::write(image, path, 90))
        return {};
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each string is cut to at most its field size minus one byte.
TmConnectInfo record(const QString &address, const char *user, const char *password)
{
    TmConnectInfo info;
    info.port = 6002;
    std::strncpy(info.address, address.toLatin1().constData(), sizeof info.address - 1);
    std::strncpy(info.user, user, sizeof info.user - 1);
    std::strncpy(info.password, password, sizeof info.password - 1);
    return info;
}

// Every log line of the program while it lives.
class CameraLogCapture
{
public:
    CameraLogCapture()
    {
        // Static storage because the handler is a capture-less lambda used as a plain function
        // pointer.
        s_lines.clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) {
                // The mutex guards s_lines because a message handler runs in whichever thread
                // logs.
                QMutexLocker lock(&s_mutex);
                s_lines << text;
            });
    }
    ~CameraLogCapture() { qInstallMessageHandler(m_previous); }
    QString all() const
    {
        QMutexLocker lock(&s_mutex);
        return s_lines.join('\n');
    }

private:
    static inline QMutex s_mutex;
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

class CameraLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureEventLoopApplication();
        // User-scope settings go to a fresh temporary folder, and the store there is cleared, so
        // no real settings are read or changed.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Corvanta", "Gantrix").clear();
        UserSettings::setValue("V1.0/CameraSnapshotUrl", "http://%1/snapshot.jpg");
        // A silent camera is given up after this.
        UserSettings::setValue("V1.0/CameraTimeout", "400");
        picture = testPicture(files);
        // Guards the payload: every success check below compares against these bytes.
        ASSERT_TRUE(JpegProbe::isJpeg(picture));
    }

    QTemporaryDir settings;
    QTemporaryDir files;
    QByteArray picture;
};

} // namespace

TEST_F(CameraLayerTest, AnswersOfTheCameraAsATable)
{
    SnapshotServer server(picture);
    server.setAccount("system", "s3cret-Pw");
    // A port nobody listens on: the connection is refused.
    quint16 closedPort = 0;
    {
        // A server bound and then destroyed at the end of the block leaves a port with no
        // listener, so connecting to it is refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    // Each row gives the server's behaviour, whether to use the closed port, the password sent,
    // and the result expected from both connect and capture.
    const struct {
        const char *name;
        SnapshotServer::Behaviour behaviour;
        bool refused;
        const char *password;
        int result;
    } cases[] = {
        { "a picture", SnapshotServer::Jpeg, false, "", TMCC_ERR_SUCCESS },
        { "a picture with the account", SnapshotServer::Account, false, "s3cret-Pw",
            TMCC_ERR_SUCCESS },
        { "the wrong password", SnapshotServer::Account, false, "wrong-Pw", TMCC_ERR_CONNECT },
        { "an HTML page instead of a picture", SnapshotServer::NotJpeg, false, "",
            TMCC_ERR_CONNECT },
        { "no such picture", SnapshotServer::NotFound, false, "", TMCC_ERR_CONNECT },
        { "a camera that never answers", SnapshotServer::Silent, false, "", TMCC_ERR_CONNECT },
        { "a refused connection", SnapshotServer::Jpeg, true, "", TMCC_ERR_CONNECT },
    };
    // Created before the loop so the log lines of every row are kept.
    CameraLogCapture log;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.setBehaviour(c.behaviour);
        // A nonzero handle means the layer has a camera to use; with no snapshot URL it returns 0.
        const int handle = TMCC_Init(5);
        ASSERT_NE(handle, 0);
        const QString address
            = c.refused ? QStringLiteral("127.0.0.1:%1").arg(closedPort) : server.address();
        const TmConnectInfo info = record(address, "system", c.password);
        EXPECT_EQ(TMCC_ConnectStream(handle, &info, nullptr), c.result);

        // An older picture under the name never passes for a new one.
        const QString path = files.filePath("1.jpg");
        // A stale file under the target name: success must replace it with the new picture, and
        // failure must leave no file.
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("older picture");
        stale.close();
        EXPECT_EQ(
            TMCC_CapturePictureToFile(handle, path.toLocal8Bit().constData(), "JPEG"), c.result);
        if (c.result == TMCC_ERR_SUCCESS)
            EXPECT_EQ(readAll(path), picture);
        else
            EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(TMCC_Done(handle), TMCC_ERR_SUCCESS);
    }
    // The request path comes from the URL template set in SetUp.
    EXPECT_EQ(server.lastRequestLine(), "GET /snapshot.jpg HTTP/1.1");
    // The account went to the camera that asked for it, never into a log line.
    EXPECT_FALSE(log.all().contains("s3cret-Pw"));
    EXPECT_FALSE(log.all().contains("wrong-Pw"));
    // The wrong-password row leaves the rejected HTTP status in the log.
    EXPECT_TRUE(log.all().contains("HTTP status 401")) << log.all().toStdString();
}

// The camera account is given only to the configured camera, only when it asks,
// and by Digest whenever the camera offers it.
TEST_F(CameraLayerTest, TheAccountGoesOnlyToTheConfiguredCameraWhenItAsks)
{
    const QByteArray password = "s3cret-Pw";
    // The Basic encoding of this account, checked below so it never appears in what was sent.
    const QByteArray basic = ("system:" + password).toBase64();
    SnapshotServer camera(picture);
    SnapshotServer elsewhere(picture);
    elsewhere.setBehaviour(SnapshotServer::Account);
    // The camera's redirect points at elsewhere, which itself asks for an account.
    camera.setLocation(
        "http://127.0.0.1:" + QByteArray::number(elsewhere.port()) + "/snapshot.jpg");
    const struct {
        const char *name;
        SnapshotServer::Behaviour behaviour;
        int result;
        const char *authorization; // what the camera's last request carried
    } cases[] = {
        { "a camera that does not ask", SnapshotServer::Jpeg, TMCC_ERR_SUCCESS, "" },
        { "a camera that offers Digest and Basic", SnapshotServer::Digest, TMCC_ERR_SUCCESS,
            "Digest " },
        { "a camera that sends the request elsewhere", SnapshotServer::Redirect, TMCC_ERR_CONNECT,
            "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        camera.setBehaviour(c.behaviour);
        const int handle = TMCC_Init(5);
        ASSERT_NE(handle, 0);
        const TmConnectInfo info = record(camera.address(), "system", password.constData());
        EXPECT_EQ(TMCC_ConnectStream(handle, &info, nullptr), c.result);
        const QByteArray sent = camera.lastAuthorization();
        // An empty expectation means the request carried no Authorization header at all.
        if (*c.authorization)
            EXPECT_TRUE(sent.startsWith(c.authorization)) << sent.constData();
        else
            EXPECT_TRUE(sent.isEmpty()) << sent.constData();
        // Neither the password nor its Basic encoding ever appears in what was sent, whichever way
        // the camera asks.
        EXPECT_FALSE(sent.contains(password));
        EXPECT_FALSE(sent.contains(basic));
        EXPECT_EQ(TMCC_Done(handle), TMCC_ERR_SUCCESS);
    }
    // The other address never heard from the station.
    EXPECT_EQ(elsewhere.requests(), 0);
}

TEST_F(CameraLayerTest, LiveViewPollsSnapshotsIntoTheDisplay)
{
    SnapshotServer server(picture);
    // Poll interval for the live view.
    UserSettings::setValue("V1.0/CameraLiveInterval", "50");
    // The window's display draws the pictures (station tests); any object
    // serves to start the live polling.
    QObject display;
    const int handle = TMCC_Init(5);
    ASSERT_NE(handle, 0);
    const TmConnectInfo info = record(server.address(), "system", "");
    // Without a slot of that name nothing is drawn, and nothing breaks.
    EXPECT_EQ(TMCC_ConnectStream(handle, &info, &display), TMCC_ERR_SUCCESS);
    const int before = server.pictures();
    QElapsedTimer clock;
    clock.start();
    // Runs events until three more pictures have been fetched or 20 s have passed; the polling
    // only advances while events are processed.
    while (server.pictures() < before + 3 && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GE(server.pictures(), before + 3);
    EXPECT_EQ(TMCC_SetDisplayShow(handle, 0), TMCC_ERR_SUCCESS);
    EXPECT_EQ(TMCC_Done(handle), TMCC_ERR_SUCCESS);
}

TEST_F(CameraLayerTest, StationWithoutCamerasAndUnusableCalls)
{
    // An empty snapshot URL means there is no camera, so TMCC_Init returns 0. The URL is then set
    // back for the rest of the test.
    UserSettings::setValue("V1.0/CameraSnapshotUrl", "");
    EXPECT_EQ(TMCC_Init(5), 0);
    UserSettings::setValue("V1.0/CameraSnapshotUrl", "http://%1/snapshot.jpg");

    // A handle TMCC_Init never gave out is rejected as a bad handle.
    EXPECT_EQ(TMCC_SetAutoReConnect(424242, 1), TMCC_ERR_HANDLE);
    EXPECT_EQ(TMCC_CapturePictureToFile(424242, "x.jpg", "JPEG"), TMCC_ERR_HANDLE);
    const int handle = TMCC_Init(5);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(TMCC_ConnectStream(handle, nullptr, nullptr), TMCC_ERR_PARAMETER);
    TmConnectInfo unterminated = record("127.0.0.1:1", "u", "p");
    // Fills the address with no terminating zero, which connect rejects as a parameter error.
    std::memset(unterminated.address, 'a', sizeof unterminated.address);
    EXPECT_EQ(TMCC_ConnectStream(handle, &unterminated, nullptr), TMCC_ERR_PARAMETER);
    // BMP is refused as a format. The 'jpeg' call below gets past the parameter check, so case
    // does not matter.
    EXPECT_EQ(TMCC_CapturePictureToFile(handle, "x.bmp", "BMP"), TMCC_ERR_PARAMETER);
    // Never connected: the capture finds no camera and writes nothing.
    const QString path = files.filePath("2.jpg");
    EXPECT_EQ(TMCC_CapturePictureToFile(handle, path.toLocal8Bit().constData(), "jpeg"),
        TMCC_ERR_CONNECT);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(TMCC_Done(handle), TMCC_ERR_SUCCESS);
    // Done releases the handle, so a second Done finds it gone.
    EXPECT_EQ(TMCC_Done(handle), TMCC_ERR_HANDLE);
}

TEST(JpegProbeTest, HeadersAsATable)
{
    // The valid cases share these frame and scan segments, which is why both report 64 by 48.
    const QByteArray sof = QByteArray::fromHex("ffc0000c08003000400301220011");
    const QByteArray sos = QByteArray::fromHex("ffda0008010100003f00");
    const QByteArray soi = QByteArray::fromHex("ffd8");
    const QByteArray app0 = QByteArray::fromHex("ffe000104a46494600010100000100010000");
    const struct {
        const char *name;
        QByteArray bytes;
        bool valid;
    } cases[] = {
        { "frame and scan", soi + app0 + sof + sos + "\x12\x34", true },
        { "fill bytes before a marker", soi + QByteArray::fromHex("ffff") + sof.mid(1) + sos,
            true },
        { "no frame header before the scan", soi + app0 + sos, false },
        { "HTML", "<html><body>401</body></html>", false },
        { "empty", {}, false },
        { "start marker only", soi, false },
        { "segment longer than the body", soi + QByteArray::fromHex("ffe0ffff00"), false },
        { "zero width", soi + QByteArray::fromHex("ffc0000c08003000000301220011") + sos, false },
        { "cut inside the frame header", soi + sof.left(6), false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const JpegProbe::Info info = JpegProbe::probe(c.bytes);
        EXPECT_EQ(info.valid, c.valid);
        if (c.valid) {
            EXPECT_EQ(info.width, 64);
            EXPECT_EQ(info.height, 48);
        }
    }
}
