// The update check end to end: the real checker and HTTPS client against a server on
// 127.0.0.1 whose certificate is made for the run and trusted by the test's client only.
#include "FakeClock.h"
#include "FakeDesktop.h"
#include "FakeHttpClient.h"
#include "HttpsTestServer.h"
#include "ObservedHttpClient.h"
#include "TempDir.h"
#include "TestCertificates.h"
#include "platform/qt/QtHttpClient.h"
#include "platform/sim/ManualDispatch.h"
#include "platform/sim/MemoryPreferences.h"
#include "update/UpdateChecker.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

namespace velmora::test {
namespace {

const QByteArray newerDocument = R"({"version":"1.3.0","build":1,
    "downloadURL":"https://velmora.test/download","releaseNotes":"Faster keys."})";

QByteArray documentWithDownload(const QByteArray& downloadURL) {
    return R"({"version":"2.0","build":1,"downloadURL":")" + downloadURL +
           R"(","releaseNotes":"n"})";
}

class UpdateNetwork : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = std::make_unique<TempDir>();
        s_certificates = TestCertificates::make(s_folder->path());
    }
    static void TearDownTestSuite() {
        s_certificates.reset();
        s_folder.reset();
    }

    void SetUp() override {
        ASSERT_TRUE(s_certificates)
            << "openssl could not make the test certificates: is Debian's openssl "
               "package installed? (scripts/install-deps.sh installs it)";
        m_server = std::make_unique<HttpsTestServer>(*s_certificates);
        ASSERT_TRUE(m_server->listen());
        m_client.addCertificateAuthority(s_certificates->authority);
    }

    // Fetches `url` with `client` and waits for the answer.
    std::optional<platform::HttpResponse> fetch(platform::QtHttpClient& client,
                                                const QString& url) {
        ObservedHttpClient observed(client);
        observed.get(url.toStdString(), [](std::optional<platform::HttpResponse>) {});
        EXPECT_TRUE(observed.waitForAnswer());
        return observed.response();
    }

    static std::unique_ptr<TempDir> s_folder;
    static std::optional<TestCertificates> s_certificates;
    std::unique_ptr<HttpsTestServer> m_server;
    platform::QtHttpClient m_client;
};

std::unique_ptr<TempDir> UpdateNetwork::s_folder;
std::optional<TestCertificates> UpdateNetwork::s_certificates;

// The checker as the program composes it, with the running version 1.2 build 5.
class Launch {
public:
    Launch(platform::QtHttpClient& client, const QString& url, std::size_t answer = 1)
        : m_observed(client)
        , m_alerts(answer)
        , m_checker(m_preferences, m_clock, m_observed, m_dispatch, m_alerts, m_workspace,
                    {"com.user.Velmora", "1.2", "5"}, url.toStdString()) {}

    // Runs the check until its answer has been handled and the main queue has run.
    bool check() {
        m_checker.checkForUpdatesIfNeeded();
        const bool answered = m_observed.waitForAnswer();
        m_dispatch.drainMain();
        return answered;
    }

    const std::vector<platform::Alert>& alerts() const { return m_alerts.shown; }
    const std::vector<std::string>& opened() const { return m_workspace.opened; }
    bool failed() const { return !m_observed.response(); }

private:
    platform::MemoryPreferences m_preferences;
    FakeClock m_clock{1'800'000'000};
    ObservedHttpClient m_observed;
    platform::ManualDispatch m_dispatch;
    FakeAlerts m_alerts{1};
    FakeWorkspace m_workspace;
    core::UpdateChecker m_checker;
};

TEST_F(UpdateNetwork, ANewerVersionShowsTheAlertWhateverTheStatus) {
    for (const int status : {200, 500, 404}) {
        SCOPED_TRACE(status);
        m_server->answer({status, newerDocument, {}});
        Launch launch(m_client, m_server->url());
        ASSERT_TRUE(launch.check());
        ASSERT_EQ(launch.alerts().size(), 1U);
        EXPECT_EQ(launch.alerts()[0].messageText, "Update Available");
        EXPECT_EQ(launch.alerts()[0].informativeText,
                  "Velmora 1.3.0 is available.\n\nFaster keys.");
        EXPECT_EQ(launch.alerts()[0].buttons, (std::vector<std::string>{"Download", "Later"}));
        EXPECT_TRUE(launch.opened().empty()); // the fake answers "Later"
    }
    EXPECT_EQ(m_server->requests(),
              (QList<QByteArray>{"/version.json", "/version.json", "/version.json"}));
}

TEST_F(UpdateNetwork, NothingForTheSameVersionOrAnUnusableDocument) {
    const QByteArray documents[] = {
        R"({"version":"1.2.0","build":5,"downloadURL":"https://velmora.test","releaseNotes":""})",
        R"({"version":"1.3.0","build":1,"downloadURL":"https://velmora.test","releaseNotes":)",
        R"({"version":"1.3.0","build":"1","downloadURL":"https://velmora.test","releaseNotes":""})",
        R"({"version":"1.3.0","build":1,"downloadURL":"https://velmora.test"})",
        "",
    };
    for (const QByteArray& document : documents) {
        SCOPED_TRACE(document.toStdString());
        m_server->answer({200, document, {}});
        Launch launch(m_client, m_server->url());
        ASSERT_TRUE(launch.check());
        EXPECT_FALSE(launch.failed());        // the document arrived ...
        EXPECT_TRUE(launch.alerts().empty()); // ... and was turned down silently
    }
}

TEST_F(UpdateNetwork, DownloadOpensOnlyAWebPage) {
    struct Case {
        QByteArray downloadURL;
        bool opens;
    };
    const Case cases[] = {
        {"https://velmora.test/download/2.0", true},
        {"not a url", false},
        {"file:///Applications/Velmora.app", false},
        {"velmora-helper://install", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.downloadURL.toStdString());
        m_server->answer({200, documentWithDownload(c.downloadURL), {}});
        Launch launch(m_client, m_server->url(), /*answer: "Download"*/ 0);
        ASSERT_TRUE(launch.check());
        ASSERT_EQ(launch.alerts().size(), 1U);
        EXPECT_EQ(launch.opened(), c.opens ? std::vector<std::string>{c.downloadURL.toStdString()}
                                           : std::vector<std::string>{});
    }
}

TEST_F(UpdateNetwork, ClientTakesNoBodyPastItsLimit) {
    constexpr auto limit = static_cast<qint64>(platform::QtHttpClient::maximumBodyBytes);
    constexpr qint64 mebibyte = 1 << 20;
    struct Case {
        const char* name;
        HttpsTestServer::Reply reply;
        bool arrives;
    };
    const Case cases[] = {
        {"exactly the limit", {200, QByteArray(limit, 'x'), {}}, true},
        {"a byte more", {200, QByteArray(limit + 1, 'x'), {}}, false},
        {"8 MiB with its length", {200, QByteArray(8 * mebibyte, 'x'), {}}, false},
        {"64 MiB streamed without a length", {200, {}, {}, 64 * mebibyte}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server->answer(c.reply);
        const auto response = fetch(m_client, m_server->url());
        ASSERT_EQ(response.has_value(), c.arrives);
        if (c.arrives) {
            EXPECT_EQ(static_cast<qint64>(response->body.size()), limit);
        }
    }
    // The client hung up long before the end of the stream.
    EXPECT_LT(m_server->bytesStreamed(), 64 * mebibyte);
}

// The head is read within its limit too: a server that never ends its header line, or never
// ends its header lines, is a failed request long before it has sent much.
TEST_F(UpdateNetwork, ClientTakesNoHeadPastItsLimit) {
    constexpr qint64 mebibyte = 1 << 20;
    const QByteArray units[] = {"x", "X-Filler: y\r\n", "\r"};
    for (const QByteArray& unit : units) {
        SCOPED_TRACE(unit.toStdString());
        const qint64 before = m_server->bytesStreamed();
        m_server->answer({200, {}, {}, 64 * mebibyte, unit});
        EXPECT_FALSE(fetch(m_client, m_server->url()));
        EXPECT_LT(m_server->bytesStreamed() - before, 8 * mebibyte);
    }
    // A head just within the limit is still an answer (a long Location of a 200 is no redirect).
    const QByteArray filler(static_cast<qsizetype>(platform::QtHttpClient::maximumHeadBytes) - 200,
                            'f');
    m_server->answer([&](const QByteArray&) {
        return HttpsTestServer::Reply{200, newerDocument, filler};
    });
    const auto response = fetch(m_client, m_server->url());
    ASSERT_TRUE(response);
    EXPECT_EQ(response->body, newerDocument.toStdString());
}

TEST_F(UpdateNetwork, ADocumentPastTheLimitIsAFailedCheck) {
    // A newer version, padded with blanks that JSON allows, to one byte past the limit.
    const qint64 padding =
        static_cast<qint64>(platform::QtHttpClient::maximumBodyBytes) + 1 - newerDocument.size();
    m_server->answer({200, newerDocument + QByteArray(padding, ' '), {}});
    Launch launch(m_client, m_server->url());
    ASSERT_TRUE(launch.check());
    EXPECT_TRUE(launch.failed());
    EXPECT_TRUE(launch.alerts().empty());
}

TEST_F(UpdateNetwork, NothingWhenNoServerListens) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close(); // the port is free now: connecting to it is refused

    Launch launch(m_client, QStringLiteral("https://127.0.0.1:%1/version.json").arg(port));
    ASSERT_TRUE(launch.check());
    EXPECT_TRUE(launch.failed());
    EXPECT_TRUE(launch.alerts().empty());
}

TEST_F(UpdateNetwork, ClientHandsOverTheBodyOfAnyStatusOffTheMainThread) {
    m_server->answer({404, "missing", {}});
    ObservedHttpClient observed(m_client);
    observed.get(m_server->url().toStdString(), [](std::optional<platform::HttpResponse>) {});
    ASSERT_TRUE(observed.waitForAnswer());
    ASSERT_TRUE(observed.response());
    EXPECT_EQ(observed.response()->statusCode, 404);
    EXPECT_EQ(observed.response()->body, "missing");
    EXPECT_NE(observed.completionThread(), std::this_thread::get_id());
}

TEST_F(UpdateNetwork, ClientTrustsTheTestAuthorityOnlyWhereItWasAdded) {
    m_server->answer({200, newerDocument, {}});
    platform::QtHttpClient systemTrustOnly;
    EXPECT_FALSE(fetch(systemTrustOnly, m_server->url()));
    EXPECT_TRUE(m_server->requests().empty());
    EXPECT_TRUE(fetch(m_client, m_server->url()));
}

TEST_F(UpdateNetwork, ClientSendsNothingButHttps) {
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
    int connections = 0;
    QObject::connect(&plain, &QTcpServer::newConnection, [&] { ++connections; });
    const QString port = QString::number(plain.serverPort());
    // A short time-out, so that a request sent by mistake ends soon (as a failure) and the
    // connection it made is counted.
    platform::QtHttpClient client(std::chrono::milliseconds(500));
    for (const QString& url :
         {"http://127.0.0.1:" + port + "/version.json", "ftp://127.0.0.1:" + port + "/version.json",
          QStringLiteral("127.0.0.1:%1/version.json").arg(port),
          QStringLiteral("https:///version.json"), QString()}) {
        SCOPED_TRACE(url.toStdString());
        EXPECT_FALSE(fetch(client, url));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(connections, 0);
}

TEST_F(UpdateNetwork, ClientFollowsRedirectsToHttpsOnly) {
    const QByteArray moved = m_server->url(QStringLiteral("/moved.json")).toUtf8();
    m_server->answer([&](const QByteArray& path) {
        return path == "/version.json" ? HttpsTestServer::Reply{302, {}, moved}
                                       : HttpsTestServer::Reply{200, "moved", {}};
    });
    const auto followed = fetch(m_client, m_server->url());
    ASSERT_TRUE(followed);
    EXPECT_EQ(followed->body, "moved");
    EXPECT_EQ(m_server->requests(), (QList<QByteArray>{"/version.json", "/moved.json"}));

    // A redirect whose body ends with the connection.
    m_server->answer([&](const QByteArray& path) {
        return path == "/version.json" ? HttpsTestServer::Reply{302, {}, moved, 10}
                                       : HttpsTestServer::Reply{200, "moved", {}};
    });
    const auto afterClose = fetch(m_client, m_server->url());
    ASSERT_TRUE(afterClose);
    EXPECT_EQ(afterClose->body, "moved");

    // A plain server that would be reached if the redirect were followed.
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
    int connections = 0;
    QObject::connect(&plain, &QTcpServer::newConnection, [&] { ++connections; });
    const QByteArray downgrade =
        "http://127.0.0.1:" + QByteArray::number(plain.serverPort()) + "/version.json";
    m_server->answer(HttpsTestServer::Reply{302, {}, downgrade});
    platform::QtHttpClient client(std::chrono::milliseconds(500));
    client.addCertificateAuthority(s_certificates->authority);
    EXPECT_FALSE(fetch(client, m_server->url()));
    QCoreApplication::processEvents();
    EXPECT_EQ(connections, 0);
}

TEST_F(UpdateNetwork, ClientGivesUpOnASilentServer) {
    QTcpServer silent; // accepts connections and never says a word, not even a TLS hello
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const QString silentURL =
        QStringLiteral("https://127.0.0.1:%1/version.json").arg(silent.serverPort());
    m_server->answer(HttpsTestServer::Reply{302, {}, silentURL.toUtf8()});

    // The time limit covers the whole request, redirect included: by a redirect it leaves the
    // first server ample time to answer, so that the silent one is reached on a slow machine too.
    struct Case {
        QString url;
        std::chrono::milliseconds limit;
    };
    for (const Case& c : {Case{silentURL, std::chrono::milliseconds(300)},
                          Case{m_server->url(), std::chrono::milliseconds(2000)}}) {
        SCOPED_TRACE(c.url.toStdString());
        platform::QtHttpClient client(c.limit);
        client.addCertificateAuthority(s_certificates->authority);
        EXPECT_FALSE(fetch(client, c.url));
    }
    EXPECT_EQ(m_server->requests().size(), 1);
}

} // namespace
} // namespace velmora::test
