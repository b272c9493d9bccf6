#pragma once

#include "SampleCatalog.h"

#include <QHash>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// Plain HTTP/1.1 on 127.0.0.1, one request per connection, answered from the catalog.
class SampleHttpServer : public QObject {
    Q_OBJECT
public:
    explicit SampleHttpServer(SampleCatalog& catalog, QObject* parent = nullptr);

    // Port 0 picks a free port; false, with the reason, when the port cannot be taken.
    bool listen(quint16 port, QString* error);
    quint16 port() const { return server_.serverPort(); }

private:
    void accept();
    void readFrom(QTcpSocket* socket);
    static void respond(QTcpSocket* socket, const SampleAnswer& answer);

    SampleCatalog& catalog_;
    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> pending_;
};
