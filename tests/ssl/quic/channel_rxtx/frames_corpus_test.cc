// Records the seeds of the quic_frames fuzz target: the payload of every
// 1-RTT packet the server sends in a whole handshake and a close, for each
// suite, written as <folder>/<suite>_<n>. Run by hand (docs/modules/fuzz.md):
//   QUORIX_QUIC_FRAMES_SEEDS=<folder> ssl_quic_channel_rxtx_tests
//     --gtest_also_run_disabled_tests --gtest_filter='*RecordFrameSeeds*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/quic/channel_rxtx/pair_env.h"

namespace qtest::rxtx {
namespace {

using Bytes = std::vector<unsigned char>;

class QuicFrameSeeds : public RuntimeTest {};

// Passes every packet on unchanged, keeping the 1-RTT payloads.
int keep_1rtt(const QUIC_PKT_HDR *hdrin, const KRVN_QTX_IOVEC *iovecin, size_t numin, QUIC_PKT_HDR **hdrout,
              const KRVN_QTX_IOVEC **iovecout, size_t *numout, void *arg) {
  if (hdrin->type() == KRVN_QUIC_PKT_TYPE_1RTT) {
    Bytes payload;
    for (size_t i = 0; i < numin; ++i)
      payload.insert(payload.end(), iovecin[i].buf, iovecin[i].buf + iovecin[i].buf_len);
    static_cast<std::vector<Bytes> *>(arg)->push_back(payload);
  }
  *hdrout = const_cast<QUIC_PKT_HDR *>(hdrin);
  *iovecout = iovecin;
  *numout = numin;
  return 1;
}

TEST_F(QuicFrameSeeds, DISABLED_RecordFrameSeeds) {
  const char *folder = std::getenv("QUORIX_QUIC_FRAMES_SEEDS");
  ASSERT_NE(folder, nullptr) << "set QUORIX_QUIC_FRAMES_SEEDS to the folder to write";
  const struct {
    const char *name, *suite;
  } suites[] = {{"aes128gcm", "TLS_AES_128_GCM_SHA256"},
                {"aes256gcm", "TLS_AES_256_GCM_SHA384"},
                {"chacha20", "TLS_CHACHA20_POLY1305_SHA256"}};
  for (const auto &s : suites) {
    std::vector<Bytes> payloads;
    PairEnv env(s.suite);
    ASSERT_EQ(krvn_quic_channel_set_mutator(env.srv.ch, keep_1rtt, nullptr, &payloads), 1);
    ASSERT_EQ(krvn_quic_channel_start(env.cli.ch), 1);
    ASSERT_TRUE(env.run([&] { return env.both_active(); }));
    krvn_quic_channel_ping(env.srv.ch);
    krvn_quic_channel_local_close(env.srv.ch, 3, "seed");
    ASSERT_TRUE(env.run([&] { return krvn_quic_channel_is_term_any(env.cli.ch); }));
    ASSERT_FALSE(payloads.empty());
    for (size_t i = 0; i < payloads.size(); ++i) {
      std::ofstream out(std::string(folder) + "/" + s.name + "_" + std::to_string(i), std::ios::binary);
      out.write(reinterpret_cast<const char *>(payloads[i].data()), static_cast<std::streamsize>(payloads[i].size()));
      ASSERT_TRUE(out.good());
    }
  }
}

}  // namespace
}  // namespace qtest::rxtx
