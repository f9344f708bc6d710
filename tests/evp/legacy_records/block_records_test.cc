// The built-in Blowfish, CAST5, IDEA, SEED, SM4 and null records: the
// published known answers, the schedules of each direction, positions
// carried across calls, variable key lengths, and the records' numbers.
#include <gtest/gtest.h>

#include "des_records.h"

namespace {

using namespace desrec;

// One known-answer file, the record it is run through, and the field names it uses for the two
// texts, since the files do not agree on them ("Plain" against "Plaintext").
struct KatFile {
  const char *file;
  aesrec::Getter ecb;
  const char *plain, *cipher;
};

// A context over a record with the key's own length.
Bytes run_with_key(const EVP_CIPHER *rec, bool enc, const Bytes &key, const Bytes &iv, const Bytes &in,
                   size_t piece) {
  LegacyCtx c(rec, enc ? 1 : 0);
  // Set before init, because the key schedule is built there from this length; Blowfish and CAST5
  // accept lengths other than their default of 16.
  c.get()->key_len = static_cast<int>(key.size());
  // EXPECT and not ASSERT, because the fatal form cannot be used in a function that returns a
  // value.
  EXPECT_EQ(c.init(key, iv16(iv)), 1);
  return c.run(in, piece);
}

TEST(BlockRecords, PublishedKnownAnswers) {
  const KatFile files[] = {
      {"bf/bf_ecb.txt", EVP_bf_ecb, "Plain", "Cipher"},
      {"cast/rfc2144.txt", EVP_cast5_ecb, "Plain", "Cipher"},
      {"idea/idea_published.txt", EVP_idea_ecb, "Plaintext", "Ciphertext"},
      {"seed/rfc4269.txt", EVP_seed_ecb, "Plaintext", "Ciphertext"},
  };
  for (const KatFile &f : files)
    for (auto &c : ctest::vectors(f.file)) {
      SCOPED_TRACE(std::string(f.file) + " " + c["Key"]);
      const Bytes key = unhex(c["Key"]);
      // Encryption goes in pieces of 32 and decryption in pieces of 16, both whole multiples of
      // the 8- and 16-byte blocks; ECB would leave a partial block unprocessed.
      EXPECT_EQ(hex(run_with_key(f.ecb(), true, key, {}, unhex(c[f.plain]), 32)), c[f.cipher]);
      EXPECT_EQ(hex(run_with_key(f.ecb(), false, key, {}, unhex(c[f.cipher]), 16)), c[f.plain]);
    }
  for (auto &c : ctest::vectors("sm4/gbt32907.txt")) {
    // Vectors that repeat the encryption many times are passed over, as a single pass cannot
    // reproduce their result.
    if (c["Iterations"] != "1") continue;
    EXPECT_EQ(hex(run_with_key(EVP_sm4_ecb(), true, unhex(c["Key"]), {}, unhex(c["Plaintext"]), 16)),
              c["Ciphertext"]);
    EXPECT_EQ(hex(run_with_key(EVP_sm4_ecb(), false, unhex(c["Key"]), {}, unhex(c["Ciphertext"]), 16)),
              c["Plaintext"]);
  }
}

TEST(BlockRecords, EveryModeRoundTripsAndCarriesItsPosition) {
  const Bytes key = ctest::pattern(16, 1), data = ctest::pattern(32, 2);
  const aesrec::Getter records[] = {EVP_bf_cbc,    EVP_bf_cfb64,   EVP_bf_ofb,    EVP_cast5_cbc,  EVP_cast5_cfb64,
                                    EVP_cast5_ofb, EVP_idea_cbc,   EVP_idea_cfb64, EVP_idea_ofb,  EVP_seed_cbc,
                                    EVP_seed_cfb128, EVP_seed_ofb, EVP_sm4_cbc,    EVP_sm4_cfb128, EVP_sm4_ofb,
                                    EVP_sm4_ctr,   EVP_bf_ecb,     EVP_idea_ecb,   EVP_sm4_ecb};
  for (aesrec::Getter get : records) {
    const EVP_CIPHER *rec = get();
    SCOPED_TRACE(EVP_CIPHER_get_nid(rec));
    const Bytes iv = ctest::pattern(static_cast<size_t>(EVP_CIPHER_get_iv_length(rec)), 3);
    // A block size of 1 marks the CFB, OFB and CTR records, which may be cut at any byte; the CBC
    // and ECB ones need whole blocks.
    const bool stream = EVP_CIPHER_get_block_size(rec) == 1;
    const Bytes sealed = run_with_key(rec, true, key, iv, data, 32);
    // Guards against a record that merely copies its input, which would pass the round trip.
    EXPECT_NE(hex(sealed), hex(data));
    // Pieces of 7 divide neither block size, so stream pieces end inside a block: 32 bytes go as
    // four sevens and a four.
    EXPECT_EQ(hex(run_with_key(rec, false, key, iv, sealed, stream ? 7 : 16)), hex(data));
    if (stream) {
      LegacyCtx c(rec, 1);
      ASSERT_EQ(c.init(key, iv16(iv)), 1);
      Bytes out(32);
      // The cut at 10 falls 2 bytes into the second 8-byte block, or 10 bytes into the first
      // 16-byte one. The second call matches only if the context kept both the feedback block and
      // the position in it.
      ASSERT_EQ(c.cipher(out.data(), data.data(), 10), 1);
      ASSERT_EQ(c.cipher(out.data() + 10, data.data() + 10, 22), 1);
      EXPECT_EQ(hex(out), hex(sealed));
    }
  }
  // ECB leaves a trailing partial block alone.
  LegacyCtx c(EVP_bf_ecb(), 1);
  ASSERT_EQ(c.init(key, Bytes{}), 1);
  Bytes out(20, 0xee);
  // Of 20 bytes, two 8-byte blocks are encrypted and the last 4 keep their 0xee filling, yet the
  // call still reports success.
  ASSERT_EQ(c.cipher(out.data(), data.data(), 20), 1);
  EXPECT_EQ(hex(Bytes(out.begin() + 16, out.end())), "eeeeeeee");
}

TEST(BlockRecords, VariableKeyLengthsAndTheirLimits) {
  const Bytes data = ctest::pattern(16, 4);
  // A 7-byte Blowfish key differs from the same key padded to 16 bytes.
  const Bytes k7 = ctest::pattern(7, 5);
  // The resize adds nine zero bytes. Blowfish repeats a short key cyclically in its schedule, so
  // the padded key gives other subkeys and the length has to reach the schedule unchanged.
  Bytes k16 = k7;
  k16.resize(16);
  EXPECT_NE(hex(run_with_key(EVP_bf_ecb(), true, k7, {}, data, 16)), hex(run_with_key(EVP_bf_ecb(), true, k16, {}, data, 16)));
  LegacyCtx cast(EVP_cast5_ecb(), 1);
  cast.get()->key_len = 0;
  EXPECT_EQ(cast.init(k16, Bytes{}), 0) << "CAST5 needs at least one key byte";
  LegacyCtx bf(EVP_bf_ecb(), 1);
  // A negative length must be refused by init, before it can be used as a byte count for the key.
  bf.get()->key_len = -1;
  EXPECT_EQ(bf.init(k16, Bytes{}), 0);
}

TEST(BlockRecords, NullCipher) {
  const EVP_CIPHER *n = EVP_enc_null();
  EXPECT_EQ(EVP_CIPHER_get_nid(n), 0);
  EXPECT_EQ(EVP_CIPHER_get_key_length(n), 0);
  EXPECT_EQ(EVP_CIPHER_get_iv_length(n), 0);
  LegacyCtx c(n, 1);
  // There is no key or IV to give, and init must accept null for both.
  ASSERT_EQ(c.init(nullptr, nullptr), 1);
  Bytes buf = ctest::pattern(9, 6), out(9);
  // The next call works in place, so the input is saved first for comparison; the call after it
  // covers separate buffers.
  const Bytes before = buf;
  ASSERT_EQ(c.cipher(buf.data(), buf.data(), buf.size()), 1);
  EXPECT_EQ(hex(buf), hex(before));
  ASSERT_EQ(c.cipher(out.data(), buf.data(), buf.size()), 1);
  EXPECT_EQ(hex(out), hex(before));
}

// Pins the figures callers read from each record. Stream-mode rows carry 1 where the block modes
// carry 8 or 16, the value the round-trip test relies on to choose its piece size.
TEST(BlockRecords, Numbers) {
  const Numbers numbers[] = {
      {EVP_bf_ecb, nullptr, 92, 8, 16, 0, 0x9, true},         {EVP_bf_cbc, nullptr, 91, 8, 16, 8, 0xa, true},
      {EVP_bf_cfb64, nullptr, 93, 1, 16, 8, 0xb, true},       {EVP_bf_ofb, nullptr, 94, 1, 16, 8, 0xc, true},
      {EVP_cast5_ecb, nullptr, 109, 8, 16, 0, 0x9, true},     {EVP_cast5_cbc, nullptr, 108, 8, 16, 8, 0xa, true},
      {EVP_cast5_cfb64, nullptr, 110, 1, 16, 8, 0xb, true},   {EVP_cast5_ofb, nullptr, 111, 1, 16, 8, 0xc, true},
      {EVP_idea_ecb, nullptr, 36, 8, 16, 0, 0x1, true},       {EVP_idea_cfb64, nullptr, 35, 1, 16, 8, 0x3, true},
      {EVP_idea_ofb, nullptr, 46, 1, 16, 8, 0x4, true},       {EVP_idea_cbc, nullptr, 34, 8, 16, 8, 0x2, true},
      {EVP_seed_ofb, nullptr, 778, 1, 16, 16, 0x4, false},    {EVP_seed_cbc, nullptr, 777, 16, 16, 16, 0x2, false},
      {EVP_seed_ecb, nullptr, 776, 16, 16, 0, 0x1, false},    {EVP_seed_cfb128, nullptr, 779, 1, 16, 16, 0x3, false},
      {EVP_sm4_ctr, nullptr, 1139, 1, 16, 16, 0x5, false},    {EVP_sm4_cbc, nullptr, 1134, 16, 16, 16, 0x2, false},
      {EVP_sm4_ofb, nullptr, 1135, 1, 16, 16, 0x4, false},    {EVP_sm4_ecb, nullptr, 1133, 16, 16, 0, 0x1, false},
      {EVP_sm4_cfb128, nullptr, 1137, 1, 16, 16, 0x3, false}, {EVP_enc_null, nullptr, 0, 1, 0, 0, 0x0, false},
  };
  for (const Numbers &n : numbers) expect_numbers(n);
}

}  // namespace
