// The TLS 1.3 record layer's cost over the AEAD it drives: one record of
// 1 KiB or 16 KiB written (template to protected bytes on a memory
// stream) and read back (protected bytes to released plaintext), beside
// the same seal and open through a bare cipher context (nonce, 5 bytes of
// additional data, the body, the tag), for AES-128-GCM and
// ChaCha20-Poly1305.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/evp.h"
#include "include/korvane/init.h"
#include "ssl/record/methods/recmethod_local.h"

namespace {

using Bytes = std::vector<unsigned char>;
// This one constant is the tag length given to the layer and the size used for every raw tag
// buffer and control call, so both sides seal the same shape.
constexpr size_t kTag = 16;
const size_t kSizes[] = {1024, 16 * 1024};
const char *const kCiphers[] = {"AES-128-GCM", "ChaCha20-Poly1305"};

// Owns a memory stream and the record layer made on it. The destructor frees the layer while its
// stream still exists.
struct Layer {
  Layer(const EVP_CIPHER *c, int direction) : bio(BIO_new(BIO_s_mem())) {
    // Both directions get the same constant key and IV, so a reading Layer can open what a writing
    // one sealed.
    Bytes key(EVP_CIPHER_get_key_length(c), 0x42), iv(12, 0x24);
    krvn_tls_record_method.new_record_layer(nullptr, nullptr, TLS1_3_VERSION, KRVN_RECORD_ROLE_CLIENT, direction,
                                            KRVN_RECORD_PROTECTION_LEVEL_APPLICATION, 0, nullptr, 0, key.data(),
                                            key.size(), iv.data(), iv.size(), nullptr, 0, c, kTag, 0, nullptr,
                                            nullptr, nullptr, nullptr, bio, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr, &rl);
  }
  ~Layer() {
    krvn_tls_record_method.free(rl);
    BIO_free(bio);
  }
  // A copy would free the same stream and layer twice.
  Layer(const Layer &) = delete;
  Layer &operator=(const Layer &) = delete;
  BIO *bio;
  KRVN_RECORD_LAYER *rl = nullptr;
};

// A write layer and one application-data template of `len` bytes.
struct Writer {
  // Members initialise in declaration order: the library is set up before the fetch, the layer
  // needs c, and t points into data's buffer, so t has to stay declared after data. The template's
  // TLS1_2_VERSION fits TLS 1.3, whose records keep 3, 3 in the version field.
  Writer(const char *name, size_t len)
      : c((KORVANE_init_crypto(0, nullptr), EVP_CIPHER_fetch(nullptr, name, nullptr))),
        w(c, KRVN_RECORD_DIRECTION_WRITE),
        data(len, 0x5a),
        t{KRVN_RT_APPLICATION_DATA, TLS1_2_VERSION, data.data(), data.size()} {}
  ~Writer() { EVP_CIPHER_free(c); }
  Writer(const Writer &) = delete;
  Writer &operator=(const Writer &) = delete;
  int write() { return krvn_tls_record_method.write_records(w.rl, &t, 1); }
  EVP_CIPHER *c;
  Layer w;
  Bytes data;
  KRVN_RECORD_TEMPLATE t;
};

void record_write(benchmark::State &state, const char *name, size_t len) {
  Writer wr(name, len);
  // The stream is emptied after each write so that it does not grow with the iteration count. The
  // writer's counter, unlike the reader's below, is left to run on.
  for (auto _ : state) {
    if (wr.write() != KRVN_RECORD_RETURN_SUCCESS) state.SkipWithError("write");
    (void)BIO_reset(wr.w.bio);
  }
  // Throughput counts plaintext only, not header, type byte or tag, so the raw and record rows
  // divide by the same amount.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * len));
}

// One record read again and again: the reader's counter is put back to
// the one the record was sealed under.
void record_read(benchmark::State &state, const char *name, size_t len) {
  Writer wr(name, len);
  // This is the layer's first record, sealed under counter zero, which is the value the loop
  // restores in the reader.
  wr.write();
  Bytes wire(static_cast<size_t>(BIO_ctrl_pending(wr.w.bio)));
  BIO_read(wr.w.bio, wire.data(), static_cast<int>(wire.size()));
  // Built from the writer's cipher and declared after wr, so r is destroyed before wr frees it.
  Layer r(wr.c, KRVN_RECORD_DIRECTION_READ);
  for (auto _ : state) {
    // The protected bytes are consumed by each read, so they are supplied again; this copy is part
    // of the measured time.
    BIO_write(r.bio, wire.data(), static_cast<int>(wire.size()));
    // The nonce is the IV combined with this counter. Left to advance, the second pass would use
    // another nonce and the tag check would fail.
    std::memset(r.rl->sequence, 0, sizeof(r.rl->sequence));
    void *h = nullptr;
    int version = 0;
    uint8_t type = 0;
    const unsigned char *p = nullptr;
    size_t n = 0;
    if (krvn_tls_record_method.read_record(r.rl, &h, &version, &type, &p, &n, nullptr, nullptr) !=
        KRVN_RECORD_RETURN_SUCCESS)
      state.SkipWithError("read");
    krvn_tls_record_method.release_record(r.rl, h, n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * len));
}

// The same work through a cipher context alone.
void raw_aead(benchmark::State &state, const char *name, size_t len, int enc) {
  KORVANE_init_crypto(0, nullptr);
  EVP_CIPHER *c = EVP_CIPHER_fetch(nullptr, name, nullptr);
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  // TLS 1.3 appends a one-byte content type to the plaintext before sealing, hence len + 1.
  Bytes key(EVP_CIPHER_get_key_length(c), 0x42), nonce(12, 0x24), in(len + 1, 0x5a), out(len + 1 + kTag);
  // The additional data is the record header: type 23, version 3, 3, and the protected length. For
  // len 1024 that is 1024 + 1 + 16 = 1041, or bytes 4 and 17.
  const unsigned char aad[5] = {23, 3, 3, static_cast<unsigned char>((len + 1 + kTag) >> 8),
                                static_cast<unsigned char>(len + 1 + kTag)};
  unsigned char tag[kTag] = {0};
  EVP_CipherInit_ex(ctx, c, nullptr, key.data(), nullptr, 1);
  int outl = 0;
  // Opening checks a tag made by sealing the same bytes.
  EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, nonce.data(), 1);
  EVP_CipherUpdate(ctx, nullptr, &outl, aad, sizeof aad);
  EVP_CipherUpdate(ctx, out.data(), &outl, in.data(), static_cast<int>(in.size()));
  EVP_CipherFinal_ex(ctx, out.data() + outl, &outl);
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, kTag, tag);
  // Kept apart because the loop writes its output over out.
  const Bytes sealed(out.begin(), out.begin() + static_cast<long>(in.size()));
  // The key is set once in the direction under test, so key setup stays outside the loop, which
  // changes only the nonce.
  EVP_CipherInit_ex(ctx, c, nullptr, key.data(), nullptr, enc);
  for (auto _ : state) {
    EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, nonce.data(), enc);
    // The expected tag has to be in place before the final call, which compares it and returns 0
    // or less on a mismatch.
    if (!enc) EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, kTag, tag);
    EVP_CipherUpdate(ctx, nullptr, &outl, aad, sizeof aad);
    EVP_CipherUpdate(ctx, out.data(), &outl, enc ? in.data() : sealed.data(), static_cast<int>(in.size()));
    if (EVP_CipherFinal_ex(ctx, out.data() + outl, &outl) <= 0) state.SkipWithError("final");
    if (enc) EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, kTag, tag);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * len));
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(c);
}

// The initialiser registers the rows before main runs. Names look like
// "seal/raw/AES-128-GCM/1024"; the last argument of raw_aead is 1 to seal and 0 to open.
const bool kRegistered = [] {
  for (const char *name : kCiphers) {
    for (size_t len : kSizes) {
      const std::string tail = std::string(name) + "/" + std::to_string(len);
      benchmark::RegisterBenchmark(("seal/raw/" + tail).c_str(), raw_aead, name, len, 1);
      benchmark::RegisterBenchmark(("seal/record/" + tail).c_str(), record_write, name, len);
      benchmark::RegisterBenchmark(("open/raw/" + tail).c_str(), raw_aead, name, len, 0);
      benchmark::RegisterBenchmark(("open/record/" + tail).c_str(), record_read, name, len);
    }
  }
  return true;
}();

}  // namespace
