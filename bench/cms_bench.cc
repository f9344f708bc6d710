// Signed messages made and verified per second, beside GnuTLS's PKCS#7
// signing and verification: RSA-2048 and P-256 signers over 1 KiB with
// signed attributes (content type, signing time, message digest; ours
// adds its S/MIME capabilities, as signing does by default), and the
// verification of a detached 1 MiB content. Signing makes a whole message
// from the content; verifying works on a message decoded once, against a
// store (a trust list) holding the signer's certificate, the content
// digest and the signature checked on every iteration. GnuTLS hashes with
// processor code of its own and of Nettle's; GNUTLS_CPUID_OVERRIDE=0x1
// with NETTLE_FAT_OVERRIDE=none turns both off, which sets portable
// digests beside ours for the 1 MiB figure.
#include <benchmark/benchmark.h>
#include <gnutls/abstract.h>
#include <gnutls/gnutls.h>
#include <gnutls/pkcs7.h>
#include <gnutls/x509.h>

#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/cms_inputs.h"
#include "bench/gnutls_trust.h"

namespace {

struct Case {
  const char *name;    // in the benchmark's name
  const char *signer;  // of tests/vectors/cms/signing
};

constexpr Case kSigners[] = {{"rsa2048", "rsa"}, {"p256", "p256"}};

template <class F>
void run(benchmark::State &state, bool ready, F once) {
  qbench::run_while_ok(state, ready, once, "the operation failed");
}

void quorix_sign(benchmark::State &state, const std::string &signer) {
  const cinputs::Signer s(signer);
  const std::vector<unsigned char> c = cinputs::content(cinputs::kShort);
  run(state, s.cert != nullptr && s.key != nullptr, [&] {
    BIO *in = BIO_new_mem_buf(c.data(), static_cast<int>(c.size()));
    CMS_ContentInfo *ci = CMS_sign(s.cert, s.key, nullptr, in, CMS_BINARY);
    BIO_free(in);
    CMS_ContentInfo_free(ci);
    return ci != nullptr;
  });
}

void quorix_verify(benchmark::State &state, const std::string &signer, size_t len, bool detached) {
  const cinputs::Signer s(signer);
  const std::vector<unsigned char> c = cinputs::content(len);
  CMS_ContentInfo *ci = cinputs::decoded(cinputs::signed_der(s, c, detached));
  X509_STORE *store = cinputs::store_of(s);
  run(state, ci != nullptr && store != nullptr, [&] {
    BIO *dcont = detached ? BIO_new_mem_buf(c.data(), static_cast<int>(c.size())) : nullptr;
    const int r = CMS_verify(ci, nullptr, store, dcont, nullptr, CMS_BINARY);
    BIO_free(dcont);
    return r == 1;
  });
  X509_STORE_free(store);
  CMS_ContentInfo_free(ci);
}

// GnuTLS's side: the same certificate and key, imported from the same DER.
struct GnutlsSigner {
  gnutls_x509_crt_t crt = nullptr;
  gnutls_privkey_t key = nullptr;
  bool ready = false;
  explicit GnutlsSigner(const std::string &name) {
    std::vector<unsigned char> c = cinputs::signing_file(name + "_cert.der");
    std::vector<unsigned char> k = cinputs::signing_file(name + "_key.der");
    const gnutls_datum_t cd = {c.data(), static_cast<unsigned int>(c.size())};
    const gnutls_datum_t kd = {k.data(), static_cast<unsigned int>(k.size())};
    ready = !c.empty() && !k.empty() && gnutls_x509_crt_init(&crt) >= 0 &&
            gnutls_x509_crt_import(crt, &cd, GNUTLS_X509_FMT_DER) >= 0 && gnutls_privkey_init(&key) >= 0 &&
            gnutls_privkey_import_x509_raw(key, &kd, GNUTLS_X509_FMT_DER, nullptr, 0) >= 0;
  }
  ~GnutlsSigner() {
    if (key != nullptr) gnutls_privkey_deinit(key);
    if (crt != nullptr) gnutls_x509_crt_deinit(crt);
  }
  GnutlsSigner(const GnutlsSigner &) = delete;
  GnutlsSigner &operator=(const GnutlsSigner &) = delete;
};

void gnutls_sign(benchmark::State &state, const std::string &signer) {
  GnutlsSigner s(signer);
  std::vector<unsigned char> c = cinputs::content(cinputs::kShort);
  const gnutls_datum_t data = {c.data(), static_cast<unsigned int>(c.size())};
  run(state, s.ready, [&] {
    gnutls_pkcs7_t p7 = nullptr;
    const bool ok = gnutls_pkcs7_init(&p7) >= 0 &&
                    gnutls_pkcs7_sign(p7, s.crt, s.key, &data, nullptr, nullptr, GNUTLS_DIG_SHA256,
                                      GNUTLS_PKCS7_EMBED_DATA | GNUTLS_PKCS7_INCLUDE_TIME |
                                          GNUTLS_PKCS7_INCLUDE_CERT) >= 0;
    if (p7 != nullptr) gnutls_pkcs7_deinit(p7);
    return ok;
  });
}

// Verifies our message's bytes, so both sides check the same signature.
void gnutls_verify(benchmark::State &state, const std::string &signer, size_t len, bool detached) {
  const cinputs::Signer ours(signer);
  std::vector<unsigned char> c = cinputs::content(len);
  std::vector<unsigned char> der = cinputs::signed_der(ours, c, detached);
  gnutls_pkcs7_t p7 = nullptr;
  gnutls_x509_trust_list_t list = qbench::gnutls_trust_of(cinputs::signing_file(signer + "_cert.der"));
  const gnutls_datum_t md = {der.data(), static_cast<unsigned int>(der.size())};
  const gnutls_datum_t data = {c.data(), static_cast<unsigned int>(c.size())};
  const bool ready = list != nullptr && !der.empty() && gnutls_pkcs7_init(&p7) >= 0 &&
                     gnutls_pkcs7_import(p7, &md, GNUTLS_X509_FMT_DER) >= 0;
  run(state, ready, [&] { return gnutls_pkcs7_verify(p7, list, nullptr, 0, 0, detached ? &data : nullptr, 0) >= 0; });
  if (list != nullptr) gnutls_x509_trust_list_deinit(list, 1);
  if (p7 != nullptr) gnutls_pkcs7_deinit(p7);
}

void register_all() {
  for (const Case &c : kSigners) {
    const std::string signer = c.signer;
    const std::string what = std::string("cms/") + c.name;
    qbench::add_micro(what + "/sign_1KiB/quorix_CMS_sign", [signer](benchmark::State &s) { quorix_sign(s, signer); });
    qbench::add_micro(what + "/sign_1KiB/gnutls_pkcs7_sign", [signer](benchmark::State &s) { gnutls_sign(s, signer); });
    for (const bool detached : {false, true}) {
      const size_t len = detached ? cinputs::kLong : cinputs::kShort;
      const std::string form = what + (detached ? "/verify_1MiB_detached" : "/verify_1KiB");
      qbench::add_micro(form + "/quorix_CMS_verify",
                        [=](benchmark::State &s) { quorix_verify(s, signer, len, detached); });
      qbench::add_micro(form + "/gnutls_pkcs7_verify",
                        [=](benchmark::State &s) { gnutls_verify(s, signer, len, detached); });
    }
  }
}

}  // namespace

int main(int argc, char **argv) { return qbench::run_registered(argc, argv, register_all); }
