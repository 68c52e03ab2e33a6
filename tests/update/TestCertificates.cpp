#include "TestCertificates.h"

#include "platform/posix/PosixProcessRunner.h"

#include <QFile>
#include <QString>

#include <chrono>
#include <string>
#include <vector>

namespace velmora::test {
namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

// Runs the openssl command line and answers whether it made `made` (a file in `folder`).
// Started with posix_spawn, not QProcess: QProcess starts its child in the manner of vfork,
// which leaves ThreadSanitizer with a wrong picture of the test's main thread.
bool runOpenssl(const fs::path& made, const Arguments& arguments) {
    Arguments command{"openssl"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    platform::PosixProcessRunner runner;
    const auto result = runner.run("/usr/bin/env", command, std::chrono::seconds(60));
    std::error_code error;
    return result.launched && !result.timedOut && fs::file_size(made, error) > 0 && !error;
}

QByteArray contents(const fs::path& file) {
    QFile input(QString::fromStdString(file.string()));
    return input.open(QIODevice::ReadOnly) ? input.readAll() : QByteArray();
}

bool writeFile(const fs::path& file, const QByteArray& bytes) {
    QFile output(QString::fromStdString(file.string()));
    return output.open(QIODevice::WriteOnly) && output.write(bytes) == bytes.size();
}

Arguments operator+(Arguments first, const Arguments& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

const Arguments ecKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};

} // namespace

std::optional<TestCertificates> TestCertificates::make(const fs::path& folder) {
    const auto in = [&](const char* name) { return (folder / name).string(); };
    const bool made =
        runOpenssl(in("ca.pem"),
                   Arguments{"req", "-x509"} + ecKey +
                       Arguments{"-keyout", in("ca.key"), "-out", in("ca.pem"), "-days", "2",
                                 "-subj", "/CN=Velmora Test Authority", "-addext",
                                 "basicConstraints=critical,CA:TRUE", "-addext",
                                 "keyUsage=critical,keyCertSign,cRLSign"}) &&
        runOpenssl(in("server.csr"), Arguments{"req"} + ecKey +
                                         Arguments{"-keyout", in("server.key"), "-out",
                                                   in("server.csr"), "-subj", "/CN=127.0.0.1"}) &&
        writeFile(folder / "server.ext", "subjectAltName=IP:127.0.0.1\n"
                                         "basicConstraints=CA:FALSE\n"
                                         "keyUsage=critical,digitalSignature\n"
                                         "extendedKeyUsage=serverAuth\n") &&
        runOpenssl(in("server.pem"), {"x509", "-req", "-in", in("server.csr"), "-CA", in("ca.pem"),
                                      "-CAkey", in("ca.key"), "-set_serial", "1", "-days", "2",
                                      "-extfile", in("server.ext"), "-out", in("server.pem")});
    if (!made) {
        return std::nullopt;
    }
    TestCertificates certificates{QSslCertificate(contents(folder / "ca.pem")),
                                  QSslCertificate(contents(folder / "server.pem")),
                                  QSslKey(contents(folder / "server.key"), QSsl::Ec)};
    if (certificates.authority.isNull() || certificates.server.isNull() ||
        certificates.serverKey.isNull()) {
        return std::nullopt;
    }
    return certificates;
}

} // namespace velmora::test
