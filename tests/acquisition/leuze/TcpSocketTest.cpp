/*
 * Tests the non-blocking TCP client against a loopback listener. open() connects to the set
 * address and port; read() and write() return at once with the number of bytes moved, 0 when
 * nothing can move now or the link is closed, and -1 for a failed transfer, which also closes the
 * link. MessageLog connects to the LinkNotifier singleton's message signal and clears the
 * notifier's record of shown faults, so each test sees its own operator messages. The cases cover
 * refused, unanswered and unusable addresses, running out of descriptors, reopening, the instance
 * count, and that a repeated fault is reported once.
 */
#include "acquisition/leuze/TcpSocket.h"
#include "acquisition/leuze/LinkNotifier.h"

#include "LoopbackPeer.h"

#include <QList>
#include <QPair>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <vector>

using Leuze::LinkNotifier;
using Leuze::TcpSocket;
using namespace LinkTest;

namespace {

// Collects what the link layer would show the operator.
class MessageLog
{
public:
    MessageLog()
    {
        // Faults shown by earlier tests would otherwise be held back here as already shown.
        LinkNotifier::instance()->forgetShown();
        // The lambda captures this, so the disconnect in the destructor must run before the log is
        // gone.
        m_connection = QObject::connect(LinkNotifier::instance(), &LinkNotifier::message,
            [this](const QString &caption, const QString &text) {
                messages.append({ caption, text });
            });
    }
    ~MessageLog() { QObject::disconnect(m_connection); }

    QList<QPair<QString, QString>> messages;

private:
    QMetaObject::Connection m_connection;
};

void pointAt(TcpSocket &socket, const char *address, int port)
{
    socket.setAddress(address);
    socket.setPort(port);
}

} // namespace

TEST(TcpSocket, TransfersBytesWithoutEverWaiting)
{
    LoopbackListener listener;
    TcpSocket socket;
    pointAt(socket, "127.0.0.1", listener.port());
    EXPECT_EQ(socket.address(), "127.0.0.1");
    EXPECT_EQ(socket.port(), listener.port());
    socket.open();
    ASSERT_TRUE(socket.isOpen());
    LoopbackPeer peer = listener.accept();
    ASSERT_TRUE(peer.isValid());

    char buffer[64];
    // Nothing has been sent yet: the read returns 0 and the link stays open.
    EXPECT_EQ(socket.read(buffer, sizeof buffer), 0) << "nothing has arrived";
    EXPECT_TRUE(socket.isOpen());

    EXPECT_EQ(socket.write("\x02M+\x03", 4), 4);
    EXPECT_EQ(peer.receive(4), QByteArray("\x02M+\x03"));

    peer.send("0123456789");
    ASSERT_TRUE(socket.waitForReadyRead(WaitMs));
    QByteArray received;
    // The socket is read four bytes at a time; a 0 means the rest has not arrived yet, so the loop
    // waits again.
    while (received.size() < 10) {
        const int n = socket.read(buffer, 4);
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 4) << "never more than the capacity";
        received.append(buffer, n);
        if (n == 0) {
            ASSERT_TRUE(socket.waitForReadyRead(WaitMs));
        }
    }
    EXPECT_EQ(received, "0123456789");
}

TEST(TcpSocket, AWriteThatCannotGoOutNowReturnsZero)
{
    LoopbackListener listener;
    TcpSocket socket;
    pointAt(socket, "127.0.0.1", listener.port());
    socket.open();
    ASSERT_TRUE(socket.isOpen());
    LoopbackPeer peer = listener.accept();
    // The peer reads nothing: the socket buffers fill up and a write must not block.
    const std::vector<char> chunk(1 << 20, 'x');
    int result = 1;
    for (int i = 0; i < 256 && result > 0; ++i)
        result = socket.write(chunk.data(), int(chunk.size()));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(socket.isOpen());
}

TEST(TcpSocket, APeerThatClosesClosesTheLink)
{
    LoopbackListener listener;
    TcpSocket socket;
    pointAt(socket, "127.0.0.1", listener.port());
    socket.open();
    ASSERT_TRUE(socket.isOpen());
    LoopbackPeer peer = listener.accept();
    peer.send("ab");
    peer.close();
    ASSERT_TRUE(socket.waitForReadyRead(WaitMs));
    char buffer[16];
    // Both bytes can still be read before the end of the stream.
    EXPECT_EQ(socket.read(buffer, sizeof buffer), 2);
    // The orderly close reads as 0 and closes our side.
    int n = 0;
    // Up to 100 waits and reads until the socket sees the orderly close and shuts its own side.
    for (int i = 0; i < 100 && socket.isOpen(); ++i) {
        socket.waitForReadyRead(WaitMs);
        n = socket.read(buffer, sizeof buffer);
    }
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(socket.isOpen());
    // Once closed, read and write both return 0 rather than -1.
    EXPECT_EQ(socket.read(buffer, sizeof buffer), 0);
    EXPECT_EQ(socket.write("M-", 2), 0);
}

TEST(TcpSocket, AFailedSendClosesTheLinkOnce)
{
    LoopbackListener listener;
    TcpSocket socket;
    pointAt(socket, "127.0.0.1", listener.port());
    socket.open();
    ASSERT_TRUE(socket.isOpen());
    LoopbackPeer peer = listener.accept();
    peer.reset();
    // The reset arrives with the next transfer at the latest.
    int result = 0;
    // After peer.reset(), up to 1000 writes are tried until one fails with -1.
    for (int i = 0; i < 1000 && result >= 0 && socket.isOpen(); ++i)
        result = socket.write("\x02M+\x03", 4);
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(socket.isOpen());
    // The -1 comes only once: after the link has closed, a write returns 0.
    EXPECT_EQ(socket.write("\x02M+\x03", 4), 0);
}

TEST(TcpSocket, NoListenerLeavesTheLinkClosedWithoutAMessage)
{
    MessageLog log;
    TcpSocket socket;
    // No one listens on unusedPort(), so the refused connect stays silent.
    pointAt(socket, "127.0.0.1", unusedPort());
    socket.open();
    EXPECT_FALSE(socket.isOpen());
    EXPECT_TRUE(log.messages.isEmpty());
    char buffer[4];
    EXPECT_EQ(socket.read(buffer, sizeof buffer), 0);
    EXPECT_EQ(socket.write("x", 1), 0);
}

TEST(TcpSocket, AHostThatNeverAnswersLeavesTheLinkClosedAfterTheWait)
{
    // A listener whose queue is full lets further handshakes go unanswered.
    LoopbackListener listener(0);
    // Up to four fillers connect; the loop stops at the first one that stays closed.
    std::vector<std::unique_ptr<TcpSocket>> fillers;
    for (int i = 0; i < 4; ++i) {
        fillers.push_back(std::make_unique<TcpSocket>());
        pointAt(*fillers.back(), "127.0.0.1", listener.port());
        fillers.back()->open();
        if (!fillers.back()->isOpen())
            break;
    }
    // If all four connected, no handshake went unanswered and the test has nothing to check.
    if (fillers.back()->isOpen())
        GTEST_SKIP() << "this kernel answers every handshake";
    MessageLog log;
    TcpSocket socket;
    pointAt(socket, "127.0.0.1", listener.port());
    socket.open();
    EXPECT_FALSE(socket.isOpen());
    // An unanswered host also produces no operator message.
    EXPECT_TRUE(log.messages.isEmpty());
}

TEST(TcpSocket, AnAddressNoConnectCanUseIsReportedToTheOperator)
{
    MessageLog log;
    TcpSocket socket;
    for (const char *address : { "255.255.255.255", "not an address" }) {
        log.messages.clear();
        // Without forgetShown() the second address would be held back as the same fault, as the
        // last test shows.
        LinkNotifier::instance()->forgetShown(); // each attempt is a fault of its own here
        pointAt(socket, address, 9008);
        socket.open();
        EXPECT_FALSE(socket.isOpen()) << address;
        ASSERT_EQ(log.messages.size(), 1) << address;
        EXPECT_EQ(log.messages[0].first, "TcpSocket");
        EXPECT_EQ(log.messages[0].second, "Could not connect to host");
    }
}

TEST(TcpSocket, ASocketThatCannotBeCreatedIsReportedToTheOperator)
{
    MessageLog log;
    TcpSocket socket;
    // Take the message path once first: the sanitizers' type checks of that path
    // need a descriptor of their own the first time.
    pointAt(socket, "255.255.255.255", 9008);
    socket.open();
    log.messages.clear();
    LinkNotifier::instance()->forgetShown();
    pointAt(socket, "127.0.0.1", 9008);
    // No descriptor left for the process.
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // dup(0) returns the lowest free descriptor; once it is closed, a soft limit equal to that
    // number leaves none free. For example, with 0 to 5 in use, dup gives 6, and a limit of 6
    // allows only 0 to 5.
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit none = saved;
    none.rlim_cur = rlim_t(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    // The limit is restored on the next line, before any ASSERT can leave the test with
    // descriptors still blocked.
    socket.open();
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_FALSE(socket.isOpen());
    ASSERT_EQ(log.messages.size(), 1);
    EXPECT_EQ(log.messages[0].first, "TcpSocket");
    EXPECT_EQ(log.messages[0].second, "Could not create socket!");
}

TEST(TcpSocket, OpeningAgainReplacesTheConnection)
{
    LoopbackListener listener;
    TcpSocket socket;
    pointAt(socket, "127.0.0.1", listener.port());
    socket.open();
    LoopbackPeer first = listener.accept();
    // Opening an open socket closes the first connection and connects again.
    socket.open();
    ASSERT_TRUE(socket.isOpen());
    LoopbackPeer second = listener.accept();
    ASSERT_TRUE(second.isValid());
    // The first connection was closed: its peer reads the end at once.
    EXPECT_TRUE(first.receive(1).isEmpty());
    EXPECT_EQ(socket.write("V", 1), 1);
    EXPECT_EQ(second.receive(1), "V");
    socket.close();
    EXPECT_FALSE(socket.isOpen());
    // A second close() on a closed socket is allowed.
    socket.close();
}

TEST(TcpSocket, CountsItsInstances)
{
    // The count covers the whole process, so the test compares it against the value before.
    const int before = TcpSocket::instanceCount();
    {
        TcpSocket a;
        auto b = std::make_unique<TcpSocket>();
        EXPECT_EQ(TcpSocket::instanceCount(), before + 2);
    }
    EXPECT_EQ(TcpSocket::instanceCount(), before);
}

// A link tried again every few seconds meets the same fault each time: the
// operator is told once, until a new start or the device's return.
TEST(TcpSocket, TheSameFaultReachesTheOperatorOncePerFault)
{
    MessageLog log;
    TcpSocket socket;
    pointAt(socket, "255.255.255.255", 9008);
    // Three attempts meet the same fault, and only one message is shown.
    for (int retry = 0; retry < 3; ++retry) {
        socket.open();
        EXPECT_FALSE(socket.isOpen());
    }
    ASSERT_EQ(log.messages.size(), 1);
    EXPECT_EQ(log.messages[0].second, "Could not connect to host");
    LinkNotifier::instance()->forgetShown();
    socket.open();
    EXPECT_EQ(log.messages.size(), 2) << "after forgetShown() the fault is new";
}
