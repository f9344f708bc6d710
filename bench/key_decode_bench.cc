// Keys decoded and freed per second, as a server does when it loads its key
// and a client for every peer key: RSA-2048 and P-256 private keys as PEM
// and as DER (typed and untyped), and their SubjectPublicKeyInfo DER
// through the typed readers and the generic record, beside GnuTLS's import
// of the same files.
#include <benchmark/benchmark.h>
#include <gnutls/abstract.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "include/korvane/bio.h"
#include "include/korvane/ec.h"
#include "include/korvane/evp.h"
#include "include/korvane/pem.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"

namespace {

struct Key {
  const char *name;
  int type;
};

constexpr Key kKeys[] = {{"rsa2048", EVP_PKEY_RSA}, {"p256", EVP_PKEY_EC}};

std::vector<unsigned char> vector_file(const std::string &name) {
  return qbench::read_file(QUORIX_VECTORS_DIR "/key_bench/" + name);
}

using In = std::vector<unsigned char>;

// One decode and free of `in`; false when the decode failed.
using Decode = std::function<bool(const In &in)>;

void add(const std::string &what, const std::string &who, const std::string &file, Decode decode) {
  benchmark::RegisterBenchmark((what + "/" + who).c_str(), [file, decode](benchmark::State &state) {
    const In in = vector_file(file);
    if (in.empty()) {
      state.SkipWithError("no input file");
      return;
    }
    for (auto _ : state) {
      if (!decode(in)) {
        state.SkipWithError("decode failed");
        return;
      }
    }
    state.SetItemsProcessed(state.iterations());
  });
}

gnutls_datum_t datum(const In &in) {
  return {const_cast<unsigned char *>(in.data()), static_cast<unsigned int>(in.size())};
}

bool gnutls_private(const In &in, gnutls_x509_crt_fmt_t format) {
  gnutls_x509_privkey_t key;
  if (gnutls_x509_privkey_init(&key) < 0) return false;
  const gnutls_datum_t d = datum(in);
  const bool ok = gnutls_x509_privkey_import(key, &d, format) >= 0;
  gnutls_x509_privkey_deinit(key);
  return ok;
}

bool gnutls_public(const In &in) {
  gnutls_pubkey_t key;
  if (gnutls_pubkey_init(&key) < 0) return false;
  const gnutls_datum_t d = datum(in);
  const bool ok = gnutls_pubkey_import(key, &d, GNUTLS_X509_FMT_DER) >= 0;
  gnutls_pubkey_deinit(key);
  return ok;
}

bool typed_pubkey(int type, const In &in) {
  const unsigned char *p = in.data();
  const long len = static_cast<long>(in.size());
  if (type == EVP_PKEY_RSA) {
    RSA *rsa = d2i_RSA_PUBKEY(nullptr, &p, len);
    RSA_free(rsa);
    return rsa != nullptr;
  }
  EC_KEY *ec = d2i_EC_PUBKEY(nullptr, &p, len);
  EC_KEY_free(ec);
  return ec != nullptr;
}

void register_all() {
  for (const Key &k : kKeys) {
    const std::string name = k.name;
    const int type = k.type;
    add("pem_private/" + name, "quorix_PEM_read_bio_PrivateKey", name + ".pem", [](const In &in) {
      BIO *bio = BIO_new_mem_buf(in.data(), static_cast<int>(in.size()));
      EVP_PKEY *key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
      BIO_free(bio);
      EVP_PKEY_free(key);
      return key != nullptr;
    });
    add("pem_private/" + name, "gnutls_x509_privkey_import", name + ".pem",
        [](const In &in) { return gnutls_private(in, GNUTLS_X509_FMT_PEM); });
    add("der_private/" + name, "quorix_d2i_PrivateKey_ex", name + ".der", [type](const In &in) {
      const unsigned char *p = in.data();
      EVP_PKEY *key = d2i_PrivateKey_ex(type, nullptr, &p, static_cast<long>(in.size()), nullptr, nullptr);
      EVP_PKEY_free(key);
      return key != nullptr;
    });
    add("der_private/" + name, "gnutls_x509_privkey_import", name + ".der",
        [](const In &in) { return gnutls_private(in, GNUTLS_X509_FMT_DER); });
    // The reader that finds the key's type itself, beside GnuTLS's import,
    // which always does.
    add("der_private_untyped/" + name, "quorix_d2i_AutoPrivateKey", name + ".der", [](const In &in) {
      const unsigned char *p = in.data();
      EVP_PKEY *key = d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(in.size()));
      EVP_PKEY_free(key);
      return key != nullptr;
    });
    add("der_private_untyped/" + name, "gnutls_x509_privkey_import", name + ".der",
        [](const In &in) { return gnutls_private(in, GNUTLS_X509_FMT_DER); });
    add("spki/" + name, type == EVP_PKEY_RSA ? "quorix_d2i_RSA_PUBKEY" : "quorix_d2i_EC_PUBKEY", name + "_spki.der",
        [type](const In &in) { return typed_pubkey(type, in); });
    // The record every certificate holds: the key is decoded with it.
    add("spki/" + name, "quorix_d2i_X509_PUBKEY_get0", name + "_spki.der", [](const In &in) {
      const unsigned char *p = in.data();
      X509_PUBKEY *pub = d2i_X509_PUBKEY(nullptr, &p, static_cast<long>(in.size()));
      const bool ok = pub != nullptr && X509_PUBKEY_get0(pub) != nullptr;
      X509_PUBKEY_free(pub);
      return ok;
    });
    add("spki/" + name, "gnutls_pubkey_import", name + "_spki.der", gnutls_public);
  }
}

}  // namespace

int main(int argc, char **argv) { return qbench::run_registered(argc, argv, register_all); }
