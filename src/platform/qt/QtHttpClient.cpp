#include "platform/qt/QtHttpClient.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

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

std::optional<HttpResponse> responseOf(QNetworkReply& reply) {
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || !isServerAnswer(reply.error())) {
        return std::nullopt;
    }
    return HttpResponse{status.toInt(), reply.readAll().toStdString()};
}

} // namespace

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
    // One deadline for the whole exchange, redirects included, however slowly the bytes come.
    // The timer dies with the reply.
    QTimer::singleShot(m_timeout, reply, [reply] { reply->abort(); });
    QObject::connect(reply, &QNetworkReply::redirected, &m_context,
                     [reply](const QUrl& next) { followHttpsOnly(*reply, next); });
    QObject::connect(reply, &QNetworkReply::finished, &m_context,
                     [this, reply, completion = std::move(completion)]() mutable {
                         finish(*reply, completion);
                     });
}

void QtHttpClient::followHttpsOnly(QNetworkReply& reply, const QUrl& target) {
    if (isHttpsURL(target)) {
        emit reply.redirectAllowed();
    } else {
        reply.abort(); // finishes the reply as cancelled: a failure
    }
}

void QtHttpClient::finish(QNetworkReply& reply, Completion& completion) {
    reply.deleteLater();
    if (completion) {
        deliver(std::move(completion), responseOf(reply));
        completion = nullptr; // one call, even should a late abort make Qt finish it again
    }
}

// Also used for a refusal in get(), so the completion never runs inside the call.
void QtHttpClient::deliver(Completion completion, std::optional<HttpResponse> response) {
    QThreadPool::globalInstance()->start(
        [completion = std::move(completion), response = std::move(response)]() mutable {
            completion(std::move(response));
        });
}

} // namespace velmora::platform
