#pragma once

#include "platform/HttpClient.h"
#include "platform/posix/SerialQueue.h"

#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <chrono>
#include <cstddef>
#include <optional>

namespace velmora::platform {

// HTTPS GETs over HTTP/1.1 on Qt's TLS sockets. Only https URLs are sent (anything else fails
// without a connection), redirects are followed only to https, an exchange that has not ended
// within the time-out fails, and so does an answer whose head is larger than maximumHeadBytes
// or whose body is larger than maximumBodyBytes: the transfer stops there, so nothing the
// server sends can fill the memory. Certificates are checked against the system's authorities.
//
// Lives on one thread with a Qt event loop (the main thread) and is called there. The answer is
// read there and handed to the completion on a thread of the client's own; the client waits
// for the completions handed over when it goes.
class QtHttpClient : public HttpClient {
public:
    static constexpr std::chrono::milliseconds defaultTimeout = std::chrono::seconds(30);
    static constexpr int maximumRedirects = 5;
    // The status line and the header lines of one answer; servers send a few hundred bytes.
    static constexpr std::size_t maximumHeadBytes = 64 * 1024;
    // The version document is a few hundred bytes; this leaves room for generous notes.
    static constexpr std::size_t maximumBodyBytes = 256 * 1024;

    explicit QtHttpClient(std::chrono::milliseconds timeout = defaultTimeout);
    ~QtHttpClient() override; // drops the requests still out, without their completions

    void get(const std::string& url, Completion completion) override;

    // Trusts one more certificate authority, for this client's requests only (tests sign the
    // certificate of a server of their own with it).
    void addCertificateAuthority(const QSslCertificate& authority);

private:
    void deliver(Completion completion, std::optional<HttpResponse> response);

    // First, so it goes last: every completion handed over has run by then.
    SerialQueue m_completions;
    // The parent of the exchanges still out; they go with it, before the queue.
    QObject m_context;
    QSslConfiguration m_tls;
    bool m_ownAuthorities = false;
    std::chrono::milliseconds m_timeout;
};

} // namespace velmora::platform
