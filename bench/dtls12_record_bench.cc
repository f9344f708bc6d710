// The DTLS 1.2 record layer beside the TLS 1.2 one, in the same program as
// the TLS 1.2 record figures: an AES-128-GCM record filling a 1200-byte
// datagram (1163 bytes of content) written and read back, through the
// DTLS method over a datagram memory stream and through the TLS method
// over a memory stream with the same content length. What DTLS adds is
// its header, the epoch in the nonce input, the replay window and the
// datagram reader.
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
constexpr size_t kDatagram = 1200;
constexpr size_t kContent = kDatagram - KRVN_DTLS_RT_HEADER_LENGTH - 8 - 16;

struct Kind {
  const char *name;
  const KRVN_RECORD_METHOD *method;
  int version;
  bool datagram;
};
const Kind kKinds[] = {
    {"DTLS1.2", &krvn_dtls_record_method, DTLS1_2_VERSION, true},
    {"TLS1.2", &krvn_tls_record_method, TLS1_2_VERSION, false},
};

// An AES-128-GCM layer of the kind in one direction over its own stream.
class GcmLayer {
 public:
  GcmLayer(const Kind &k, int direction)
      : k_(k), bio_(BIO_new(k.datagram ? BIO_s_dgram_mem() : BIO_s_mem())) {
    KORVANE_init_crypto(0, nullptr);
    c_ = EVP_CIPHER_fetch(nullptr, "AES-128-GCM", nullptr);
    Bytes key(16, 0x42), iv(4, 0x24);
    k.method->new_record_layer(nullptr, nullptr, k.version, KRVN_RECORD_ROLE_CLIENT, direction,
                               KRVN_RECORD_PROTECTION_LEVEL_APPLICATION, 1, nullptr, 0, key.data(), key.size(),
                               iv.data(), iv.size(), nullptr, 0, c_, 16, 0, nullptr, nullptr, nullptr, nullptr, bio_,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &rl_);
  }
  ~GcmLayer() {
    k_.method->free(rl_);
    BIO_free(bio_);
    EVP_CIPHER_free(c_);
  }
  GcmLayer(const GcmLayer &) = delete;
  GcmLayer &operator=(const GcmLayer &) = delete;
  bool ok() const { return rl_ != nullptr; }
  int write(const Bytes &data) {
    KRVN_RECORD_TEMPLATE t{KRVN_RT_APPLICATION_DATA, static_cast<unsigned>(k_.version), data.data(), data.size()};
    return k_.method->write_records(rl_, &t, 1);
  }
  Bytes sent() {
    Bytes out(2 * kDatagram);
    const int n = BIO_read(bio_, out.data(), static_cast<int>(out.size()));
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
  }
  // The same record every time: the TLS counter is put back to the one it
  // was sealed under, the DTLS window emptied so it is no replay.
  int read(const Bytes &wire) {
    BIO_write(bio_, wire.data(), static_cast<int>(wire.size()));
    std::memset(rl_->sequence, 0, sizeof(rl_->sequence));
    rl_->bitmap = DTLS_BITMAP{};
    void *h = nullptr;
    int version = 0;
    uint8_t type = 0;
    const unsigned char *p = nullptr;
    size_t n = 0;
    const int ret = k_.method->read_record(rl_, &h, &version, &type, &p, &n, nullptr, nullptr);
    if (ret == KRVN_RECORD_RETURN_SUCCESS) k_.method->release_record(rl_, h, n);
    return ret;
  }
  BIO *bio() { return bio_; }

 private:
  const Kind &k_;
  BIO *bio_;
  EVP_CIPHER *c_ = nullptr;
  KRVN_RECORD_LAYER *rl_ = nullptr;
};

void gcm_write(benchmark::State &state, const Kind *k) {
  GcmLayer w(*k, KRVN_RECORD_DIRECTION_WRITE);
  const Bytes data(kContent, 0x5a);
  if (!w.ok()) state.SkipWithError("layer");
  for (auto _ : state) {
    if (w.write(data) != KRVN_RECORD_RETURN_SUCCESS) state.SkipWithError("write");
    (void)BIO_reset(w.bio());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kContent));
}

void gcm_read(benchmark::State &state, const Kind *k) {
  GcmLayer w(*k, KRVN_RECORD_DIRECTION_WRITE), r(*k, KRVN_RECORD_DIRECTION_READ);
  if (!w.ok() || !r.ok() || w.write(Bytes(kContent, 0x5a)) != KRVN_RECORD_RETURN_SUCCESS)
    state.SkipWithError("layer");
  const Bytes wire = w.sent();
  for (auto _ : state) {
    if (r.read(wire) != KRVN_RECORD_RETURN_SUCCESS) state.SkipWithError("read");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kContent));
}

const bool kRegistered = [] {
  for (const Kind &k : kKinds) {
    const std::string tail = std::string(k.name) + "/AES-128-GCM/" + std::to_string(kDatagram) + "-byte-datagram";
    benchmark::RegisterBenchmark(("seal/record/" + tail).c_str(), gcm_write, &k);
    benchmark::RegisterBenchmark(("open/record/" + tail).c_str(), gcm_read, &k);
  }
  return true;
}();

}  // namespace
