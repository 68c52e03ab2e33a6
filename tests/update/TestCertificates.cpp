#include "TestCertificates.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace velmora::test {
namespace {

bool runOpenssl(const std::filesystem::path& folder, const QStringList& arguments) {
    QProcess openssl;
    openssl.setWorkingDirectory(QString::fromStdString(folder.string()));
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    const bool finished = openssl.waitForFinished(60'000);
    return finished && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

QByteArray contents(const std::filesystem::path& file) {
    QFile input(QString::fromStdString(file.string()));
    return input.open(QIODevice::ReadOnly) ? input.readAll() : QByteArray();
}

bool writeFile(const std::filesystem::path& file, const QByteArray& bytes) {
    QFile output(QString::fromStdString(file.string()));
    return output.open(QIODevice::WriteOnly) && output.write(bytes) == bytes.size();
}

const QStringList ecKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};

} // namespace

std::optional<TestCertificates> TestCertificates::make(const std::filesystem::path& folder) {
    const bool made =
        runOpenssl(folder, QStringList{"req", "-x509"} + ecKey +
                               QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
                                           "-subj", "/CN=Velmora Test Authority", "-addext",
                                           "basicConstraints=critical,CA:TRUE", "-addext",
                                           "keyUsage=critical,keyCertSign,cRLSign"}) &&
        runOpenssl(folder, QStringList{"req"} + ecKey +
                               QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj",
                                           "/CN=127.0.0.1"}) &&
        writeFile(folder / "server.ext", "subjectAltName=IP:127.0.0.1\n"
                                         "basicConstraints=CA:FALSE\n"
                                         "keyUsage=critical,digitalSignature\n"
                                         "extendedKeyUsage=serverAuth\n") &&
        runOpenssl(folder, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey",
                            "ca.key", "-set_serial", "1", "-days", "2", "-extfile", "server.ext",
                            "-out", "server.pem"});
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
