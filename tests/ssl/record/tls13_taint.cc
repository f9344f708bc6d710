// Run under Valgrind's memcheck: a TLS 1.3 integrity-only read layer whose
// HMAC key is marked undefined checks a good and a forged record; the tag
// it computes depends on the key, so any branch or address taken on the
// tag's bytes is reported. Only the verdict may be told.
#include <cstdio>
#include <cstring>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "ssl/record/methods/recmethod_local.h"
#include "tests/support/secret_taint.h"

namespace {

using Bytes = std::vector<unsigned char>;
constexpr size_t kTag = 32;

KRVN_RECORD_LAYER *layer(int direction, unsigned char *key, unsigned char *iv, const EVP_CIPHER *null,
                         const EVP_MD *md, BIO *bio) {
  KRVN_RECORD_LAYER *l = nullptr;
  krvn_tls_record_method.new_record_layer(nullptr, nullptr, TLS1_3_VERSION, KRVN_RECORD_ROLE_SERVER, direction,
                                          KRVN_RECORD_PROTECTION_LEVEL_APPLICATION, 0, nullptr, 0, key, kTag, iv,
                                          kTag, nullptr, 0, null, kTag, EVP_PKEY_HMAC, md, nullptr, nullptr, nullptr,
                                          bio, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, &l);
  return l;
}

// The wire record of "hello" as an application record.
Bytes sealed(KRVN_RECORD_LAYER *w) {
  Bytes body{'h', 'e', 'l', 'l', 'o', 23};
  const size_t inner = body.size();
  body.resize(inner + kTag);
  TLS_RL_RECORD rec{};
  rec.type = 23;
  rec.rec_version = TLS1_2_VERSION;
  rec.length = inner;
  rec.data = rec.input = body.data();
  if (w->funcs->cipher(w, &rec, 1, 1, nullptr, 0) != 1) return {};
  Bytes wire{23, 3, 3, static_cast<unsigned char>(rec.length >> 8), static_cast<unsigned char>(rec.length)};
  wire.insert(wire.end(), body.begin(), body.begin() + rec.length);
  return wire;
}

int read_one(const Bytes &wire, unsigned char *key, unsigned char *iv, const EVP_CIPHER *null, const EVP_MD *md) {
  BIO *in = BIO_new(BIO_s_mem());
  BIO_write(in, wire.data(), static_cast<int>(wire.size()));
  qtest::secret(*reinterpret_cast<unsigned char(*)[kTag]>(key));
  KRVN_RECORD_LAYER *r = layer(KRVN_RECORD_DIRECTION_READ, key, iv, null, md, in);
  qtest::public_bytes(key, kTag);
  void *h = nullptr;
  int version = 0;
  uint8_t type = 0;
  const unsigned char *data = nullptr;
  size_t len = 0;
  const int ret =
      r == nullptr ? 0 : krvn_tls_record_method.read_record(r, &h, &version, &type, &data, &len, nullptr, nullptr);
  if (ret == KRVN_RECORD_RETURN_SUCCESS) krvn_tls_record_method.release_record(r, h, len);
  krvn_tls_record_method.free(r);
  BIO_free(in);
  ERR_clear_error();
  return ret;
}

}  // namespace

int main() {
  EVP_CIPHER *null = EVP_CIPHER_fetch(nullptr, "NULL", nullptr);
  EVP_MD *md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  unsigned char key[kTag], iv[kTag];
  for (size_t i = 0; i < kTag; ++i) {
    key[i] = static_cast<unsigned char>(0x80 + i);
    iv[i] = static_cast<unsigned char>(i);
  }
  KRVN_RECORD_LAYER *w = layer(KRVN_RECORD_DIRECTION_WRITE, key, iv, null, md, nullptr);
  const Bytes good = w == nullptr ? Bytes{} : sealed(w);
  krvn_tls_record_method.free(w);
  Bytes forged = good;
  if (!forged.empty()) forged.back() ^= 1;
  const int good_ret = good.empty() ? 0 : read_one(good, key, iv, null, md);
  const int forged_ret = forged.empty() ? 0 : read_one(forged, key, iv, null, md);
  EVP_MD_free(md);
  EVP_CIPHER_free(null);
  if (good_ret != KRVN_RECORD_RETURN_SUCCESS || forged_ret != KRVN_RECORD_RETURN_FATAL) {
    std::fprintf(stderr, "verdicts: good %d, forged %d\n", good_ret, forged_ret);
    return 1;
  }
  return 0;
}
