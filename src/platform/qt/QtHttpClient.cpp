#include "platform/qt/QtHttpClient.h"

#include "platform/qt/HttpsExchange.h"

#include <QUrl>

#include <utility>

namespace velmora::platform {

QtHttpClient::QtHttpClient(std::chrono::milliseconds timeout)
    : m_tls(QSslConfiguration::defaultConfiguration())
    , m_timeout(timeout) {}

QtHttpClient::~QtHttpClient() = default;

void QtHttpClient::addCertificateAuthority(const QSslCertificate& authority) {
    if (!m_ownAuthorities) {
        m_tls.setCaCertificates(QSslConfiguration::systemCaCertificates());
        m_ownAuthorities = true;
    }
    m_tls.addCaCertificate(authority);
}

void QtHttpClient::get(const std::string& url, Completion completion) {
    const QUrl target(QString::fromStdString(url), QUrl::StrictMode);
    if (!isHttpsURL(target)) {
        deliver(std::move(completion), std::nullopt);
        return;
    }
    HttpsExchange::Settings settings{
        m_tls, {maximumHeadBytes, maximumBodyBytes}, maximumRedirects, m_timeout};
    // Owned by the context: an exchange still out when the client goes ends with it, without
    // its completion.
    auto* exchange = new HttpsExchange(
        std::move(settings),
        [this, completion = std::move(completion)](std::optional<HttpResponse> response) mutable {
            deliver(std::move(completion), std::move(response));
        },
        &m_context);
    exchange->start(target);
}

// Also used for a refusal in get(), so the completion never runs inside the call.
void QtHttpClient::deliver(Completion completion, std::optional<HttpResponse> response) {
    m_completions.async(
        [completion = std::move(completion), response = std::move(response)]() mutable {
            completion(std::move(response));
        });
}

} // namespace velmora::platform
