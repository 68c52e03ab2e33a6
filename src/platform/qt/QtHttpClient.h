#pragma once

#include "platform/HttpClient.h"
#include "platform/posix/SerialQueue.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <chrono>
#include <optional>

class QNetworkReply;

namespace velmora::platform {

// HTTPS GETs on QNetworkAccessManager. Only https URLs are sent (anything else fails without
// a connection), redirects are followed only to https, an exchange that has not ended within
// the time-out fails, and so does a body larger than maximumBodyBytes (the transfer stops
// there). Certificates are checked against the system's authorities.
//
// Lives on one thread with a Qt event loop (the main thread) and is called there. The body is
// read there and handed to the completion on a thread of the client's own; the client waits
// for the completions handed over when it goes.
class QtHttpClient : public HttpClient {
public:
    static constexpr std::chrono::milliseconds defaultTimeout = std::chrono::seconds(30);
    static constexpr int maximumRedirects = 5;
    // The version document is a few hundred bytes; this leaves room for generous notes and
    // keeps a server that never stops sending from filling the memory.
    static constexpr qint64 maximumBodyBytes = 256 * 1024;

    explicit QtHttpClient(std::chrono::milliseconds timeout = defaultTimeout);
    ~QtHttpClient() override; // drops the requests still out, without their completions

    void get(const std::string& url, Completion completion) override;

    // Trusts one more certificate authority, for this client's requests only (tests sign the
    // certificate of a server of their own with it).
    void addCertificateAuthority(const QSslCertificate& authority);

private:
    struct Transfer;

    void finish(QNetworkReply& reply, Transfer& transfer);
    static void take(QNetworkReply& reply, Transfer& transfer);
    static void followHttpsOnly(QNetworkReply& reply, const QUrl& target);
    void deliver(Completion completion, std::optional<HttpResponse> response);

    // First, so it goes last: every completion handed over has run by then.
    SerialQueue m_completions;
    QNetworkAccessManager m_manager;
    // Declared after the manager, so it goes first: its connections end before the manager
    // aborts what is left, and no completion is called for an aborted request.
    QObject m_context;
    std::optional<QSslConfiguration> m_tls;
    std::chrono::milliseconds m_timeout;
};

} // namespace velmora::platform
