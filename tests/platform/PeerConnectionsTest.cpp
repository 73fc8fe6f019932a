#include "platform/PeerConnections.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// A listening socket on 127.0.0.1 and the connections to it, both ends, all
// of this process.
class LoopbackListener
{
public:
    LoopbackListener()
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(listener, 8);
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~LoopbackListener()
    {
        for (const auto &[client, server] : connections) {
            ::close(client);
            ::close(server);
        }
        ::close(listener);
    }
    LoopbackListener(const LoopbackListener &) = delete;
    LoopbackListener &operator=(const LoopbackListener &) = delete;

    // Connects; the index of the connection.
    int connect()
    {
        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        const int server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        EXPECT_GE(server, 0);
        connections.push_back({ client, server });
        return int(connections.size()) - 1;
    }

    // The client's end was shut down: it can send no more.
    bool shutDown(int index) const
    {
        const char byte = 'x';
        return ::send(connections[size_t(index)].first, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0;
    }
    // The server's end sees the end of the stream (waits for it a while).
    bool serverSeesTheEnd(int index) const
    {
        pollfd p { connections[size_t(index)].second, POLLIN, 0 };
        char byte;
        return ::poll(&p, 1, 20000) == 1 && ::recv(p.fd, &byte, 1, MSG_DONTWAIT) == 0;
    }

    quint16 port = 0;

private:
    int listener = -1;
    std::vector<std::pair<int, int>> connections;
};

// Only the connections to the peer that were opened after the look are shut
// down; those open before, and those to another peer, go on.
TEST(PeerConnectionsTest, OnlyNewConnectionsToThePeerAreShutDown)
{
    enum class Peer { Listener, Elsewhere };
    struct Case {
        const char *name;
        QString address;
        Peer port;
        bool shutDown;
    };
    const Case cases[] = {
        { "the peer", "127.0.0.1", Peer::Listener, true },
        { "the peer as an IPv6 address", "::ffff:127.0.0.1", Peer::Listener, true },
        { "another port of the host", "127.0.0.1", Peer::Elsewhere, false },
        { "another host", "127.0.0.2", Peer::Listener, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackListener server;
        LoopbackListener other;
        LoopbackListener unused; // a port no connection has
        const int before = server.connect();
        const QList<PeerConnections::Peer> peers {
            { QHostAddress(c.address), c.port == Peer::Listener ? server.port : unused.port },
        };
        PeerConnections::Inodes known = PeerConnections::find(peers);
        EXPECT_EQ(known.size(), c.shutDown ? 1 : 0);

        const int after = server.connect();
        const int elsewhere = other.connect();
        EXPECT_EQ(PeerConnections::shutDownNew(peers, known), c.shutDown ? 1 : 0);
        EXPECT_EQ(server.shutDown(after), c.shutDown);
        if (c.shutDown) {
            EXPECT_TRUE(server.serverSeesTheEnd(after));
        }
        EXPECT_FALSE(server.shutDown(before));
        EXPECT_FALSE(other.shutDown(elsewhere));
        // Once shut down, nothing more to do.
        EXPECT_EQ(PeerConnections::shutDownNew(peers, known), 0);
    }
}

} // namespace
