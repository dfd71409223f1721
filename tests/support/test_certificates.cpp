#include "tests/support/test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace rovovez::test {
namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Certificate = std::unique_ptr<X509, CertificateFree>;

void Require(bool ok, const char* what)
{
    if (!ok) throw std::runtime_error(std::string("test certificates: ") + what);
}

Key NewKey()
{
    Key key(EVP_EC_gen("P-256"));
    Require(key != nullptr, "cannot make a key");
    return key;
}

void AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    Require(extension != nullptr, "bad extension");
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    Require(added, "cannot add an extension");
}

// An unsigned certificate for `key` named `commonName`, issued by `issuer` (by itself when null).
Certificate NewCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer, long serial)
{
    Certificate certificate(X509_new());
    Require(certificate != nullptr, "out of memory");
    X509* c = certificate.get();
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 2 * 24 * 3600);
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                               -1, 0);
    X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : name);
    X509_set_pubkey(c, key);
    X509* signer = issuer ? issuer : c;
    AddExtension(c, signer, NID_subject_key_identifier, "hash");
    AddExtension(c, signer, NID_authority_key_identifier, "keyid:always");
    return certificate;
}

void Sign(X509* certificate, EVP_PKEY* issuerKey)
{
    Require(X509_sign(certificate, issuerKey, EVP_sha256()) > 0, "cannot sign");
}

void WritePem(const std::string& path, X509* certificate, EVP_PKEY* key)
{
    FILE* file = std::fopen(path.c_str(), "w");
    Require(file != nullptr, "cannot write a PEM file");
    const bool written = certificate ? PEM_write_X509(file, certificate) == 1
                                     : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    Require(std::fclose(file) == 0 && written, "cannot write a PEM file");
}

} // namespace

struct TestCertificateAuthority::Impl {
    std::string folder;
    std::string certificateFile;
    Key key;
    Certificate certificate;
    mutable long nextSerial = 2;
};

TestCertificateAuthority::TestCertificateAuthority(std::string folder, std::string name) : impl_(std::make_unique<Impl>())
{
    Impl& impl = *impl_;
    impl.folder = std::move(folder);
    impl.key = NewKey();
    impl.certificate = NewCertificate(impl.key.get(), "Test authority " + name, nullptr, 1);
    AddExtension(impl.certificate.get(), impl.certificate.get(), NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(impl.certificate.get(), impl.certificate.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    Sign(impl.certificate.get(), impl.key.get());
    impl.certificateFile = impl.folder + "/" + name + "-ca.pem";
    WritePem(impl.certificateFile, impl.certificate.get(), nullptr);
}

TestCertificateAuthority::~TestCertificateAuthority() = default;

const std::string& TestCertificateAuthority::CertificateFile() const { return impl_->certificateFile; }

TlsIdentity TestCertificateAuthority::Issue(const std::string& subjectAltNames, const std::string& stem) const
{
    const Impl& impl = *impl_;
    const Key key = NewKey();
    Certificate certificate = NewCertificate(key.get(), stem, impl.certificate.get(), impl.nextSerial++);
    AddExtension(certificate.get(), impl.certificate.get(), NID_subject_alt_name, subjectAltNames);
    AddExtension(certificate.get(), impl.certificate.get(), NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(certificate.get(), impl.certificate.get(), NID_ext_key_usage, "serverAuth");
    Sign(certificate.get(), impl.key.get());
    TlsIdentity identity{impl.folder + "/" + stem + ".pem", impl.folder + "/" + stem + "-key.pem"};
    WritePem(identity.certificateFile, certificate.get(), nullptr);
    WritePem(identity.keyFile, nullptr, key.get());
    return identity;
}

} // namespace rovovez::test
