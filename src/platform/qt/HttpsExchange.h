#pragma once

#include "platform/HttpClient.h"
#include "platform/qt/HttpResponseReader.h"

#include <QObject>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QSslSocket;

namespace velmora::platform {

// An https URL with a host: the only kind the client sends anything to.
bool isHttpsURL(const QUrl& url);

// One GET over HTTP/1.1 and TLS, with the redirects it takes, on the thread's event loop. Every
// byte the server sends goes through an HttpResponseReader, so the head and the body of each
// answer are bounded as they arrive; the socket itself buffers no more than one read's worth.
// The exchange ends once: with the answer, or with none on any failure (the limits, the time
// limit, a redirect that is not https, too many redirects, a refused certificate, a connection
// cut short). It never calls back from its destructor.
class HttpsExchange : public QObject {
public:
    struct Settings {
        QSslConfiguration tls;
        HttpResponseReader::Limits limits;
        int maximumRedirects = 0;
        std::chrono::milliseconds timeout{0};
    };
    using Done = std::function<void(std::optional<HttpResponse> response)>;

    HttpsExchange(Settings settings, Done done, QObject* parent);

    // Starts with `url`, which must be an https URL with a host.
    void start(const QUrl& url);

private:
    void request(const QUrl& url);
    void sendRequest();
    void readAvailable();
    void connectionEnded();
    void answered();
    void finish(std::optional<HttpResponse> response);
    void dropSocket();

    Settings m_settings;
    Done m_done;
    QTimer m_deadline;
    QUrl m_url;
    QSslSocket* m_socket = nullptr;
    std::optional<HttpResponseReader> m_reader;
    int m_redirectsLeft = 0;
};

} // namespace velmora::platform
