#include "platform/qt/QtHttpClient.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <utility>

namespace velmora::platform {
namespace {

bool isHttpsURL(const QUrl& url) {
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// Qt reports a 4xx or 5xx status as a content, protocol or server error; those still carry the
// server's answer. The codes below those are the connection's own (or the proxy's), and a
// protocol failure is a reply that could not be read.
bool isServerAnswer(QNetworkReply::NetworkError error) {
    return error == QNetworkReply::NoError || (error >= QNetworkReply::ContentAccessDenied &&
                                               error != QNetworkReply::ProtocolFailure &&
                                               error != QNetworkReply::ProtocolUnknownError);
}

} // namespace

// What one request has taken in so far. The body is read as it arrives, so the limit holds
// however the server sends it.
struct QtHttpClient::Transfer {
    Completion completion;
    QByteArray body;
    bool tooLarge = false;
};

QtHttpClient::QtHttpClient(std::chrono::milliseconds timeout)
    : m_timeout(timeout) {}

QtHttpClient::~QtHttpClient() = default;

void QtHttpClient::addCertificateAuthority(const QSslCertificate& authority) {
    if (!m_tls) {
        m_tls = QSslConfiguration::defaultConfiguration();
        m_tls->setCaCertificates(QSslConfiguration::systemCaCertificates());
    }
    m_tls->addCaCertificate(authority);
}

void QtHttpClient::get(const std::string& url, Completion completion) {
    const QUrl target(QString::fromStdString(url), QUrl::StrictMode);
    if (!isHttpsURL(target)) {
        deliver(std::move(completion), std::nullopt);
        return;
    }
    QNetworkRequest request(target);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(maximumRedirects);
    if (m_tls) {
        request.setSslConfiguration(*m_tls);
    }
    QNetworkReply* reply = m_manager.get(request);
    reply->setReadBufferSize(maximumBodyBytes + 1);
    auto transfer = std::make_shared<Transfer>(Transfer{std::move(completion), {}, false});
    // One deadline for the whole exchange, redirects included, however slowly the bytes come.
    // The timer dies with the reply.
    QTimer::singleShot(m_timeout, reply, [reply] { reply->abort(); });
    QObject::connect(reply, &QNetworkReply::redirected, &m_context,
                     [reply, transfer](const QUrl& next) {
                         transfer->body.clear(); // what counts is the last answer's body
                         followHttpsOnly(*reply, next);
                     });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &m_context, [reply, transfer] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maximumBodyBytes) {
            transfer->tooLarge = true;
            reply->abort(); // no need to wait for what would be refused
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &m_context,
                     [reply, transfer] { take(*reply, *transfer); });
    QObject::connect(reply, &QNetworkReply::finished, &m_context,
                     [this, reply, transfer] { finish(*reply, *transfer); });
}

void QtHttpClient::take(QNetworkReply& reply, Transfer& transfer) {
    if (transfer.tooLarge || !reply.isOpen()) {
        return; // an aborted reply has nothing more to read
    }
    transfer.body += reply.read(maximumBodyBytes + 1 - transfer.body.size());
    if (transfer.body.size() > maximumBodyBytes) {
        transfer.tooLarge = true;
        transfer.body.clear();
        reply.abort(); // finishes the reply as cancelled: a failure
    }
}

void QtHttpClient::followHttpsOnly(QNetworkReply& reply, const QUrl& target) {
    if (isHttpsURL(target)) {
        emit reply.redirectAllowed();
    } else {
        reply.abort(); // finishes the reply as cancelled: a failure
    }
}

void QtHttpClient::finish(QNetworkReply& reply, Transfer& transfer) {
    reply.deleteLater();
    if (!transfer.completion) {
        return; // one call, even should a late abort make Qt finish it again
    }
    take(reply, transfer); // what is left in the reply's buffer
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    std::optional<HttpResponse> response;
    if (!transfer.tooLarge && status.isValid() && isServerAnswer(reply.error())) {
        response = HttpResponse{status.toInt(), transfer.body.toStdString()};
    }
    deliver(std::exchange(transfer.completion, nullptr), std::move(response));
}

// Also used for a refusal in get(), so the completion never runs inside the call.
void QtHttpClient::deliver(Completion completion, std::optional<HttpResponse> response) {
    m_completions.async(
        [completion = std::move(completion), response = std::move(response)]() mutable {
            completion(std::move(response));
        });
}

} // namespace velmora::platform
