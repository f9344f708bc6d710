// Fuzz target of PEM: the block reader in each of its modes, the
// encryption header's parser and the decryption it sets up, and the
// readers of private keys (under a fixed passphrase), public keys and
// mixed certificate, CRL and key files.
#include <cstdint>
#include <initializer_list>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/pem.h"
#include "include/korvane/x509.h"

namespace {

constexpr char kPassphrase[] = "Sesame-Passphrase";

int passphrase(char *buf, int size, int, void *) {
  const int n = static_cast<int>(sizeof kPassphrase - 1);
  if (size < n) return -1;
  std::memcpy(buf, kPassphrase, static_cast<size_t>(n));
  return n;
}

// Every block in each reading mode; encrypted headers are parsed and their
// bodies decrypted.
void blocks(const uint8_t *data, size_t size) {
  for (unsigned int flags : {0u, static_cast<unsigned>(PEM_FLAG_SECURE), static_cast<unsigned>(PEM_FLAG_ONLY_B64),
                             static_cast<unsigned>(PEM_FLAG_COMPATIBLE)}) {
    BIO *in = qfuzz::mem_in(data, size);
    for (int n = 0; n < 8; n++) {
      char *name = nullptr, *header = nullptr;
      unsigned char *body = nullptr;
      long len = 0;
      if (PEM_read_bio_ex(in, &name, &header, &body, &len, flags) != 1) break;
      EVP_CIPHER_INFO cipher;
      if (flags == 0 && PEM_get_EVP_CIPHER_INFO(header, &cipher) == 1)
        PEM_do_header(&cipher, body, &len, passphrase, nullptr);
      if ((flags & PEM_FLAG_SECURE) != 0) {
        KRVN_secure_free(name);
        KRVN_secure_free(header);
        KRVN_secure_clear_free(body, static_cast<size_t>(len));
      } else {
        KRVN_free(name);
        KRVN_free(header);
        KRVN_free(body);
      }
    }
    BIO_free(in);
    qfuzz::settle();
  }
}

template <typename Read>
void read_all(const uint8_t *data, size_t size, Read read) {
  BIO *in = qfuzz::mem_in(data, size);
  for (int n = 0; n < 8; n++) {
    EVP_PKEY *key = read(in, nullptr, passphrase, nullptr);
    if (key == nullptr) break;
    EVP_PKEY_free(key);
  }
  BIO_free(in);
  qfuzz::settle();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!qfuzz::affordable(data, size)) return 0;
  blocks(data, size);
  read_all(data, size, PEM_read_bio_PrivateKey);
  read_all(data, size, PEM_read_bio_PUBKEY);
  BIO *in = qfuzz::mem_in(data, size);
  KORVANE_STACK_OF(X509_INFO) *infos = PEM_X509_INFO_read_bio(in, nullptr, passphrase, nullptr);
  sk_X509_INFO_pop_free(infos, X509_INFO_free);
  BIO_free(in);
  qfuzz::settle();
  return 0;
}
