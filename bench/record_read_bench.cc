// Plaintext record reading: 16 KiB handshake records through a memory
// stream and an any-version read layer, read and released one at a time.
// The figure is the framing cost alone; protection adds its own later.
#include <benchmark/benchmark.h>

#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/params.h"
#include "include/korvane/ssl.h"
#include "ssl/record/methods/recmethod_local.h"

namespace {

// Builds one valid record by hand, then in each iteration writes it to the memory stream and has
// the read layer parse and release it. The copy into the stream is therefore part of the measured
// time. A failure to create the layer or read a record marks the run as an error.
void PlaintextRecordRead(benchmark::State &state) {
  const size_t len = static_cast<size_t>(state.range(0));
  std::vector<unsigned char> rec(5 + len, 0x5A);
  rec[0] = 22;
  rec[1] = 3;
  rec[2] = 3;
  // The length field is two bytes, high byte first: 16384 is 0x4000 and gives 0x40, 0x00, while
  // 1024 gives 0x04, 0x00.
  rec[3] = static_cast<unsigned char>(len >> 8);
  rec[4] = static_cast<unsigned char>(len);
  BIO *in = BIO_new(BIO_s_mem());
  uint64_t options = KRVN_RL_OPTION_NO_COMPRESSION;
  KRVN_PARAM opts[] = {KRVN_PARAM_construct_uint64("options", &options), KRVN_PARAM_construct_end()};
  const KRVN_RECORD_METHOD &m = krvn_tls_record_method;
  KRVN_RECORD_LAYER *rl = nullptr;
  if (in == nullptr ||
      m.new_record_layer(nullptr, nullptr, TLS_ANY_VERSION, KRVN_RECORD_ROLE_SERVER, KRVN_RECORD_DIRECTION_READ,
                         KRVN_RECORD_PROTECTION_LEVEL_NONE, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                         nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, in, nullptr, nullptr, nullptr, nullptr,
                         opts, nullptr, nullptr, nullptr, &rl) != KRVN_RECORD_RETURN_SUCCESS) {
    state.SkipWithError("no layer");
    BIO_free(in);
    return;
  }
  for (auto _ : state) {
    // One whole record goes in for each one read, so the stream does not grow over the run.
    BIO_write(in, rec.data(), static_cast<int>(rec.size()));
    void *h = nullptr;
    int version = 0;
    uint8_t type = 0;
    const unsigned char *data = nullptr;
    size_t n = 0;
    if (m.read_record(rl, &h, &version, &type, &data, &n, nullptr, nullptr) != KRVN_RECORD_RETURN_SUCCESS ||
        m.release_record(rl, h, n) != KRVN_RECORD_RETURN_SUCCESS) {
      state.SkipWithError("read failed");
      break;
    }
    benchmark::DoNotOptimize(data);
  }
  // Only payload bytes count: a 16384-byte record is 16389 bytes on the stream with its 5-byte
  // header.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(len));
  m.free(rl);
  BIO_free(in);
}

}  // namespace

BENCHMARK(PlaintextRecordRead)->Arg(1024)->Arg(16384);
