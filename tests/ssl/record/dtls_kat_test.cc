// Known answers of the DTLS layer: DTLS 1.2 AES-128-GCM records made by
// Nettle, read here and written here byte for byte, and the first datagram
// of another implementation's DTLS client read at level none.
#include <gtest/gtest.h>

#include <string>

#include "tests/ssl/record/dtls_harness.h"
#include "tests/ssl/record/tls1_harness.h"

namespace {

using namespace qtest::dtls;
using qtest::KatCase;
using qtest::unhex;
using qtest::rl::reason_text;
using qtest::rl1::GivenRandom;

std::vector<KatCase> dtls12_kat() { return qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/record/dtls12_records.txt"); }

DtlsSetup case_layer(const Fetched &f, const KatCase &c, int direction) {
  DtlsSetup s = gcm(f, static_cast<uint16_t>(std::stoi(c["Epoch"])), direction);
  s.version = std::stoi(c["Version"], nullptr, 16);
  s.key = unhex(c["Key"]);
  s.iv = unhex(c["IV"]);
  return s;
}

uint64_t sequence_of(const KatCase &c) { return std::stoull(c["Sequence"], nullptr, 16); }

class DtlsKat : public qtest::rl::RecordTest {};

TEST_F(DtlsKat, ReaderOpensNettlesRecords) {
  Fetched f("AES-128-GCM", nullptr);
  for (const KatCase &c : dtls12_kat()) {
    SCOPED_TRACE(c["Name"]);
    Layer r(case_layer(f, c, KRVN_RECORD_DIRECTION_READ));
    ASSERT_EQ(r.status, KRVN_RECORD_RETURN_SUCCESS) << reason_text();
    r.feed(unhex(c["Record"]));
    Layer::Read got = r.take();
    ASSERT_EQ(got.ret, KRVN_RECORD_RETURN_SUCCESS) << reason_text();
    EXPECT_EQ(got.type, std::stoi(c["Type"]));
    EXPECT_EQ(got.epoch, std::stoi(c["Epoch"]));
    EXPECT_EQ(got.seq, sequence_of(c));
    EXPECT_EQ(hex(got.data), c["Content"]);
  }
}

// What the writer sends is Nettle's record, so Nettle opens it.
TEST_F(DtlsKat, WriterMakesNettlesRecordsAndTakesOneSequenceNumber) {
  Fetched f("AES-128-GCM", nullptr);
  for (const KatCase &c : dtls12_kat()) {
    SCOPED_TRACE(c["Name"]);
    // The explicit nonce is drawn when the keys are set.
    GivenRandom drawn(unhex(c["Random"]));
    Layer w(case_layer(f, c, KRVN_RECORD_DIRECTION_WRITE));
    ASSERT_EQ(w.status, KRVN_RECORD_RETURN_SUCCESS) << reason_text();
    const uint64_t seq = sequence_of(c);
    EXPECT_EQ(hex(w.seal(static_cast<uint8_t>(std::stoi(c["Type"])), unhex(c["Content"]), seq)), c["Record"]);
    EXPECT_EQ(w.sequence(), seq + 1);
    EXPECT_EQ(drawn.unused(), 0u);
  }
}

TEST_F(DtlsKat, AnotherClientsFirstDatagramIsOneHandshakeRecord) {
  const KatCase c = qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/record/gnutls_dtls_client_hello.txt").at(0);
  const Bytes datagram = unhex(c["Record"]);
  Layer l(DtlsSetup{});
  l.feed(datagram);
  Layer::Read got = l.take();
  ASSERT_EQ(got.ret, KRVN_RECORD_RETURN_SUCCESS) << reason_text();
  EXPECT_EQ(got.type, KRVN_RT_HANDSHAKE);
  EXPECT_EQ(got.epoch, 0);
  EXPECT_EQ(got.data.size(), datagram.size() - KRVN_DTLS_RT_HEADER_LENGTH);
  ASSERT_FALSE(got.data.empty());
  EXPECT_EQ(got.data[0], 1) << "a ClientHello";
  EXPECT_EQ(l.take().ret, KRVN_RECORD_RETURN_RETRY);
}

}  // namespace
