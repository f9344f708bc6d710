// CBC record unpadding: the MAC and payload length of good records, a
// random MAC with the length kept for bad padding, the public length
// checks, and the same reads for every padding value of a record length.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/fixed_rand.h"
#include "include/korvane/crypto.h"
#include "providers/implementations/ciphers/tls_pad.h"
#include "providers/implementations/ciphers/tls_pad_impl.h"
#include "tests/support/cipher_support.h"

namespace {

using ctest::Bytes;

// Of these versions, the tests give kTls1 and kSsl3 records no explicit IV; the others start with
// one block of it.
constexpr unsigned kSsl3 = 0x0300, kTls1 = 0x0301, kTls1_1 = 0x0302, kTls1_2 = 0x0303;
constexpr unsigned kDtls1 = 0xFEFF, kDtls1_2 = 0xFEFD, kDtls1Pre = 0x0100;

// The random bytes that stand in for the MAC of a badly padded record.
constexpr unsigned char kRandomByte = 0xc3;

// With every random byte fixed, a substituted MAC is recognisable as a run of kRandomByte. The
// member is built before SetUp runs, so the constant is set on a live object.
struct RandomIsConstant : ::testing::Test {
  qtest::FixedRand fixed_rand_;
  void SetUp() override { qtest::fixed_rand::set_constant(kRandomByte); }
};

// payload || MAC || padding: pad_len bytes and the length byte, all of
// value pad_len for TLS; zeros then the length byte for SSL 3.0.
Bytes record(const Bytes &payload, const Bytes &mac, size_t pad_len, bool ssl3 = false) {
  // The total is payload + MAC + pad_len + 1. For 7, 20 and 4 that is 32 bytes, ending in five
  // bytes of 04.
  Bytes r = payload;
  r.insert(r.end(), mac.begin(), mac.end());
  for (size_t i = 0; i < pad_len; ++i) r.push_back(ssl3 ? 0 : static_cast<unsigned char>(pad_len));
  r.push_back(static_cast<unsigned char>(pad_len));
  return r;
}

// The starting values of rc and alloced are not valid results, so a call that leaves them alone
// shows up in the checks.
struct Unpadded {
  int rc = -1;
  size_t len = 0;
  Bytes mac;
  int alloced = -1;
  // Kept for comparing addresses only: once unpad has freed an allocated MAC, this pointer must
  // not be followed.
  const unsigned char *mac_ptr = nullptr;
};

// The record comes in by reference, not as a copy, so that a MAC pointer into it can still be
// compared with the caller's buffer.
Unpadded unpad(unsigned version, Bytes &rec, size_t block, size_t mac_size, int aead = 0) {
  Unpadded u;
  u.len = rec.size();
  unsigned char *mac = nullptr;
  u.rc = krvn_cipher_tls_remove_padding(nullptr, version, rec.data(), &u.len, block, &mac, &u.alloced, mac_size,
                                        aead);
  u.mac_ptr = mac;
  // The MAC is copied before it is released. It belongs to the caller only when alloced is 1; with
  // 0 it points into the record and must not be freed.
  if (u.rc == 1 && mac != nullptr) {
    u.mac.assign(mac, mac + mac_size);
    if (u.alloced == 1) KRVN_free(mac);
  }
  return u;
}

TEST_F(RandomIsConstant, TheIssueRecordsOfTenBytes) {
  const Bytes payload = ctest::pattern(10, 1);
  // TLS: six bytes of 0x05 (five pad bytes and the length byte).
  Bytes tls = payload;
  // 10 + 6 = 16 bytes make one block, and with a MAC size of 0 the remaining length is the payload
  // itself.
  tls.insert(tls.end(), 6, 0x05);
  Unpadded u = unpad(kTls1, tls, 16, 0);
  EXPECT_EQ(u.rc, 1);
  EXPECT_EQ(u.len, 10u);
  // SSL 3.0: five zeros and 0x05.
  Bytes ssl = payload;
  ssl.insert(ssl.end(), 5, 0x00);
  ssl.push_back(0x05);
  u = unpad(kSsl3, ssl, 16, 0);
  EXPECT_EQ(u.rc, 1);
  EXPECT_EQ(u.len, 10u);
}

// Both length and MAC must come out exactly. The TLS 1.2 row with payload 17 is 16 + 17 + 48 + 15
// = 96 bytes; taking off IV, padding and MAC gives 17 again. The lengths need not be whole blocks:
// 100 + 32 + 256 = 388 passes too.
TEST_F(RandomIsConstant, GoodRecordsGiveTheirMacAndPayloadLength) {
  struct Case {
    unsigned version;
    size_t payload, mac, pad;
  } cases[] = {
      {kTls1, 7, 20, 4},     {kTls1, 0, 20, 11},    {kTls1, 100, 32, 255}, {kTls1, 3, 64, 0},
      {kTls1_1, 5, 20, 6},   {kTls1_2, 17, 48, 14}, {kDtls1, 1, 20, 10},   {kDtls1_2, 40, 32, 7},
      {kDtls1Pre, 2, 20, 9}, {kTls1_2, 300, 64, 200},
  };
  for (const auto &c : cases) {
    // After TLS 1.0 the record opens with an explicit IV of one block, which has to be stepped
    // over before the payload.
    const bool iv = c.version != kTls1;
    const Bytes mac = ctest::pattern(c.mac, 11);
    Bytes rec = iv ? ctest::pattern(16, 5) : Bytes{};
    const Bytes body = record(ctest::pattern(c.payload, 3), mac, c.pad);
    rec.insert(rec.end(), body.begin(), body.end());
    const Bytes before = rec;
    Unpadded u = unpad(c.version, rec, 16, c.mac);
    SCOPED_TRACE(testing::Message() << std::hex << c.version << std::dec << " payload " << c.payload << " pad "
                                    << c.pad);
    EXPECT_EQ(u.rc, 1);
    // The length counts from the payload: the explicit IV is not in it.
    EXPECT_EQ(u.len, c.payload);
    EXPECT_EQ(u.mac, mac);
    EXPECT_EQ(u.alloced, 1);
    // Unpadding only reports where things are; the record bytes stay unchanged.
    EXPECT_EQ(rec, before);
  }
}

// Bad padding is not reported through the return value, which stays 1. The MAC is replaced by
// random bytes instead, so that the caller's own MAC comparison fails and a padding error looks no
// different from a MAC error.
TEST_F(RandomIsConstant, BadPaddingKeepsTheLengthAndGivesARandomMac) {
  const Bytes mac = ctest::pattern(20, 9);
  const Bytes random(20, kRandomByte);
  struct Case {
    const char *what;
    Bytes rec;
  } cases[] = {
      {"one pad byte differs", [&] {
         Bytes r = record(ctest::pattern(9, 1), mac, 6);
         // The 36-byte record has its pad bytes at 29 to 34 and the length byte at 35, so this
         // changes index 32, inside the padding.
         r[r.size() - 4] ^= 1;
         return r;
       }()},
      {"first pad byte differs", [&] {
         Bytes r = record(ctest::pattern(9, 1), mac, 6);
         // Index 29 is the pad byte farthest from the end, which a check that stopped one byte
         // early would miss.
         r[r.size() - 7] ^= 0x80;
         return r;
       }()},
      {"padding longer than the record holds", [&] {
         Bytes r = record(ctest::pattern(2, 1), mac, 9);
         // The length byte asks for 40 + 1 + 20 = 61 bytes, but the record has 32.
         r.back() = 40;
         return r;
       }()},
      {"length byte only", [&] {
         Bytes r = record(ctest::pattern(8, 1), mac, 0);
         // A pad of 3 fits, since 3 + 1 + 20 = 24 of 29 bytes. Only comparing the bytes in front
         // of the length byte, here the end of the MAC, shows that it is bad.
         r.back() = 3;
         return r;
       }()},
  };
  for (auto &c : cases) {
    const size_t full = c.rec.size();
    Unpadded u = unpad(kTls1, c.rec, 16, 20);
    EXPECT_EQ(u.rc, 1) << c.what;
    // Only the MAC size comes off, as if there were no padding at all: 36 bytes become 16.
    EXPECT_EQ(u.len, full - 20) << c.what;
    EXPECT_EQ(u.mac, random) << c.what;
    EXPECT_EQ(u.alloced, 1) << c.what;
  }
}

TEST_F(RandomIsConstant, Ssl3ReadsOnlyTheLengthByte) {
  const Bytes mac = ctest::pattern(20, 4);
  // Pad bytes of any value are accepted.
  Bytes rec = record(ctest::pattern(12, 2), mac, 7, true);
  // The record is 12 + 20 + 7 + 1 = 40 bytes, so the loop rewrites the pad bytes at 32 to 38 with
  // 0x60 to 0x66 and leaves the length byte at 39 alone.
  for (size_t i = rec.size() - 8; i < rec.size() - 1; ++i) rec[i] = static_cast<unsigned char>(0x40 + i);
  Unpadded u = unpad(kSsl3, rec, 16, 20);
  EXPECT_EQ(u.rc, 1);
  EXPECT_EQ(u.len, 12u);
  EXPECT_EQ(u.mac, mac);
  // Padding of a whole block or more is bad: length kept, MAC random.
  for (size_t pad : {size_t{16}, size_t{30}}) {
    // The record has room for either pad: with 16 it is 40 + 20 + 17 = 77 bytes. It is therefore
    // the block limit that rejects it, not the record length.
    Bytes bad = record(ctest::pattern(40, 2), mac, pad, true);
    const size_t full = bad.size();
    u = unpad(kSsl3, bad, 16, 20);
    EXPECT_EQ(u.rc, 1) << pad;
    EXPECT_EQ(u.len, full - 20) << pad;
    EXPECT_EQ(u.mac, Bytes(20, kRandomByte)) << pad;
  }
}

// These failures follow from version, length, block and MAC size alone, which are no secret, so a
// plain return of 0 is allowed here, unlike for bad padding. A record needs at least the MAC and a
// length byte after any IV: 36 - 16 = 20 is one short of 21.
TEST_F(RandomIsConstant, PubliclyBadRecordsFail) {
  struct Case {
    const char *what;
    unsigned version;
    size_t len, block, mac;
  } cases[] = {
      {"TLS 1.0, 16 bytes under a 20-byte MAC", kTls1, 16, 16, 20},
      {"TLS 1.0, only the MAC", kTls1, 20, 16, 20},
      {"SSL 3.0, only the MAC", kSsl3, 20, 16, 20},
      {"TLS 1.2 without its explicit IV", kTls1_2, 0, 16, 20},
      {"TLS 1.2 shorter than its explicit IV", kTls1_2, 15, 16, 0},
      {"TLS 1.1, IV then 20 bytes under a 20-byte MAC", kTls1_1, 36, 16, 20},
      {"MAC larger than 64 bytes", kTls1, 200, 16, 65},
      {"a version outside the list", 0x0304, 64, 16, 20},
      {"an unknown DTLS version", 0xFEFC, 64, 16, 20},
  };
  for (const auto &c : cases) {
    // A zero length byte means no pad bytes, which is valid padding, so the contents give no
    // reason to fail.
    Bytes rec(c.len, 0x00);
    Unpadded u = unpad(c.version, rec, c.block, c.mac);
    EXPECT_EQ(u.rc, 0) << c.what;
  }
}

// A block size of 1 means there is no padding to hide. The MAC position is then public, and the
// result points straight into the record, valid only as long as the record is.
TEST_F(RandomIsConstant, StreamRecordsPointAtTheirMac) {
  const Bytes mac = ctest::pattern(20, 8);
  Bytes rec = ctest::pattern(30, 1);
  rec.insert(rec.end(), mac.begin(), mac.end());
  Unpadded u = unpad(kTls1, rec, 1, 20);
  EXPECT_EQ(u.rc, 1);
  EXPECT_EQ(u.len, 30u);
  EXPECT_EQ(u.alloced, 0);
  EXPECT_EQ(u.mac_ptr, rec.data() + 30);
  EXPECT_EQ(u.mac, mac);
}

// Without a MAC there is nothing to replace by random bytes, so the padding result comes back as
// the return value itself.
TEST_F(RandomIsConstant, MacSizeZeroAnswersThePaddingCheck) {
  Bytes good = record(ctest::pattern(5, 1), {}, 10);
  EXPECT_EQ(unpad(kTls1, good, 16, 0).rc, 1);
  Bytes bad = good;
  // This is the last pad byte, just before the length byte, changed from 10 to 0.
  bad[bad.size() - 2] = 0;
  EXPECT_EQ(unpad(kTls1, bad, 16, 0).rc, 0);
}

// The 40 bytes lose 3 of padding and 16 of tag, leaving 21. The MAC pointer stays null, so the
// caller has nothing to compare or free.
TEST_F(RandomIsConstant, AeadRecordsAreCutWithoutAMac) {
  Bytes rec = record(ctest::pattern(21, 1), ctest::pattern(16, 2), 2);
  Unpadded u = unpad(kTls1, rec, 16, 16, 1);
  EXPECT_EQ(u.rc, 1);
  EXPECT_EQ(u.len, 21u);
  EXPECT_EQ(u.mac_ptr, nullptr);
}

TEST_F(RandomIsConstant, FailedRandomDrawOrMissingOutputFails) {
  const Bytes mac = ctest::pattern(20, 1);
  Bytes rec = record(ctest::pattern(4, 1), mac, 3);
  // The record is well formed and still fails, which shows that the random MAC is drawn for good
  // padding too and not only when it is needed.
  qtest::fixed_rand::fail_call(1);
  EXPECT_EQ(unpad(kTls1, rec, 16, 20).rc, 0);

  // The length is passed by pointer and is set again before each call, so that one call cannot
  // affect the next.
  size_t len = rec.size();
  int alloced = 0;
  EXPECT_EQ(tls1_cbc_remove_padding_and_mac(&len, rec.size(), rec.data(), nullptr, &alloced, 16, 20, 0, nullptr), 0);
  len = rec.size();
  unsigned char *out = nullptr;
  EXPECT_EQ(tls1_cbc_remove_padding_and_mac(&len, rec.size(), rec.data(), &out, nullptr, 16, 20, 0, nullptr), 0);
  EXPECT_EQ(out, nullptr);
}

// Every record byte read, in order, and the rotation's scratch loads.
struct Recorder {
  std::vector<size_t> reads;
  size_t scratch_loads = 0;
  bool both_halves = true;
  void record(size_t i) { reads.push_back(i); }
  // Each load must touch one slot in the lower 32 bytes and one in the upper 32, so that the
  // access pattern does not tell which half holds the wanted byte. One load outside these ranges
  // turns both_halves false for good.
  void scratch(size_t lo, size_t hi) {
    ++scratch_loads;
    both_halves = both_halves && lo < 32 && hi >= 32 && hi < 64;
  }
};

// For one record length and MAC size, a record for every value of the
// length byte, good where the value fits and bad where it does not, plus
// one with a corrupted pad byte.
std::vector<Bytes> records_of_length(size_t len, size_t mac_size) {
  std::vector<Bytes> out;
  for (size_t p = 0; p < 256; ++p) {
    Bytes r = ctest::pattern(len, static_cast<uint32_t>(p));
    // This writes p + 1 bytes of value p from the end, cut off at the record start. When p does
    // not fit, the whole record is p and the padding is bad.
    for (size_t i = 0; i <= p && i < len; ++i) r[len - 1 - i] = static_cast<unsigned char>(p);
    out.push_back(r);
    // The good record was already copied into the list, so the change below affects only the extra
    // one. Its length byte still fits; just the byte before it is wrong.
    if (p > 1 && p + 1 + mac_size <= len) {
      r[len - 2] ^= 0x21;
      out.push_back(r);
    }
  }
  return out;
}

// The set of reads and their order must not depend on the padding, or timing and cache behaviour
// would reveal it. The templates are called directly so that the probe sees each access.
TEST_F(RandomIsConstant, UnpaddingReadsTheSameBytesForEveryPaddingValue) {
  for (size_t mac_size : {size_t{16}, size_t{20}, size_t{32}, size_t{48}, size_t{64}}) {
    // The first length is the shortest one accepted, with room for the MAC and a length byte;
    // there only a pad of 0 fits. 96 bytes is shorter than mac_size + 256 for each size here,
    // while 336 and 800 are longer.
    for (size_t len : {mac_size + 1, size_t{96}, size_t{336}, size_t{800}}) {
      for (bool ssl3 : {false, true}) {
        std::vector<size_t> first_reads;
        // A record counts as bad when its MAC came back as the constant random bytes, because the
        // return code is 1 either way.
        size_t goods = 0, bads = 0;
        for (Bytes &rec : records_of_length(len, mac_size)) {
          Recorder probe;
          size_t n = len;
          unsigned char *mac = nullptr;
          int alloced = 0;
          const int rc = ssl3 ? krvn::tls_pad::ssl3_unpad(probe, &n, len, rec.data(), &mac, &alloced, 16, mac_size,
                                                          nullptr)
                              : krvn::tls_pad::tls1_unpad(probe, &n, len, rec.data(), &mac, &alloced, 16, mac_size,
                                                          0, nullptr);
          ASSERT_EQ(rc, 1);
          (Bytes(mac, mac + mac_size) == Bytes(mac_size, kRandomByte) ? bads : goods) += 1;
          KRVN_free(mac);
          SCOPED_TRACE(testing::Message() << "mac " << mac_size << " len " << len << " ssl3 " << ssl3 << " pad "
                                          << int(rec.back()));
          // The first record sets the pattern, and the later ones must match it element by
          // element, order included.
          if (first_reads.empty()) first_reads = probe.reads;
          EXPECT_EQ(probe.reads, first_reads);
          EXPECT_EQ(probe.scratch_loads, mac_size);
          EXPECT_TRUE(probe.both_halves);
        }
        // Both kinds were among them, so equal reads are not one path twice.
        EXPECT_GT(goods, 0u);
        EXPECT_GT(bads, 0u);
      }
    }
  }
}

TEST_F(RandomIsConstant, MacScanCoversTheWholeWindowWhereverTheMacIs) {
  const size_t mac_size = 20, full = 600;
  // The MAC can end up to 256 bytes before the record end, 255 pad bytes and the length byte, so
  // it lies somewhere in the last mac_size + 256 bytes. Here that is 276 bytes, from index 324 to
  // 599.
  const size_t window = mac_size + 256;
  std::vector<size_t> want;
  for (size_t i = full - window; i < full; ++i) want.push_back(i);
  // The argument is a mask: all ones for good padding, zero for bad. The scan must be the same for
  // both.
  for (size_t good : {~size_t{0}, size_t{0}}) {
    // The MAC end moves from 344 to 600. At 344 the MAC fills 324 to 343, the very start of the
    // window; at 600 it fills 580 to 599, the very end.
    for (size_t cur = full - 256; cur <= full; cur += 16) {
      Recorder probe;
      Bytes rec = ctest::pattern(full, 3);
      size_t n = cur;
      unsigned char *mac = nullptr;
      int alloced = 0;
      ASSERT_EQ(krvn::tls_pad::copy_mac(probe, &n, full, rec.data(), &mac, &alloced, 16, mac_size, good, nullptr), 1);
      EXPECT_EQ(n, cur - mac_size);
      // With a zero mask the output is the random MAC, so there is nothing in the record to
      // compare it with.
      if (good != 0) {
        EXPECT_EQ(Bytes(mac, mac + mac_size), Bytes(rec.begin() + cur - mac_size, rec.begin() + cur));
      }
      KRVN_free(mac);
      EXPECT_EQ(probe.reads, want) << cur;
      EXPECT_EQ(probe.scratch_loads, mac_size);
    }
  }
}

}  // namespace
