#pragma once

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A SOAP server for the platform's outService operation on 127.0.0.1, generated
// by gSOAP from the same service description as the station's client and run
// on its own thread. It records each request and sends the configured answer
// document, or a SOAP fault.
class SoapPeer
{
public:
    struct Request {
        std::string operation;
        // Element name -> text; std::nullopt for a nil element.
        std::map<std::string, std::optional<std::string>> fields;
        QString field(const std::string &name) const;
    };

    SoapPeer();
    ~SoapPeer();
    SoapPeer(const SoapPeer &) = delete;
    SoapPeer &operator=(const SoapPeer &) = delete;

    bool isListening() const;
    int port() const;
    // An address of the form the station's setting holds.
    QString endpoint() const;

    void answerWith(const QString &document);
    void answerWithFault(const QString &text);
    std::vector<Request> requests() const;

    struct State;

private:
    std::unique_ptr<State> m_state;
};
