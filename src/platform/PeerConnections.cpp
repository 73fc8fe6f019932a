#include "platform/PeerConnections.h"

#include "foundation/LoggingCategories.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>

namespace {

// The inode of the TCP socket open as fd when it is connected to one of
// peers; 0 otherwise. Nothing is opened or closed here: a duplicate of a
// descriptor, once closed, would drop the process's record locks on a file
// that had taken the number meanwhile.
quint64 peerSocket(int fd, const QList<PeerConnections::Peer> &peers)
{
    struct stat status {
    };
    if (::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode))
        return 0;
    int type = 0;
    socklen_t typeLength = sizeof type;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_STREAM)
        return 0;
    sockaddr_storage storage {};
    socklen_t length = sizeof storage;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&storage), &length) != 0)
        return 0;
    if (storage.ss_family != AF_INET && storage.ss_family != AF_INET6)
        return 0;
    const QHostAddress address(reinterpret_cast<const sockaddr *>(&storage));
    const quint16 port = storage.ss_family == AF_INET
        ? ntohs(reinterpret_cast<const sockaddr_in *>(&storage)->sin_port)
        : ntohs(reinterpret_cast<const sockaddr_in6 *>(&storage)->sin6_port);
    for (const PeerConnections::Peer &peer : peers) {
        // An IPv4 peer reached through an IPv6 socket counts too.
        if ((peer.port == 0 || peer.port == port)
            && peer.address.isEqual(address, QHostAddress::TolerantConversion))
            return quint64(status.st_ino);
    }
    return 0;
}

void forEachPeerSocket(
    const QList<PeerConnections::Peer> &peers, const std::function<void(int, quint64)> &visit)
{
    if (peers.isEmpty())
        return;
    DIR *descriptors = ::opendir("/proc/self/fd");
    if (!descriptors) {
        qCWarning(lcPlatform) << "cannot list the open descriptors";
        return;
    }
    const int own = ::dirfd(descriptors);
    while (const dirent *entry = ::readdir(descriptors)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == own)
            continue;
        if (const quint64 inode = peerSocket(int(fd), peers))
            visit(int(fd), inode);
    }
    ::closedir(descriptors);
}

} // namespace

PeerConnections::Inodes PeerConnections::find(const QList<Peer> &peers)
{
    Inodes found;
    forEachPeerSocket(peers, [&found](int, quint64 inode) { found.insert(inode); });
    return found;
}

int PeerConnections::shutDownNew(const QList<Peer> &peers, Inodes &known)
{
    int count = 0;
    forEachPeerSocket(peers, [&](int fd, quint64 inode) {
        if (known.contains(inode))
            return;
        // Still the same socket: the number was not given to another meanwhile.
        struct stat status {
        };
        if (::fstat(fd, &status) != 0 || quint64(status.st_ino) != inode)
            return;
        if (::shutdown(fd, SHUT_RDWR) == 0) {
            known.insert(inode);
            ++count;
            qCDebug(lcPlatform) << "connection" << inode << "shut down";
        }
    });
    return count;
}
