// The TLS 1.2 record layer's cost over the primitives it drives: one
// record of 16 KiB (and 1 KiB) written and read back through a memory
// stream, beside the same work on a bare cipher context and HMAC context
// (the AEAD over the 13-byte header and the body; for AES-128-CBC with
// HMAC-SHA256 the MAC over header and body and the CBC pass over body, MAC
// and padding, in either order). The MAC alone is measured twice: plain,
// and in the constant-time form a MAC-then-encrypt reader uses ("tls-data-
// size"), which hashes every block the padding could have covered.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/core_names.h"
#include "include/korvane/evp.h"
#include "include/korvane/init.h"
#include "include/korvane/params.h"
#include "ssl/record/methods/recmethod_local.h"

namespace {

using Bytes = std::vector<unsigned char>;
constexpr size_t kHeader = 13;
constexpr size_t kMac = 32;
constexpr size_t kBlock = 16;
const size_t kSizes[] = {1024, 16 * 1024};

struct Suite {
  const char *name;
  const char *cipher;
  bool cbc;
  bool etm;
};
const Suite kSuites[] = {
    {"AES-128-GCM", "AES-128-GCM", false, false},
    {"ChaCha20-Poly1305", "ChaCha20-Poly1305", false, false},
    {"AES-128-CBC-HMAC-SHA256", "AES-128-CBC", true, false},
    {"AES-128-CBC-HMAC-SHA256-ETM", "AES-128-CBC", true, true},
};

// A TLS 1.2 layer of the suite in one direction over its own memory stream.
class Layer {
 public:
  Layer(const Suite &s, int direction) : bio_(BIO_new(BIO_s_mem())) {
    KORVANE_init_crypto(0, nullptr);
    c_ = EVP_CIPHER_fetch(nullptr, s.cipher, nullptr);
    md_ = s.cbc ? EVP_MD_fetch(nullptr, "SHA256", nullptr) : nullptr;
    Bytes key(static_cast<size_t>(EVP_CIPHER_get_key_length(c_)), 0x42), mackey(kMac, 0x17);
    Bytes iv(s.cbc ? kBlock : std::strcmp(s.cipher, "AES-128-GCM") == 0 ? 4 : 12, 0x24);
    int etm = s.etm ? 1 : 0;
    KRVN_PARAM settings[] = {KRVN_PARAM_construct_int("use_etm", &etm), KRVN_PARAM_construct_end()};
    krvn_tls_record_method.new_record_layer(
        nullptr, nullptr, TLS1_2_VERSION, KRVN_RECORD_ROLE_CLIENT, direction, KRVN_RECORD_PROTECTION_LEVEL_APPLICATION,
        0, nullptr, 0, key.data(), key.size(), iv.data(), iv.size(), s.cbc ? mackey.data() : nullptr,
        s.cbc ? mackey.size() : 0, c_, 16, EVP_PKEY_HMAC, md_, nullptr, nullptr, nullptr, bio_, nullptr, nullptr,
        nullptr, settings, nullptr, nullptr, nullptr, nullptr, &rl_);
  }
  ~Layer() {
    krvn_tls_record_method.free(rl_);
    BIO_free(bio_);
    EVP_CIPHER_free(c_);
    EVP_MD_free(md_);
  }
  Layer(const Layer &) = delete;
  Layer &operator=(const Layer &) = delete;
  bool ok() const { return rl_ != nullptr; }
  int write(const Bytes &data) {
    KRVN_RECORD_TEMPLATE t{KRVN_RT_APPLICATION_DATA, TLS1_2_VERSION, data.data(), data.size()};
    return krvn_tls_record_method.write_records(rl_, &t, 1);
  }
  Bytes take() {
    Bytes out(static_cast<size_t>(BIO_ctrl_pending(bio_)));
    BIO_read(bio_, out.data(), static_cast<int>(out.size()));
    return out;
  }
  // The record read and released, the counter first put back to the one
  // it was sealed under.
  int read(const Bytes &wire) {
    BIO_write(bio_, wire.data(), static_cast<int>(wire.size()));
    std::memset(rl_->sequence, 0, sizeof(rl_->sequence));
    void *h = nullptr;
    int version = 0;
    uint8_t type = 0;
    const unsigned char *p = nullptr;
    size_t n = 0;
    const int ret = krvn_tls_record_method.read_record(rl_, &h, &version, &type, &p, &n, nullptr, nullptr);
    if (ret == KRVN_RECORD_RETURN_SUCCESS) krvn_tls_record_method.release_record(rl_, h, n);
    return ret;
  }
  BIO *bio() { return bio_; }

 private:
  BIO *bio_;
  EVP_CIPHER *c_ = nullptr;
  EVP_MD *md_ = nullptr;
  KRVN_RECORD_LAYER *rl_ = nullptr;
};

void record_write(benchmark::State &state, const Suite *s, size_t len) {
  Layer w(*s, KRVN_RECORD_DIRECTION_WRITE);
  const Bytes data(len, 0x5a);
  if (!w.ok()) state.SkipWithError("layer");
  for (auto _ : state) {
    if (w.write(data) != KRVN_RECORD_RETURN_SUCCESS) state.SkipWithError("write");
    (void)BIO_reset(w.bio());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * len));
}

void record_read(benchmark::State &state, const Suite *s, size_t len) {
  Layer w(*s, KRVN_RECORD_DIRECTION_WRITE), r(*s, KRVN_RECORD_DIRECTION_READ);
  if (!w.ok() || !r.ok() || w.write(Bytes(len, 0x5a)) != KRVN_RECORD_RETURN_SUCCESS) state.SkipWithError("layer");
  const Bytes wire = w.take();
  for (auto _ : state) {
    if (r.read(wire) != KRVN_RECORD_RETURN_SUCCESS) state.SkipWithError("read");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * len));
}

// The HMAC-SHA256 of a header and len bytes; with data_size the
// constant-time form over a record of data_size bytes.
struct Hmac {
  Hmac() {
    KORVANE_init_crypto(0, nullptr);
    mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    ctx = EVP_MAC_CTX_new(mac);
    const Bytes key(kMac, 0x17);
    char digest[] = "SHA256";
    const KRVN_PARAM p[] = {KRVN_PARAM_construct_utf8_string("digest", digest, 0), KRVN_PARAM_construct_end()};
    EVP_MAC_init(ctx, key.data(), key.size(), p);
  }
  ~Hmac() {
    EVP_MAC_CTX_free(ctx);
    EVP_MAC_free(mac);
  }
  Hmac(const Hmac &) = delete;
  Hmac &operator=(const Hmac &) = delete;
  bool run(const unsigned char *hdr, const unsigned char *data, size_t len, unsigned char *out,
           size_t data_size = 0) {
    EVP_MAC_CTX *c = EVP_MAC_CTX_dup(ctx);
    const KRVN_PARAM p[] = {KRVN_PARAM_construct_size_t(KRVN_MAC_PARAM_TLS_DATA_SIZE, &data_size),
                            KRVN_PARAM_construct_end()};
    size_t outl = 0;
    const bool ok = c != nullptr && (data_size == 0 || EVP_MAC_CTX_set_params(c, p)) &&
                    EVP_MAC_update(c, hdr, kHeader) && EVP_MAC_update(c, data, len) &&
                    EVP_MAC_final(c, out, &outl, kMac);
    EVP_MAC_CTX_free(c);
    return ok;
  }
  EVP_MAC *mac;
  EVP_MAC_CTX *ctx;
};

// The primitives a record takes, on a bare cipher context: for an AEAD
// the 13-byte header as additional data and the body; for CBC the MAC and
// one CBC pass, MAC-then-encrypt or encrypt-then-MAC.
void raw(benchmark::State &state, const Suite *s, size_t len, int enc) {
  KORVANE_init_crypto(0, nullptr);
  EVP_CIPHER *c = EVP_CIPHER_fetch(nullptr, s->cipher, nullptr);
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  Hmac hmac;
  const size_t body = s->cbc ? (len + kMac) / kBlock * kBlock + kBlock : len;
  Bytes key(static_cast<size_t>(EVP_CIPHER_get_key_length(c)), 0x42), iv(s->cbc ? kBlock : 12, 0x24);
  Bytes in(body + kBlock, 0x5a), out(body + kBlock + 16);
  unsigned char hdr[kHeader] = {0, 0, 0, 0, 0, 0, 0, 0, 23, 3, 3, static_cast<unsigned char>(len >> 8),
                                static_cast<unsigned char>(len)};
  unsigned char tag[16] = {0}, mac[kMac];
  int outl = 0;
  if (!s->cbc) {
    // Opening checks a tag made by sealing the same bytes.
    EVP_CipherInit_ex(ctx, c, nullptr, key.data(), iv.data(), 1);
    EVP_CipherUpdate(ctx, nullptr, &outl, hdr, kHeader);
    EVP_CipherUpdate(ctx, out.data(), &outl, in.data(), static_cast<int>(len));
    EVP_CipherFinal_ex(ctx, out.data() + outl, &outl);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, tag);
    std::memcpy(in.data(), out.data(), len);
  }
  EVP_CipherInit_ex(ctx, c, nullptr, key.data(), iv.data(), enc);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  for (auto _ : state) {
    if (s->cbc) {
      // The MAC covers the plaintext before encryption (MAC-then-encrypt)
      // or the ciphertext after it; either way one MAC and one pass.
      if (!s->etm) hmac.run(hdr, in.data(), len, mac);
      EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, iv.data(), enc);
      EVP_CipherUpdate(ctx, out.data(), &outl, in.data(), static_cast<int>(body));
      if (s->etm) hmac.run(hdr, out.data(), body, mac);
    } else {
      EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, iv.data(), enc);
      if (!enc) EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, 16, tag);
      EVP_CipherUpdate(ctx, nullptr, &outl, hdr, kHeader);
      EVP_CipherUpdate(ctx, out.data(), &outl, in.data(), static_cast<int>(len));
      if (EVP_CipherFinal_ex(ctx, out.data() + outl, &outl) <= 0) state.SkipWithError("final");
      if (enc) EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, tag);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * len));
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(c);
}

// HMAC-SHA256 over a 16 KiB record's plaintext: plain, and in constant time
// over the record's whole size (plaintext, MAC and a block of padding).
void mac_alone(benchmark::State &state, size_t len, bool constant_time) {
  Hmac hmac;
  const Bytes data(len + kMac + kBlock, 0x5a);
  const unsigned char hdr[kHeader] = {0};
  unsigned char mac[kMac];
  for (auto _ : state) {
    if (!hmac.run(hdr, data.data(), len, mac, constant_time ? data.size() : 0)) state.SkipWithError("mac");
    benchmark::DoNotOptimize(mac);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * len));
}

const bool kRegistered = [] {
  for (const Suite &s : kSuites) {
    for (size_t len : kSizes) {
      const std::string tail = std::string(s.name) + "/" + std::to_string(len);
      benchmark::RegisterBenchmark(("seal/raw/" + tail).c_str(), raw, &s, len, 1);
      benchmark::RegisterBenchmark(("seal/record/" + tail).c_str(), record_write, &s, len);
      benchmark::RegisterBenchmark(("open/raw/" + tail).c_str(), raw, &s, len, 0);
      benchmark::RegisterBenchmark(("open/record/" + tail).c_str(), record_read, &s, len);
    }
  }
  for (size_t len : kSizes) {
    benchmark::RegisterBenchmark(("mac/plain/HMAC-SHA256/" + std::to_string(len)).c_str(), mac_alone, len, false);
    benchmark::RegisterBenchmark(("mac/constant-time/HMAC-SHA256/" + std::to_string(len)).c_str(), mac_alone, len,
                                 true);
  }
  return true;
}();

}  // namespace
