// The classic-mode AES records run by hand through their own functions:
// SP 800-38A on either AES path, the path each key set-up takes, partial
// and bit lengths, and the set-up failures.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "records_support.h"

namespace {

using namespace aesrec;

using ClassicRecords = OnAesPath;

// Every case of F.1 to F.5 both ways, whole and in pieces: the block modes
// take whole blocks (the envelope passes nothing else), the others any
// piece, so that chaining through iv and the number field shows.
TEST_P(ClassicRecords, Sp80038aInOneCallAndInPieces) {
  for (const qtest::KatCase &c : ctest::vectors("modes/sp800_38a.txt")) {
    const Bytes key = unhex(c["Key"]), iv = unhex(c["IV"]), pt = unhex(c["Plaintext"]), ct = unhex(c["Ciphertext"]);
    // The record is picked by mode name and key size together, so the assertion on key_len below
    // checks the lookup itself before any output is compared.
    const EVP_CIPHER *cipher = classic_record(c["Mode"], key.size());
    ASSERT_EQ(static_cast<size_t>(cipher->key_len), key.size()) << c.where();
    // A 16-byte block size marks ECB and CBC, which get only multiples of 16. The byte-wise modes
    // also get 1, 15 and 17, which start a call in the middle of a block. In counter mode with
    // pieces of 15, for example, the second call begins at num 15, uses the one keystream byte
    // left and then needs a fresh block.
    const std::vector<size_t> pieces =
        cipher->block_size == 16 ? std::vector<size_t>{pt.size(), 16, 32} : std::vector<size_t>{pt.size(), 1, 15, 16, 17};
    for (int enc : {1, 0}) {
      for (size_t piece : pieces) {
        // A new context for each piece size starts again from the vector's IV and a zero position;
        // one carried over would continue the previous run's chain.
        LegacyCtx ctx(cipher, enc);
        ASSERT_EQ(ctx.init(key, iv), 1) << c.where();
        EXPECT_EQ(hex(ctx.run(enc ? pt : ct, piece)), hex(enc ? ct : pt))
            << c.where() << (enc ? " encrypt" : " decrypt") << " in pieces of " << piece;
      }
    }
  }
}

// F.3 with 1-bit feedback counted in bits: the bit-length flag hands the
// count over as it is; exactly five bits are written.
TEST_P(ClassicRecords, OneBitFeedbackCountsBitsUnderTheLengthFlag) {
  for (const qtest::KatCase &c : ctest::vectors("modes/sp800_38a.txt")) {
    if (c["Mode"] != "CFB1") continue;
    const Bytes key = unhex(c["Key"]), iv = unhex(c["IV"]), pt = unhex(c["Plaintext"]), ct = unhex(c["Ciphertext"]);
    const size_t bits = std::stoul(c["Bits"]);
    LegacyCtx whole(classic_record("CFB1", key.size()), 1);
    // The flag goes on the context, not on the shared constant record, so other contexts of the
    // same cipher still count bytes. It has to be there before cipher() is called, because it
    // decides how the length is read: 16 then means two bytes, where without it 16 bytes would be
    // read and written.
    whole.get()->flags |= EVP_CIPH_FLAG_LENGTH_BITS;
    ASSERT_EQ(whole.init(key, iv), 1);
    Bytes out(pt.size());
    ASSERT_EQ(whole.cipher(out.data(), pt.data(), bits), 1);
    EXPECT_EQ(hex(out), hex(ct)) << c.where();

    // Both fills are needed. With 0x00 alone, code that cleared the three spare bits would go
    // unnoticed, and with 0xff alone, code that set them would.
    for (unsigned char fill : {0x00, 0xff}) {
      LegacyCtx five(classic_record("CFB1", key.size()), 1);
      five.get()->flags |= EVP_CIPH_FLAG_LENGTH_BITS;
      ASSERT_EQ(five.init(key, iv), 1);
      unsigned char b = fill;
      ASSERT_EQ(five.cipher(&b, pt.data(), 5), 1);
      // Bits are counted from the most significant end, so five bits are the mask 0xf8 and the
      // untouched rest is 0x07. If the ciphertext byte is 0x68 (01101000), a fill of 0xff must end
      // as 0x6f and a fill of 0x00 as 0x68.
      EXPECT_EQ(b & 0xf8, ct[0] & 0xf8) << c.where();
      EXPECT_EQ(b & 0x07, fill & 0x07) << c.where() << ": a bit past the count was written";
    }
  }
}

// ECB takes whole blocks and leaves a tail alone; CBC chains through iv,
// so pieces give what one call gives.
TEST_P(ClassicRecords, EcbLeavesAPartialBlockAndCbcPiecesChain) {
  const Bytes key = ctest::pattern(16, 1), iv = ctest::pattern(16, 2), pt = ctest::pattern(96, 3);
  Bytes ref(16);
  AES_KEY ks;
  // The low-level key set-up returns 0 for success, unlike the record functions, which return 1.
  ASSERT_EQ(AES_set_encrypt_key(key.data(), 128, &ks), 0);
  AES_encrypt(pt.data(), ref.data(), &ks);

  LegacyCtx ecb(EVP_aes_128_ecb(), 1);
  ASSERT_EQ(ecb.init(key, {}), 1);
  // Twenty bytes are one block and a tail of four. The 0xa5 fill shows whether anything was
  // written past the first 16 bytes.
  Bytes out(20, 0xa5);
  EXPECT_EQ(ecb.cipher(out.data(), pt.data(), 20), 1);
  EXPECT_EQ(hex(out.data(), 16), hex(ref));
  EXPECT_EQ(hex(out.data() + 16, 4), "a5a5a5a5");
  // An input shorter than one block is not an error: the call reports success and writes nothing.
  Bytes untouched(10, 0x5a);
  EXPECT_EQ(ecb.cipher(untouched.data(), pt.data(), 10), 1);
  EXPECT_EQ(hex(untouched), hex(Bytes(10, 0x5a)));

  for (int enc : {1, 0}) {
    // The same bytes serve as input in both directions. Decrypting them gives no meaningful text,
    // but the test only needs both contexts to agree. The split is 16 + 48 + 32 = 96, so a call of
    // several blocks also starts from a carried iv.
    LegacyCtx one(EVP_aes_128_cbc(), enc), split(EVP_aes_128_cbc(), enc);
    ASSERT_EQ(one.init(key, iv), 1);
    ASSERT_EQ(split.init(key, iv), 1);
    Bytes a(pt.size()), b(pt.size());
    ASSERT_EQ(one.cipher(a.data(), pt.data(), pt.size()), 1);
    ASSERT_EQ(split.cipher(b.data(), pt.data(), 16), 1);
    ASSERT_EQ(split.cipher(b.data() + 16, pt.data() + 16, 48), 1);
    ASSERT_EQ(split.cipher(b.data() + 64, pt.data() + 64, 32), 1);
    EXPECT_EQ(hex(a), hex(b)) << "direction " << enc;
    // Equal output is not enough: the iv left behind is what a further call would chain from, so
    // it must match as well.
    EXPECT_EQ(hex(one.get()->iv, 16), hex(split.get()->iv, 16));
  }
}

// Each set-up takes the routines of the path the capability word names at
// that moment, with a decryption schedule only where the mode needs one.
TEST_P(ClassicRecords, KeySetUpFollowsTheCapabilityWord) {
  // This must keep naming the path in force now, because the end of the test compares against it
  // after the capability word has changed.
  const krvn_aes_path &path = krvn_aes_current_path();
  const Bytes key = ctest::pattern(32, 4), iv(16, 0);
  struct Case {
    Getter getter;
    int enc;
    bool decrypt_block, cbc;
  };
  // CFB, OFB and CTR run the block cipher forwards even when decrypting, since they only XOR its
  // output with the data. So path.decrypt is expected just for ECB and CBC with enc 0, while the
  // CBC routine is expected in both directions and must be null for the other modes.
  for (const Case &k : std::vector<Case>{{EVP_aes_256_ecb, 0, true, false},
                                         {EVP_aes_256_ecb, 1, false, false},
                                         {EVP_aes_256_cbc, 0, true, true},
                                         {EVP_aes_256_cbc, 1, false, true},
                                         {EVP_aes_256_cfb128, 0, false, false},
                                         {EVP_aes_256_ofb, 0, false, false},
                                         {EVP_aes_256_cfb8, 0, false, false},
                                         {EVP_aes_256_ctr, 0, false, false}}) {
    LegacyCtx ctx(k.getter(), k.enc);
    ASSERT_EQ(ctx.init(key, iv), 1);
    const EVP_AES_KEY *dat = ctx.state<EVP_AES_KEY>();
    EXPECT_EQ(dat->block, k.decrypt_block ? path.decrypt : path.encrypt) << k.getter()->nid << " " << k.enc;
    EXPECT_EQ(dat->cbc, k.cbc ? path.cbc : nullptr) << k.getter()->nid;
  }

  // A second set-up on the same context follows a changed word.
  LegacyCtx ctx(EVP_aes_128_cbc(), 1);
  ASSERT_EQ(ctx.init(key.data(), iv.data()), 1);
  // The word is flipped to the opposite choice: 0 becomes the AltiVec bit, and any other value
  // becomes 0.
  const uint32_t other = GetParam().caps == 0 ? KRVN_PPC_ALTIVEC : 0u;
  bool other_runs = true;
#if defined(__powerpc__)
  // On PowerPC the switch is made only if the machine has AltiVec, as its instructions cannot run
  // without it.
  other_runs = qtest::machine_has_altivec();
#endif
  if (other_runs) {
    // The word changes between two set-ups of one context, so a routine kept from the first set-up
    // would fail the checks below.
    KRVN_G(KORVANE_ppccap) = other;
    ASSERT_EQ(ctx.init(key.data(), iv.data()), 1);
    EXPECT_EQ(ctx.state<EVP_AES_KEY>()->cbc, krvn_aes_current_path().cbc);
    EXPECT_NE(ctx.state<EVP_AES_KEY>()->cbc, path.cbc);
  }
}

TEST_P(ClassicRecords, CounterRefusesANegativePosition) {
  LegacyCtx ctx(EVP_aes_128_ctr(), 1);
  const Bytes key(16, 7), iv(16, 0);
  ASSERT_EQ(ctx.init(key, iv), 1);
  // num is the position within the current keystream block, so a negative value would index before
  // it. The call must fail before it writes, which the 0xee fill shows.
  ctx.get()->num = -1;
  Bytes in(8, 1), out(8, 0xee);
  EXPECT_EQ(ctx.cipher(out.data(), in.data(), in.size()), 0);
  EXPECT_EQ(hex(out), hex(Bytes(8, 0xee)));
  // Restoring the position is enough to go on without a new key set-up; eight bytes then leave num
  // at 8.
  ctx.get()->num = 0;
  EXPECT_EQ(ctx.cipher(out.data(), in.data(), in.size()), 1);
  EXPECT_EQ(ctx.get()->num, 8);
}

// A key length the context cannot have, and one no schedule takes.
TEST_P(ClassicRecords, KeySetUpFailures) {
  const Bytes key(64, 9), iv(16, 0);
  struct Case {
    Getter getter;
    int key_len, reason;
  };
  // Zero and negative lengths are refused with their own reason. Positive lengths other than 16,
  // 24 or 32 bytes fail as a key set-up error. The last row is the overflow case: 0x20000000 bytes
  // times 8 is 2^32 bits, more than a 32-bit int can hold, and it must still fail in the ordinary
  // way.
  for (const Case &k : std::vector<Case>{{EVP_aes_128_cbc, 0, EVP_R_INVALID_KEY_LENGTH},
                                         {EVP_aes_128_ecb, -16, EVP_R_INVALID_KEY_LENGTH},
                                         {EVP_aes_128_cbc, 20, EVP_R_AES_KEY_SETUP_FAILED},
                                         {EVP_aes_128_ctr, 8, EVP_R_AES_KEY_SETUP_FAILED},
                                         {EVP_aes_256_cfb1, 0x20000000, EVP_R_AES_KEY_SETUP_FAILED}}) {
    for (int enc : {1, 0}) {
      LegacyCtx ctx(k.getter(), enc);
      // The length is written straight into the context after construction, so that init meets a
      // value the record itself would never supply.
      ctx.get()->key_len = k.key_len;
      EXPECT_EQ(ctx.init(key, iv), 0) << k.key_len;
      EXPECT_EQ(qtest::take_last_reason(), k.reason) << k.key_len;
    }
  }
}

// Runs each TEST_P above once for every entry of aes_paths(); the plain TESTs below run once.
INSTANTIATE_TEST_SUITE_P(Paths, ClassicRecords, ::testing::ValuesIn(aes_paths()));

// The records as they are laid down: identifiers, lengths, flag words and
// functions.
TEST(AesRecords, RecordsCarryTheirNumbersAndFunctions) {
  struct Row {
    Getter getter;
    int nid, block, key, iv;
    uint32_t flags;
    int ctx_size;
    bool ctrl;
  };
  const int classic = sizeof(EVP_AES_KEY), xts = sizeof(EVP_AES_XTS_CTX), wrap = sizeof(EVP_AES_WRAP_CTX);
  // Flag words are spelled out as numbers, so a changed macro value fails here instead of changing
  // both sides alike. XTS key lengths are double the AES size because two keys are joined: 32
  // bytes for AES-128. The padded wraps differ from the plain ones in nid and in an iv of 4 bytes
  // instead of 8.
  const std::vector<Row> rows = {
      {EVP_aes_128_ecb, 418, 16, 16, 0, 0x1, classic, false},
      {EVP_aes_192_ecb, 422, 16, 24, 0, 0x1, classic, false},
      {EVP_aes_256_ecb, 426, 16, 32, 0, 0x1, classic, false},
      {EVP_aes_128_cbc, 419, 16, 16, 16, 0x2, classic, false},
      {EVP_aes_192_cbc, 423, 16, 24, 16, 0x2, classic, false},
      {EVP_aes_256_cbc, 427, 16, 32, 16, 0x2, classic, false},
      {EVP_aes_128_ofb, 420, 1, 16, 16, 0x4, classic, false},
      {EVP_aes_192_ofb, 424, 1, 24, 16, 0x4, classic, false},
      {EVP_aes_256_ofb, 428, 1, 32, 16, 0x4, classic, false},
      {EVP_aes_128_cfb128, 421, 1, 16, 16, 0x3, classic, false},
      {EVP_aes_192_cfb128, 425, 1, 24, 16, 0x3, classic, false},
      {EVP_aes_256_cfb128, 429, 1, 32, 16, 0x3, classic, false},
      {EVP_aes_128_cfb1, 650, 1, 16, 16, 0x3, classic, false},
      {EVP_aes_192_cfb1, 651, 1, 24, 16, 0x3, classic, false},
      {EVP_aes_256_cfb1, 652, 1, 32, 16, 0x3, classic, false},
      {EVP_aes_128_cfb8, 653, 1, 16, 16, 0x3, classic, false},
      {EVP_aes_192_cfb8, 654, 1, 24, 16, 0x3, classic, false},
      {EVP_aes_256_cfb8, 655, 1, 32, 16, 0x3, classic, false},
      {EVP_aes_128_ctr, 904, 1, 16, 16, 0x5, classic, false},
      {EVP_aes_192_ctr, 905, 1, 24, 16, 0x5, classic, false},
      {EVP_aes_256_ctr, 906, 1, 32, 16, 0x5, classic, false},
      {EVP_aes_128_xts, 913, 1, 32, 16, 0x10471, xts, true},
      {EVP_aes_256_xts, 914, 1, 64, 16, 0x10471, xts, true},
      {EVP_aes_128_wrap, 788, 8, 16, 8, 0x110032, wrap, false},
      {EVP_aes_192_wrap, 789, 8, 24, 8, 0x110032, wrap, false},
      {EVP_aes_256_wrap, 790, 8, 32, 8, 0x110032, wrap, false},
      {EVP_aes_128_wrap_pad, 897, 8, 16, 4, 0x110032, wrap, false},
      {EVP_aes_192_wrap_pad, 900, 8, 24, 4, 0x110032, wrap, false},
      {EVP_aes_256_wrap_pad, 903, 8, 32, 4, 0x110032, wrap, false},
  };
  for (const Row &r : rows) {
    const EVP_CIPHER *c = r.getter();
    ASSERT_NE(c, nullptr) << r.nid;
    // The address must be stable, since name lookups are compared with getter results by pointer.
    EXPECT_EQ(c, r.getter()) << "one constant record per getter";
    EXPECT_EQ(c->nid, r.nid);
    EXPECT_EQ(c->block_size, r.block) << r.nid;
    EXPECT_EQ(c->key_len, r.key) << r.nid;
    EXPECT_EQ(c->iv_len, r.iv) << r.nid;
    EXPECT_EQ(c->flags, r.flags) << r.nid;
    EXPECT_EQ(c->ctx_size, r.ctx_size) << r.nid;
    EXPECT_EQ(c->origin, EVP_ORIG_GLOBAL) << r.nid;
    EXPECT_NE(c->init, nullptr) << r.nid;
    EXPECT_NE(c->do_cipher, nullptr) << r.nid;
    EXPECT_EQ(c->ctrl != nullptr, r.ctrl) << r.nid;
    // With no cleanup function in these records, the tests here can drop a context without calling
    // one.
    EXPECT_EQ(c->cleanup, nullptr) << r.nid;
    EXPECT_EQ(c->set_asn1_parameters, nullptr) << r.nid;
    EXPECT_EQ(c->prov, nullptr) << r.nid;
  }
}

// These getters exist but return null, so a caller has to check the result before using it as a
// record.
TEST(AesRecords, CompositeHmacGettersHaveNoRecord) {
  EXPECT_EQ(EVP_aes_128_cbc_hmac_sha1(), nullptr);
  EXPECT_EQ(EVP_aes_256_cbc_hmac_sha1(), nullptr);
  EXPECT_EQ(EVP_aes_128_cbc_hmac_sha256(), nullptr);
  EXPECT_EQ(EVP_aes_256_cbc_hmac_sha256(), nullptr);
}

}  // namespace
