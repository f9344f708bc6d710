// DTLS layers for the tests: made through the DTLS method over a datagram
// memory stream (one feed, one datagram), the record they give, and the
// plaintext and protected records fed to them.
#ifndef QUORIX_TESTS_SSL_RECORD_DTLS_HARNESS_H
#define QUORIX_TESTS_SSL_RECORD_DTLS_HARNESS_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "tests/ssl/record/rl_harness.h"
#include "tests/support/kat_file.h"

namespace qtest::dtls {

using Bytes = std::vector<unsigned char>;
using qtest::rl::operator+;

inline const KRVN_RECORD_METHOD &dtls() { return krvn_dtls_record_method; }

inline std::string hex(const Bytes &b) { return qtest::hex(b.data(), b.size()); }

inline Bytes pattern(size_t n, unsigned seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(seed + i * 7);
  return b;
}

inline Bytes be(uint64_t v, size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[n - 1 - i] = static_cast<unsigned char>(v >> (8 * i));
  return b;
}

// A plaintext DTLS record: type, version, epoch, 48-bit sequence, length.
inline Bytes record(uint8_t type, int version, uint16_t epoch, uint64_t seq, const Bytes &body) {
  return Bytes{type} + be(static_cast<uint64_t>(version), 2) + be(epoch, 2) + be(seq, 6) + be(body.size(), 2) + body;
}

struct Fetched {
  Fetched(const char *cipher, const char *digest)
      : c(cipher != nullptr ? EVP_CIPHER_fetch(nullptr, cipher, nullptr) : nullptr),
        md(digest != nullptr ? EVP_MD_fetch(nullptr, digest, nullptr) : nullptr) {}
  ~Fetched() {
    EVP_CIPHER_free(c);
    EVP_MD_free(md);
  }
  Fetched(const Fetched &) = delete;
  Fetched &operator=(const Fetched &) = delete;
  EVP_CIPHER *c;
  EVP_MD *md;
};

struct DtlsSetup {
  int version = DTLS_ANY_VERSION;
  int level = KRVN_RECORD_PROTECTION_LEVEL_NONE;
  int direction = KRVN_RECORD_DIRECTION_READ;
  uint16_t epoch = 0;
  const EVP_CIPHER *ciph = nullptr;
  const EVP_MD *md = nullptr;
  Bytes key, iv, mackey;
  size_t taglen = 0;
  int use_etm = 0;
  unsigned max_frag_len = 0;
  BIO *prev = nullptr;
  BIO *next = nullptr;
  // Set: the layer's transport in place of its datagram memory stream.
  BIO *transport = nullptr;
};

// DTLS 1.2 at the application level: AES-128-GCM, or AES-128-CBC with
// HMAC-SHA256 (MAC then encrypt, or encrypt then MAC).
inline DtlsSetup gcm(const Fetched &f, uint16_t epoch, int direction = KRVN_RECORD_DIRECTION_READ) {
  DtlsSetup s;
  s.version = DTLS1_2_VERSION;
  s.level = KRVN_RECORD_PROTECTION_LEVEL_APPLICATION;
  s.direction = direction;
  s.epoch = epoch;
  s.ciph = f.c;
  s.key = pattern(16, 0x11);
  s.iv = pattern(4, 0x44);
  s.taglen = 16;
  return s;
}

inline DtlsSetup cbc(const Fetched &f, uint16_t epoch, int use_etm, int direction = KRVN_RECORD_DIRECTION_READ) {
  DtlsSetup s = gcm(f, epoch, direction);
  s.md = f.md;
  s.iv = pattern(16, 0x33);
  s.mackey = pattern(32, 0x77);
  s.use_etm = use_etm;
  s.taglen = 32;
  return s;
}

class Layer {
 public:
  explicit Layer(const DtlsSetup &s) : in_(BIO_new(BIO_s_dgram_mem())) {
    uint64_t options = qtest::rl::kNoCompression;
    KRVN_PARAM opts[] = {KRVN_PARAM_construct_uint64("options", &options), KRVN_PARAM_construct_end()};
    int use_etm = s.use_etm;
    unsigned max_frag_len = s.max_frag_len;
    std::vector<KRVN_PARAM> settings;
    if (use_etm != 0) settings.push_back(KRVN_PARAM_construct_int("use_etm", &use_etm));
    if (max_frag_len != 0) settings.push_back(KRVN_PARAM_construct_uint("max_frag_len", &max_frag_len));
    settings.push_back(KRVN_PARAM_construct_end());
    Bytes key = s.key, iv = s.iv, mackey = s.mackey;
    KRVN_RECORD_LAYER *l = nullptr;
    status = dtls().new_record_layer(nullptr, nullptr, s.version, KRVN_RECORD_ROLE_SERVER, s.direction, s.level,
                                     s.epoch, nullptr, 0, key.data(), key.size(), iv.data(), iv.size(),
                                     mackey.data(), mackey.size(), s.ciph, s.taglen, EVP_PKEY_HMAC, s.md, nullptr,
                                     nullptr, s.prev, s.transport != nullptr ? s.transport : in_, s.next, nullptr,
                                     nullptr, settings.data(), opts, qtest::rl::kFns, &cb, nullptr, &l);
    rl = l;
  }
  ~Layer() {
    dtls().free(rl);
    BIO_free(in_);
  }
  Layer(const Layer &) = delete;
  Layer &operator=(const Layer &) = delete;

  void feed(const Bytes &datagram) { BIO_write(in_, datagram.data(), static_cast<int>(datagram.size())); }

  // The next datagram a write layer sent; empty when there is none.
  Bytes sent() {
    Bytes out(20000);
    const int n = BIO_read(in_, out.data(), static_cast<int>(out.size()));
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
  }

  struct Read {
    int ret;
    uint8_t type = 0;
    int version = 0;
    uint16_t epoch = 0;
    uint64_t seq = 0;
    Bytes data;
  };
  // A record read and released whole.
  Read take() {
    Read r{};
    void *h = nullptr;
    const unsigned char *data = nullptr;
    size_t len = 0;
    unsigned char seq[8] = {};
    r.ret = dtls().read_record(rl, &h, &r.version, &r.type, &data, &len, &r.epoch, seq);
    if (r.ret != KRVN_RECORD_RETURN_SUCCESS) return r;
    r.data.assign(data, data + len);
    for (unsigned char c : seq) r.seq = r.seq << 8 | c;
    EXPECT_EQ(dtls().release_record(rl, h, len), KRVN_RECORD_RETURN_SUCCESS);
    return r;
  }

  // Writes one record, at the sequence number given or at the layer's.
  int write(uint8_t type, const Bytes &content, int64_t seq = -1, int version = DTLS1_2_VERSION) {
    if (seq >= 0) {
      const Bytes s = be(static_cast<uint64_t>(seq), 8);
      std::copy(s.begin(), s.end(), rl->sequence);
    }
    KRVN_RECORD_TEMPLATE t{type, static_cast<unsigned>(version), content.data(), content.size()};
    return dtls().write_records(rl, &t, 1);
  }
  // The datagram a write layer makes of one record.
  Bytes seal(uint8_t type, const Bytes &content, uint64_t seq) {
    EXPECT_EQ(write(type, content, static_cast<int64_t>(seq)), KRVN_RECORD_RETURN_SUCCESS) << qtest::rl::reason_text();
    return sent();
  }
  // Frees the layer now, with what its free said.
  int free_now() {
    const int ret = dtls().free(rl);
    rl = nullptr;
    return ret;
  }
  uint64_t sequence() const {
    uint64_t v = 0;
    for (unsigned char c : rl->sequence) v = v << 8 | c;
    return v;
  }

  size_t buffered() const { return pqueue_size(rl->unprocessed_rcds); }
  int alert() const { return dtls().get_alert_code(rl); }

  qtest::rl::Callbacks cb;
  int status = 0;
  TLS_RECORD_LAYER *rl = nullptr;

 private:
  BIO *in_;
};

}  // namespace qtest::dtls

#endif
