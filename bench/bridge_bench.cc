// The cost of calls through callers' function pointers on the toolkit's
// own hot paths: a small memory-stream write (the stream's method and its
// callback slots) and the generic CTR mode over AES, which calls its block
// function through a pointer for every block.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "include/korvane/aes.h"
#include "include/korvane/bio.h"
#include "include/korvane/modes.h"

namespace {

void block(const unsigned char in[16], unsigned char out[16], const void *key) {
  AES_encrypt(in, out, static_cast<const AES_KEY *>(key));
}

void memory_stream_write(benchmark::State &state) {
  const auto len = static_cast<int>(state.range(0));
  BIO *b = BIO_new(BIO_s_mem());
  unsigned char data[256];
  std::memset(data, 0x5A, sizeof data);
  unsigned writes = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(BIO_write(b, data, len));
    // Emptied now and then so the buffer's growth is not what is measured.
    if (++writes == 1024) {
      state.PauseTiming();
      BIO_reset(b);
      writes = 0;
      state.ResumeTiming();
    }
  }
  BIO_free(b);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * len);
}
BENCHMARK(memory_stream_write)->Arg(16)->Arg(256);

void ctr_through_block_pointer(benchmark::State &state) {
  const auto len = static_cast<size_t>(state.range(0));
  static const unsigned char key_bytes[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                              0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
  AES_KEY key;
  AES_set_encrypt_key(key_bytes, 128, &key);
  unsigned char iv[16] = {}, ecount[16] = {};
  unsigned int num = 0;
  unsigned char in[1024] = {}, out[1024];
  for (auto _ : state) {
    CRYPTO_ctr128_encrypt(in, out, len, &key, iv, ecount, &num, block);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * len));
}
BENCHMARK(ctr_through_block_pointer)->Arg(16)->Arg(1024);

}  // namespace
