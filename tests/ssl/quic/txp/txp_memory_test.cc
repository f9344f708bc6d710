// Steady generation: once a connection has sent for a while, the
// packetiser, its records and its scratch buffers ask for no more memory.
// (What is still asked per packet is others': the packet writer's record
// of each WPACKET, the ACK manager's table node, the send stream's range
// set.)
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "tests/ssl/quic/txp/txp_fixture.h"
#include "tests/support/fresh_opener.h"

namespace txp_test {
namespace {

std::map<std::string, int> *g_requests = nullptr;

void count(const char *file) {
  if (g_requests != nullptr) ++(*g_requests)[file != nullptr ? file : "?"];
}
void *counting_malloc(uint32_t n, const char *file, int) {
  count(file);
  return std::malloc(n);
}
void *counting_realloc(void *p, uint32_t n, const char *file, int) {
  count(file);
  return std::realloc(p, n);
}
void counting_free(void *p, const char *, int) { std::free(p); }

class MemoryTest : public TxpTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(CRYPTO_set_mem_functions(counting_malloc, counting_realloc, counting_free), 1);
    TxpTest::SetUp();
  }
  qtest::FreshOpener opener_;
};

TEST_F(MemoryTest, SteadyGenerationAllocatesNothingInThePacketiser) {
  provide(k1Rtt);
  make_txp();
  krvn_quic_tx_packetiser_notify_handshake_complete(txp_);
  QUIC_STREAM *s = stream(0);
  const Bytes chunk(20000, 0x33);
  std::map<std::string, int> requests;
  for (int round = 0; round < 40; ++round) {
    if (round == 20) g_requests = &requests;  // warmed up
    write(s, chunk);
    for (int i = 0; i < 20; ++i) {
      QUIC_TXP_STATUS st{};
      ASSERT_EQ(krvn_quic_tx_packetiser_generate(txp_, &st), 1);
      BIO_MSG m{};
      while (krvn_qtx_pop_net(qtx_, &m)) {
      }
      if (st.sent_pkt == 0) break;
    }
    const uint64_t pn = krvn_quic_tx_packetiser_get_next_pn(txp_, QUIC_PN_SPACE_APP);
    if (pn > 0) acknowledge(QUIC_PN_SPACE_APP, 0, pn - 1);
    t_ += 10 * kMs;
  }
  g_requests = nullptr;
  for (const auto &[file, n] : requests) {
    EXPECT_TRUE(file.rfind("ssl/quic/quic_txp", 0) != 0 && file.rfind("ssl/quic/quic_fifd", 0) != 0)
        << file << " asked " << n << " times";
  }
}

}  // namespace
}  // namespace txp_test
