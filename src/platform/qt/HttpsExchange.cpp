#include "platform/qt/HttpsExchange.h"

#include <QSslSocket>

#include <string>
#include <utility>

namespace velmora::platform {
namespace {

constexpr qint64 readChunk = 16 * 1024;

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QByteArray requestTarget(const QUrl& url) {
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) {
        target = "/";
    }
    if (url.hasQuery()) {
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    }
    return target;
}

QByteArray hostField(const QUrl& url) {
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) {
        host = '[' + host + ']';
    }
    const int port = url.port(443);
    return port == 443 ? host : host + ':' + QByteArray::number(port);
}

} // namespace

bool isHttpsURL(const QUrl& url) {
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

HttpsExchange::HttpsExchange(Settings settings, Done done, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_done(std::move(done))
    , m_redirectsLeft(m_settings.maximumRedirects) {
    // One deadline for the whole exchange, redirects included, however slowly the bytes come.
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { finish(std::nullopt); });
}

void HttpsExchange::start(const QUrl& url) {
    m_deadline.start(m_settings.timeout);
    request(url);
}

void HttpsExchange::request(const QUrl& url) {
    dropSocket();
    m_url = url;
    m_reader.emplace(m_settings.limits);
    m_socket = new QSslSocket(this);
    // What the socket holds between reads; the reader decides what is kept.
    m_socket->setReadBufferSize(readChunk);
    m_socket->setSslConfiguration(m_settings.tls);
    connect(m_socket, &QSslSocket::encrypted, this, [this] { sendRequest(); });
    connect(m_socket, &QSslSocket::readyRead, this, [this] { readAvailable(); });
    connect(m_socket, &QSslSocket::disconnected, this, [this] { connectionEnded(); });
    connect(m_socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // The server's close after the body is how a body without length ends.
        if (error == QAbstractSocket::RemoteHostClosedError) {
            connectionEnded();
        } else {
            finish(std::nullopt);
        }
    });
    m_socket->connectToHostEncrypted(url.host(), static_cast<quint16>(url.port(443)));
}

void HttpsExchange::sendRequest() {
    m_socket->write("GET " + requestTarget(m_url) + " HTTP/1.1\r\nHost: " + hostField(m_url) +
                    "\r\nUser-Agent: Velmora\r\nAccept: application/json, */*\r\n"
                    "Accept-Encoding: identity\r\nConnection: close\r\n\r\n");
}

void HttpsExchange::readAvailable() {
    char buffer[readChunk];
    while (m_socket != nullptr && m_reader->state() == HttpResponseReader::State::reading) {
        const qint64 count = m_socket->read(buffer, sizeof buffer);
        if (count <= 0) {
            break;
        }
        m_reader->feed(std::string_view(buffer, static_cast<std::size_t>(count)));
    }
    switch (m_reader->state()) {
    case HttpResponseReader::State::reading:
        break;
    case HttpResponseReader::State::complete:
        answered();
        break;
    case HttpResponseReader::State::failed:
        finish(std::nullopt);
        break;
    }
}

void HttpsExchange::connectionEnded() {
    if (m_socket == nullptr || !m_reader) {
        return;
    }
    const QSslSocket* const ended = m_socket;
    readAvailable(); // what arrived with the close
    // That may have ended the exchange, or followed a redirect on a socket of its own.
    if (m_socket != ended || m_reader->state() != HttpResponseReader::State::reading) {
        return;
    }
    m_reader->endOfStream() == HttpResponseReader::State::complete ? answered()
                                                                   : finish(std::nullopt);
}

void HttpsExchange::answered() {
    const int status = m_reader->status();
    const auto location = m_reader->header("Location");
    if (!isRedirect(status) || !location) {
        finish(HttpResponse{status, m_reader->body()});
        return;
    }
    const QUrl next = m_url.resolved(QUrl(QString::fromStdString(*location), QUrl::StrictMode));
    if (m_redirectsLeft == 0 || !isHttpsURL(next)) {
        finish(std::nullopt);
        return;
    }
    --m_redirectsLeft;
    request(next);
}

void HttpsExchange::finish(std::optional<HttpResponse> response) {
    if (!m_done) {
        return;
    }
    m_deadline.stop();
    dropSocket();
    std::exchange(m_done, nullptr)(std::move(response));
    deleteLater();
}

void HttpsExchange::dropSocket() {
    if (m_socket != nullptr) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
}

} // namespace velmora::platform
