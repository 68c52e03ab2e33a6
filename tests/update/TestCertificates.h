#pragma once

#include <QSslCertificate>
#include <QSslKey>

#include <filesystem>
#include <optional>

namespace velmora::test {

// A certificate authority and a server certificate for 127.0.0.1 signed by it, made for one
// test run with the openssl command line.
struct TestCertificates {
    QSslCertificate authority;
    QSslCertificate server;
    QSslKey serverKey;

    // Writes the keys and certificates into `folder`; empty when openssl fails.
    static std::optional<TestCertificates> make(const std::filesystem::path& folder);
};

} // namespace velmora::test
