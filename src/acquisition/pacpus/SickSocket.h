#pragma once

#include <QAbstractSocket>
#include <QMutex>
#include <QObject>
#include <QString>

class QTcpSocket;

namespace pacpus {

// TCP link to a SICK scanner. Every received chunk goes to the receiving
// object as a SickFrameEvent; writes are serialised.
class SickSocket : public QObject
{
    Q_OBJECT
public:
    explicit SickSocket(QObject *receiver, QObject *parent = nullptr);

    QTcpSocket *socket() const { return m_socket; }
    // The text of a command as it may appear in a log: access passwords are masked.
    static QString loggable(const QString &data);

    // True while the link to the scanner is up.
    bool isConnected() const;

signals:
    void configuration();
    // The link closed or could not be made, not by closeSocket().
    void linkClosed(QString reason);

public slots:
    void connectToServer(const QString &host, int port);
    int socketConnected();
    void socketReadyRead();
    void closeSocket();
    // Drops the link at once, without sending what is still queued.
    void abortSocket();
    void sendToServer(const QString &data);

protected slots:
    void socketConnectionClosed();
    void socketError(QAbstractSocket::SocketError e);

private:
    QTcpSocket *m_socket = nullptr;
    QMutex m_writeMutex;
    QObject *m_receiver = nullptr;
    bool m_closedHere = false;
};

} // namespace pacpus
