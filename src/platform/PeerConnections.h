#pragma once

#include <QHostAddress>
#include <QList>
#include <QSet>

// The process's own TCP connections to a peer, found among its open
// descriptors. A call made through a library that keeps its socket to itself
// (the ODBC driver of the result database) is ended this way: the connections
// it opened to its server are shut down from another thread, which ends every
// wait of the library on them at once. Connections that were open before the
// call, and connections to anyone else, are never touched.
class PeerConnections
{
public:
    struct Peer {
        QHostAddress address;
        quint16 port = 0; // 0: any port
    };
    // A connection is known by its socket's inode, which stays its own while
    // it is open (a descriptor's number may be reused).
    using Inodes = QSet<quint64>;

    // The connections to any of peers open now.
    static Inodes find(const QList<Peer> &peers);
    // Shuts down, both ways, every connection to any of peers that is not in
    // known, and adds it there; the number shut down.
    static int shutDownNew(const QList<Peer> &peers, Inodes &known);
};
