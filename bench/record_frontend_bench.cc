// The TLS front ends' cost over the record layer they drive: 1 MiB of
// application data written and read back in 16 KiB calls through
// TLS 1.2 AES-128-GCM layers over a memory stream, once through the
// connection's read and write front ends and once on the same layers
// alone (one record per call, released as read). The difference is the
// front ends' overhead.
#include <benchmark/benchmark.h>

#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/evp.h"
#include "include/korvane/init.h"
#include "ssl/ssl_keysched.h"

namespace {

constexpr size_t kTotal = 1 << 20;
constexpr size_t kCall = 16384;

// A connection past its handshake whose two layers share one memory
// stream: what it writes it reads back.
class Loop {
 public:
  Loop() {
    KORVANE_init_crypto(0, nullptr);
    ctx_ = SSL_CTX_new(TLS_any_version_method());
    cipher_ = EVP_CIPHER_fetch(nullptr, "AES-128-GCM", nullptr);
    ssl_ = ctx_ != nullptr ? SSL_new(ctx_) : nullptr;
    if (ssl_ == nullptr || cipher_ == nullptr) return;
    BIO *b = BIO_new(BIO_s_mem());
    SSL_set_bio(ssl_, b, b);
    SSL_CONNECTION *s = krvn::ssl::connection_of(ssl_);
    s->version = TLS1_2_VERSION;
    s->statem.in_init = 0;
    s->statem.hand_state = KRVN_HS_OK;
    std::vector<unsigned char> key(16, 0x42), iv(4, 0x24);
    ok_ = true;
    for (int direction : {KRVN_RECORD_DIRECTION_READ, KRVN_RECORD_DIRECTION_WRITE})
      ok_ = ok_ && ssl_set_new_record_layer(s, TLS1_2_VERSION, direction, KRVN_RECORD_PROTECTION_LEVEL_APPLICATION,
                                            nullptr, 0, key.data(), key.size(), iv.data(), iv.size(), nullptr, 0,
                                            cipher_, 16, KRVN_EVP_PKEY_HMAC, nullptr, nullptr, nullptr) == 1;
  }
  ~Loop() {
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
    EVP_CIPHER_free(cipher_);
  }
  bool ok() const { return ok_; }
  SSL *ssl() const { return ssl_; }
  RECORD_LAYER &rl() const { return krvn::ssl::connection_of(ssl_)->rlayer; }

 private:
  SSL_CTX *ctx_ = nullptr;
  EVP_CIPHER *cipher_ = nullptr;
  SSL *ssl_ = nullptr;
  bool ok_ = false;
};

void FrontEnds(benchmark::State &state) {
  Loop loop;
  if (!loop.ok()) return state.SkipWithError("no connection");
  std::vector<unsigned char> data(kCall, 0x5A), back(kCall);
  for (auto _ : state) {
    for (size_t done = 0; done < kTotal; done += kCall) {
      size_t n = 0;
      if (ssl3_write_bytes(loop.ssl(), SSL3_RT_APPLICATION_DATA, data.data(), kCall, &n) != 1)
        return state.SkipWithError("write failed");
      if (ssl3_read_bytes(loop.ssl(), SSL3_RT_APPLICATION_DATA, nullptr, back.data(), kCall, 0, &n) != 1)
        return state.SkipWithError("read failed");
    }
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kTotal));
}

void LayersAlone(benchmark::State &state) {
  Loop loop;
  if (!loop.ok()) return state.SkipWithError("no connection");
  RECORD_LAYER &rl = loop.rl();
  std::vector<unsigned char> data(kCall, 0x5A), back(kCall);
  for (auto _ : state) {
    for (size_t done = 0; done < kTotal; done += kCall) {
      KRVN_RECORD_TEMPLATE t{SSL3_RT_APPLICATION_DATA, TLS1_2_VERSION, data.data(), kCall};
      if (rl.wrlmethod->write_records(rl.wrl, &t, 1) != KRVN_RECORD_RETURN_SUCCESS)
        return state.SkipWithError("write failed");
      void *h = nullptr;
      int version = 0;
      uint8_t type = 0;
      const unsigned char *p = nullptr;
      size_t n = 0;
      if (rl.rrlmethod->read_record(rl.rrl, &h, &version, &type, &p, &n, nullptr, nullptr) !=
          KRVN_RECORD_RETURN_SUCCESS)
        return state.SkipWithError("read failed");
      memcpy(back.data(), p, n);
      if (rl.rrlmethod->release_record(rl.rrl, h, n) != KRVN_RECORD_RETURN_SUCCESS)
        return state.SkipWithError("release failed");
    }
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kTotal));
}

}  // namespace

BENCHMARK(LayersAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(FrontEnds)->Unit(benchmark::kMillisecond);
