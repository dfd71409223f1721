// Certificates for TLS tests, made when a test runs: a certificate authority of the test's own and
// server certificates it signs, written as PEM files into a folder the test chooses.
//
//   rovovez::test::TestCertificateAuthority authority(folder, "trusted");
//   rovovez::test::TlsIdentity camera = authority.Issue("IP:127.0.0.1,DNS:localhost", "camera");
//   rovovez::test::ScopedEnv trust("SSL_CERT_FILE", authority.CertificateFile());
//   rovovez::test::CameraServer server(camera);   // https://127.0.0.1:<port>
//
// Keys are P-256, certificates SHA-256 and valid from an hour ago for two days.
#pragma once

#include <memory>
#include <string>

namespace rovovez::test {

// The PEM files of a server's certificate and its private key.
struct TlsIdentity {
    std::string certificateFile;
    std::string keyFile;
};

class TestCertificateAuthority {
public:
    // Makes the authority's key and self-signed certificate "<folder>/<name>-ca.pem".
    TestCertificateAuthority(std::string folder, std::string name);
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    // The authority's certificate: what a client that trusts it adds to its store.
    const std::string& CertificateFile() const;
    // A server certificate for the subject alternative names (OpenSSL's "IP:...,DNS:..." form),
    // signed by this authority, written as "<folder>/<stem>.pem" and "<folder>/<stem>-key.pem".
    TlsIdentity Issue(const std::string& subjectAltNames, const std::string& stem) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace rovovez::test
