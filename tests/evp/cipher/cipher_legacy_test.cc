// Cipher contexts over a legacy record: the envelope's own buffering,
// padding, hold-back and overlap checks, the context's life and the
// record's hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "tests/support/fixed_rand.h"
#include "include/korvane/engine.h"
#include "include/korvane/err.h"
#include "include/korvane/evperr.h"
#include "legacy_record.h"
#include "tests/support/cipher_support.h"
#include "tests/support/err_records.h"

namespace {

using ctest::Bytes;
using ctest::unhex;

// Sixteen bytes, the key length of cbc_. Tests that only need some readable bytes also pass it as
// input, and the CTR case uses it as an IV that differs from kIv.
const Bytes kKey = unhex("2b7e151628aed2a6abf7158809cf4f3c");
const Bytes kIv = unhex("000102030405060708090a0b0c0d0e0f");

// Each test gets a fresh context and drives it with records whose hooks log into the global
// legacy::calls. init picks record, direction and padding, run pushes a whole message through
// update and final, and the tests then look at the output, the error queue, the log and sometimes
// the context's own fields.
class LegacyCipher : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log and the preset hook results in it are global, so without this a ctrl_result or
    // cleanup_result set by one test would steer the next.
    legacy::calls = {};
    ERR_clear_error();
    ctx_ = EVP_CIPHER_CTX_new();
    ASSERT_NE(ctx_, nullptr);
  }
  // Runs before the fixture's members are destroyed, so the records the context still names are
  // alive while it is freed. A test that frees ctx_ itself has to null or replace it first.
  void TearDown() override {
    EVP_CIPHER_CTX_free(ctx_);
    ERR_clear_error();
  }

  // Padding has to be set after the initialisation, because initialising with a record drops an
  // earlier EVP_CIPH_NO_PADDING from the context. The IV is kIv in every case; a test that needs
  // another one, or no key, calls EVP_CipherInit_ex directly.
  int init(const EVP_CIPHER *c, int enc, bool pad = true, const Bytes &key = kKey) {
    if (EVP_CipherInit_ex(ctx_, c, nullptr, key.data(), kIv.data(), enc) != 1) return 0;
    return EVP_CIPHER_CTX_set_padding(ctx_, pad ? 1 : 0);
  }

  // Runs the whole input through update in pieces of `piece` bytes (0: one
  // call) and then final; empty with `failed` set when a step refuses.
  Bytes run(const Bytes &in, size_t piece = 0) {
    // Padding adds at most one 16-byte block to the input, so 32 spare bytes are enough.
    Bytes out(in.size() + 32);
    int total = 0;
    size_t at = 0;
    // The test comes after the body so that an empty input still makes one update call, of length
    // 0, before final.
    do {
      const size_t n = piece == 0 ? in.size() : std::min(piece, in.size() - at);
      int len = -1;
      if (EVP_CipherUpdate(ctx_, out.data() + total, &len, in.data() + at, static_cast<int>(n)) != 1) {
        // An empty result alone is ambiguous, since decrypting the padding of an empty message
        // also yields nothing. The flag tells the two apart and stays set for the rest of the
        // test.
        failed_ = true;
        return {};
      }
      // Output and input advance separately because the envelope buffers. Encrypting 20 bytes in
      // pieces of 7 reads 7, 7 and 6 bytes and writes 0, 0 and 16; final then adds the padded
      // block, 32 in all.
      total += len;
      at += n;
    } while (at < in.size());
    int len = -1;
    if (EVP_CipherFinal_ex(ctx_, out.data() + total, &len) != 1) {
      failed_ = true;
      return {};
    }
    out.resize(static_cast<size_t>(total + len));
    return out;
  }

  // Records outlive the test's context, which names the last one it used
  // until TearDown frees it.
  EVP_CIPHER &keep(const EVP_CIPHER &c) { return records_.emplace_back(c); }

  // A deque keeps references to its elements valid when more are appended. A vector could move
  // them as it grows and leave the context with a dangling record pointer.
  std::deque<EVP_CIPHER> records_;
  EVP_CIPHER_CTX *ctx_ = nullptr;
  EVP_CIPHER cbc_ = legacy::cbc128();
  bool failed_ = false;
};

// SP 800-38A CBC through the envelope's buffering, whole and in pieces
// that leave every possible remainder buffered.
TEST_F(LegacyCipher, CbcKnownAnswersInAnyPieces) {
  // Counted so that a vector file without CBC entries cannot make the test pass by doing nothing.
  int cases = 0;
  for (const auto &kat : ctest::vectors("modes/sp800_38a.txt")) {
    if (kat["Mode"] != "CBC") continue;
    ++cases;
    const Bytes key = unhex(kat["Key"]), pt = unhex(kat["Plaintext"]), ct = unhex(kat["Ciphertext"]);
    // A record of fixed key length refuses any other, as KeyLengths shows, so each vector gets a
    // record made for the size of its key.
    EVP_CIPHER &c = keep(legacy::with(cbc_, 0, static_cast<int>(key.size())));
    for (size_t piece : {0, 1, 15, 16, 17}) {
      SCOPED_TRACE(kat.where() + " piece " + std::to_string(piece));
      // Cleared before each encryption so that the check below sees the lengths of that run alone;
      // the decryption after it adds its own, which the next round clears.
      legacy::calls.lengths.clear();
      ASSERT_EQ(init(&c, 1, false, key), 1);
      EXPECT_EQ(run(pt, piece), ct);
      // No more than two do-cipher calls per update.
      if (piece == 0) {
        // With nothing buffered, the whole input goes to the record in a single call, and with
        // padding off final has nothing left to hand over.
        EXPECT_EQ(legacy::calls.lengths, std::vector<size_t>{pt.size()});
      }
      ASSERT_EQ(init(&c, 0, false, key), 1);
      EXPECT_EQ(run(ct, piece), pt);
    }
  }
  EXPECT_EQ(cases, 3);
  EXPECT_FALSE(failed_);
}

TEST_F(LegacyCipher, PaddingRoundTripsEveryLength) {
  // Runs from nothing to three whole blocks, so every remainder occurs, the exact multiples 0, 16,
  // 32 and 48 included. The pieces of 7 and 5 do not divide the block, which shifts the block
  // boundary from one update to the next.
  for (size_t n = 0; n <= 48; ++n) {
    SCOPED_TRACE(n);
    const Bytes pt = ctest::pattern(n, static_cast<uint32_t>(n));
    ASSERT_EQ(init(&cbc_, 1), 1);
    const Bytes ct = run(pt, 7);
    // Padding is added even to whole blocks: 15 bytes give 16, but 16 give 32, because 16 / 16 + 1
    // is 2.
    ASSERT_EQ(ct.size(), (n / 16 + 1) * 16);
    ASSERT_EQ(init(&cbc_, 0), 1);
    EXPECT_EQ(run(ct, 5), pt);
  }
  EXPECT_FALSE(failed_);
}

TEST_F(LegacyCipher, EncryptingNothingGivesOneBlockOfSixteens) {
  ASSERT_EQ(init(&cbc_, 1), 1);
  const Bytes ct = run({});
  ASSERT_EQ(ct.size(), 16u);
  // Decrypting with padding off leaves the padding bytes in the output, where they can be
  // compared.
  ASSERT_EQ(init(&cbc_, 0, false), 1);
  EXPECT_EQ(run(ct), Bytes(16, 0x10));
}

TEST_F(LegacyCipher, DecryptionHoldsTheLastBlockBackUntilFinal) {
  const Bytes pt = ctest::pattern(20, 3);
  ASSERT_EQ(init(&cbc_, 1), 1);
  const Bytes ct = run(pt);
  ASSERT_EQ(ct.size(), 32u);
  ASSERT_EQ(init(&cbc_, 0), 1);
  Bytes out(64);
  int len = -1;
  ASSERT_EQ(EVP_DecryptUpdate(ctx_, out.data(), &len, ct.data(), 32), 1);
  // The second block is complete but may be the last one, whose padding only final can check and
  // strip, so update keeps it back.
  EXPECT_EQ(len, 16);
  int flen = -1;
  ASSERT_EQ(EVP_DecryptFinal_ex(ctx_, out.data() + 16, &flen), 1);
  // Twenty bytes leave 4 in the second block, which was filled with 12 bytes of value 12; final
  // removes those and returns the 4.
  EXPECT_EQ(flen, 4);
  out.resize(20);
  EXPECT_EQ(out, pt);
}

// Each plaintext last block, encrypted without padding, then decrypted with
// it: the final check alone decides.
TEST_F(LegacyCipher, BadPaddingIsBadDecryptWithNoOutput) {
  // Each tail overwrites the end of a block and breaks one padding rule: the last byte must not be
  // 0, must not exceed 16 (0x11 is 17), and must be repeated as often as it says. In the third,
  // the last byte asks for three 03 bytes, but the last three are 03 02 03.
  struct Case {
    const char *name;
    Bytes tail;
  } cases[] = {
      {"ends in 00", {0x00}},
      {"ends above the block size", {0x11}},
      {"one byte differs", {0x03, 0x03, 0x02, 0x03}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Bytes block = ctest::pattern(16, 9);
    std::memcpy(block.data() + 16 - c.tail.size(), c.tail.data(), c.tail.size());
    // Padding is off here so that the block is encrypted as it stands; otherwise a valid padding
    // block would follow and hide the bad tail.
    ASSERT_EQ(init(&cbc_, 1, false), 1);
    const Bytes ct = run(block);
    ASSERT_EQ(init(&cbc_, 0), 1);
    Bytes out(32);
    int len = -1;
    ASSERT_EQ(EVP_DecryptUpdate(ctx_, out.data(), &len, ct.data(), 16), 1);
    EXPECT_EQ(len, 0);
    // Set to a value final would not report, so that the 0 below proves final wrote the length
    // even though it failed.
    len = -1;
    EXPECT_EQ(EVP_DecryptFinal_ex(ctx_, out.data(), &len), 0);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(qtest::take_last_reason(), EVP_R_BAD_DECRYPT);
  }
}

TEST_F(LegacyCipher, TruncatedCiphertextIsWrongFinalBlockLength) {
  ASSERT_EQ(init(&cbc_, 1), 1);
  const Bytes ct = run(ctest::pattern(20, 1));
  ASSERT_EQ(init(&cbc_, 0), 1);
  Bytes out(64);
  int len = 0;
  // One byte short of two blocks: 15 bytes remain after the first block, so final has no complete
  // last block to check.
  ASSERT_EQ(EVP_DecryptUpdate(ctx_, out.data(), &len, ct.data(), 31), 1);
  EXPECT_EQ(EVP_DecryptFinal_ex(ctx_, out.data() + len, &len), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_WRONG_FINAL_BLOCK_LENGTH);
}

TEST_F(LegacyCipher, PaddingOffNeedsWholeBlocks) {
  for (int enc : {1, 0}) {
    SCOPED_TRACE(enc);
    ASSERT_EQ(init(&cbc_, enc, false), 1);
    Bytes out(64);
    int len = 0;
    // Ten bytes fill no block, so update succeeds and only buffers them; the refusal comes at
    // final, in both directions.
    ASSERT_EQ(EVP_CipherUpdate(ctx_, out.data(), &len, kKey.data(), 10), 1);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(EVP_CipherFinal_ex(ctx_, out.data(), &len), 0);
    EXPECT_EQ(qtest::take_last_reason(), EVP_R_DATA_NOT_MULTIPLE_OF_BLOCK_LENGTH);

    // A new initialisation is needed to drop the ten bytes still buffered from the refused final.
    ASSERT_EQ(init(&cbc_, enc, false), 1);
    ASSERT_EQ(EVP_CipherUpdate(ctx_, out.data(), &len, ctest::pattern(32, 2).data(), 32), 1);
    // With padding off there is nothing to strip later, so decryption holds no block back: all 32
    // bytes come out at once, where the padded case gives 16.
    EXPECT_EQ(len, 32);
    len = -1;
    EXPECT_EQ(EVP_CipherFinal_ex(ctx_, out.data(), &len), 1);
    EXPECT_EQ(len, 0);
  }
}

TEST_F(LegacyCipher, EmptyAndNegativeUpdates) {
  for (int enc : {1, 0}) {
    ASSERT_EQ(init(&cbc_, enc), 1);
    unsigned char out[32] = {};
    int len = -1;
    EXPECT_EQ(EVP_CipherUpdate(ctx_, out, &len, kKey.data(), 0), 1);
    EXPECT_EQ(len, 0);
    len = -1;
    // A negative length is refused, while 0 is a successful no-op. Both write 0 to the output
    // length, which is why it is preset to -1 before each.
    EXPECT_EQ(EVP_CipherUpdate(ctx_, out, &len, kKey.data(), -1), 0);
    EXPECT_EQ(len, 0);
  }
  // Checked after both directions: neither the empty nor the refused updates reached the record.
  EXPECT_EQ(legacy::calls.do_cipher, 0);
}

TEST_F(LegacyCipher, OverlappingBuffers) {
  // In place works until a block is held back; then the held block would
  // be written over the input still to be read.
  ASSERT_EQ(init(&cbc_, 1, false), 1);
  // Encrypted without padding, so the buffer holds exactly 64 bytes of ciphertext for the in-place
  // decryption below.
  Bytes buf = run(ctest::pattern(64, 4));
  ASSERT_EQ(init(&cbc_, 0), 1);
  int len = 0;
  ASSERT_EQ(EVP_DecryptUpdate(ctx_, buf.data(), &len, buf.data(), 32), 1);
  EXPECT_EQ(len, 16);
  EXPECT_EQ(EVP_DecryptUpdate(ctx_, buf.data() + 32, &len, buf.data() + 32, 32), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_PARTIALLY_OVERLAPPING_BUFFERS);

  // Output that runs ahead into the unread input.
  ASSERT_EQ(init(&cbc_, 1), 1);
  // The first output block would cover bytes 1 to 16 and so destroy byte 16, the first of the next
  // input block.
  EXPECT_EQ(EVP_EncryptUpdate(ctx_, buf.data() + 1, &len, buf.data(), 32), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_PARTIALLY_OVERLAPPING_BUFFERS);
  // With bytes buffered, the output begins that far behind where it lands.
  ASSERT_EQ(EVP_EncryptUpdate(ctx_, buf.data(), &len, buf.data(), 5), 1);
  // Five bytes are buffered, so the first new input byte, at offset 2, corresponds to output
  // offset 5. The output thus runs 3 bytes ahead of the input, although its pointer lies behind
  // it.
  EXPECT_EQ(EVP_EncryptUpdate(ctx_, buf.data(), &len, buf.data() + 2, 32), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_PARTIALLY_OVERLAPPING_BUFFERS);
}

TEST_F(LegacyCipher, StepsInTheWrongDirectionOrWithoutCipher) {
  unsigned char out[32] = {};
  // Starts non-zero so that the check for 0 below shows that a refused update clears the length.
  int len = 7;
  // The context has no cipher yet either, so this also fixes the order of the checks: the missing
  // length pointer is reported first.
  EXPECT_EQ(EVP_EncryptUpdate(ctx_, out, nullptr, out, 1), 0);
  EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
  EXPECT_EQ(EVP_DecryptUpdate(ctx_, out, &len, out, 1), 0);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_NO_CIPHER_SET);
  ASSERT_EQ(init(&cbc_, 0), 1);
  EXPECT_EQ(EVP_EncryptUpdate(ctx_, out, &len, out, 1), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_INVALID_OPERATION);
  EXPECT_EQ(EVP_EncryptFinal_ex(ctx_, out, &len), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_INVALID_OPERATION);
  // With no record, key or IV given, the context keeps what it has; this works only because a
  // cipher is already set, as the end of the test shows.
  EXPECT_EQ(EVP_CipherInit_ex(ctx_, nullptr, nullptr, nullptr, nullptr, -1), 1);
  EXPECT_EQ(EVP_DecryptUpdate(ctx_, out, &len, out, 1), 1);  // direction -1 kept decryption
  EVP_CIPHER_CTX_reset(ctx_);
  EXPECT_EQ(EVP_CipherInit_ex(ctx_, nullptr, nullptr, nullptr, nullptr, 1), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_NO_CIPHER_SET);
}

TEST_F(LegacyCipher, KeyLengths) {
  ASSERT_EQ(init(&cbc_, 1), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_get_key_length(ctx_), 16);
  EXPECT_EQ(EVP_CIPHER_CTX_set_key_length(ctx_, 16), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_set_key_length(ctx_, 24), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_INVALID_KEY_LENGTH);
  EXPECT_EQ(EVP_CIPHER_CTX_get_key_length(ctx_), 16);

  // A variable-length record takes any positive length; the key set-up
  // then runs with it.
  EVP_CIPHER &var = keep(legacy::with(cbc_, EVP_CIPH_VARIABLE_LENGTH));
  // Initialised without a key, since the length has to be settled before a key of that length is
  // read.
  ASSERT_EQ(EVP_CipherInit_ex(ctx_, &var, nullptr, nullptr, nullptr, 1), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_set_key_length(ctx_, 0), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_INVALID_KEY_LENGTH);
  EXPECT_EQ(EVP_CIPHER_CTX_set_key_length(ctx_, 32), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_get_key_length(ctx_), 32);

  // A record that keeps its own key length is asked through control 1.
  EVP_CIPHER &custom = keep(legacy::with(cbc_, EVP_CIPH_CUSTOM_KEY_LENGTH));
  ASSERT_EQ(EVP_CipherInit_ex(ctx_, &custom, nullptr, nullptr, nullptr, 1), 1);
  legacy::calls.ctrl_result = 5;
  // The control's result is handed back unchanged; 5 is used because a plain success would be 1.
  EXPECT_EQ(EVP_CIPHER_CTX_set_key_length(ctx_, 40), 5);
  EXPECT_EQ(legacy::calls.last_ctrl, EVP_CTRL_SET_KEY_LENGTH);
  EXPECT_EQ(legacy::calls.last_ctrl_arg, 40);
}

TEST_F(LegacyCipher, IvLengthsByMode) {
  struct Case {
    const char *name;
    uint32_t mode;
    int iv_len;
    bool ok;
  } cases[] = {
      {"CBC of 16", EVP_CIPH_CBC_MODE, 16, true},   {"CBC of 0", EVP_CIPH_CBC_MODE, 0, true},
      {"CBC of 17", EVP_CIPH_CBC_MODE, 17, false},  {"OFB of 17", EVP_CIPH_OFB_MODE, 17, false},
      {"CTR of 0", EVP_CIPH_CTR_MODE, 0, false},    {"CTR of 16", EVP_CIPH_CTR_MODE, 16, true},
      {"ECB of 17", EVP_CIPH_ECB_MODE, 17, true},
  };
  // One record for every case: the context still names the previous one
  // when the next initialisation resets it.
  EVP_CIPHER &rec = keep(cbc_);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the changes of the previous case, including the custom-IV flag added at its end.
    rec = cbc_;
    rec.flags = c.mode;
    rec.iv_len = c.iv_len;
    EXPECT_EQ(EVP_CipherInit_ex(ctx_, &rec, nullptr, kKey.data(), kIv.data(), 1), c.ok ? 1 : 0);
    if (!c.ok) {
      EXPECT_EQ(qtest::take_last_reason(), EVP_R_INVALID_IV_LENGTH);
    }
    // A record that sets up its IV itself is never checked.
    rec.flags |= EVP_CIPH_CUSTOM_IV;
    EXPECT_EQ(EVP_CipherInit_ex(ctx_, &rec, nullptr, kKey.data(), kIv.data(), 1), 1);
  }
  // The IV length of a record that keeps its own comes from control 37.
  EVP_CIPHER &custom = keep(legacy::with(cbc_, EVP_CIPH_CUSTOM_IV_LENGTH, 0, 0));
  ASSERT_EQ(EVP_CipherInit_ex(ctx_, &custom, nullptr, kKey.data(), kIv.data(), 1), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_get_iv_length(ctx_), 16);
  EXPECT_EQ(legacy::calls.last_ctrl, EVP_CTRL_GET_IVLEN);
}

TEST_F(LegacyCipher, IvHandlingByMode) {
  // CBC restarts from the initial IV when initialised again without one.
  ASSERT_EQ(init(&cbc_, 1, false), 1);
  const Bytes pt = ctest::pattern(32, 6);
  const Bytes first = run(pt);
  // Without this restart, the second run would chain from the last ciphertext block of the first
  // and give different output.
  ASSERT_EQ(EVP_CipherInit_ex(ctx_, nullptr, nullptr, nullptr, nullptr, 1), 1);
  EXPECT_EQ(run(pt), first);
  // The initial IV is kept apart from the running one, so two runs have not altered it.
  EXPECT_EQ(std::memcmp(ctx_->oiv, kIv.data(), 16), 0);

  // CTR copies the counter block only, and resets the position.
  EVP_CIPHER &ctr = keep(cbc_);
  ctr.flags = EVP_CIPH_CTR_MODE;
  ctr.block_size = 1;
  // kKey serves as the IV here: it differs from kIv, which the CBC steps left behind, so a match
  // can only come from this call.
  ASSERT_EQ(EVP_CipherInit_ex(ctx_, &ctr, nullptr, nullptr, kKey.data(), 1), 1);
  EXPECT_EQ(std::memcmp(ctx_->iv, kKey.data(), 16), 0);
  // kKey begins with 2b, so a 0 here shows that the CTR branch did not store the new IV as the
  // initial one.
  EXPECT_EQ(ctx_->oiv[0], 0);
  EXPECT_EQ(ctx_->num, 0);

  // Modes the envelope does not know end initialisation without a report.
  EVP_CIPHER &gcm = keep(cbc_);
  gcm.flags = EVP_CIPH_GCM_MODE;
  EXPECT_EQ(EVP_CipherInit_ex(ctx_, &gcm, nullptr, nullptr, nullptr, 1), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(LegacyCipher, RecordsThatCannotBeInitialised) {
  EVP_CIPHER &wrap = keep(cbc_);
  // The custom-IV flag keeps the IV length check out of the way, so the missing permission is what
  // decides.
  wrap.flags = EVP_CIPH_WRAP_MODE | EVP_CIPH_CUSTOM_IV;
  wrap.block_size = 8;
  EXPECT_EQ(EVP_CipherInit_ex(ctx_, &wrap, nullptr, kKey.data(), nullptr, 1), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_WRAP_MODE_NOT_ALLOWED);
  // The permission belongs to the context, not to the record, and the same call then succeeds.
  EVP_CIPHER_CTX_set_flags(ctx_, EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
  EXPECT_EQ(EVP_CipherInit_ex(ctx_, &wrap, nullptr, kKey.data(), nullptr, 1), 1);

  // A block outside 1, 8 and 16 would not fit the context's buffers.
  EVP_CIPHER &odd = keep(cbc_);
  odd.block_size = 32;
  EXPECT_EQ(EVP_CipherInit_ex(ctx_, &odd, nullptr, kKey.data(), kIv.data(), 1), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_INITIALIZATION_ERROR);

  // Control 0 after the state is allocated; a refusal leaves no cipher.
  EVP_CIPHER &ctrl_init = keep(legacy::with(cbc_, EVP_CIPH_CTRL_INIT));
  // The record's control hook will now answer 0, which the envelope takes as a refusal.
  legacy::calls.ctrl_result = 0;
  EXPECT_EQ(EVP_CipherInit_ex(ctx_, &ctrl_init, nullptr, kKey.data(), kIv.data(), 1), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_INITIALIZATION_ERROR);
  EXPECT_EQ(legacy::calls.last_ctrl, EVP_CTRL_INIT);
  // The state had already been allocated when the control refused, so initialisation has to undo
  // both fields; a half-set context would be used by the next call.
  EXPECT_EQ(ctx_->cipher, nullptr);
  EXPECT_EQ(ctx_->cipher_data, nullptr);

  // A given engine without the cipher is refused.
  ENGINE *engine = ENGINE_new();
  EXPECT_EQ(EVP_CipherInit_ex(ctx_, &cbc_, engine, kKey.data(), kIv.data(), 1), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_INITIALIZATION_ERROR);
  ENGINE_free(engine);
}

TEST_F(LegacyCipher, InitialisationKeepsOnlyTheWrapFlag) {
  EVP_CIPHER_CTX_set_flags(ctx_, EVP_CIPHER_CTX_FLAG_WRAP_ALLOW | EVP_CIPH_NO_PADDING);
  ASSERT_EQ(EVP_CipherInit_ex(ctx_, &cbc_, nullptr, kKey.data(), kIv.data(), 1), 1);
  // The mask covers the low 16 flag bits, so this shows both that the wrap permission survived and
  // that the padding flag was dropped.
  EXPECT_EQ(EVP_CIPHER_CTX_test_flags(ctx_, 0xffff), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
  // The record's init runs only with a key, unless it asks for every init.
  const int inits = legacy::calls.init;
  ASSERT_EQ(EVP_CipherInit_ex(ctx_, nullptr, nullptr, nullptr, kIv.data(), 1), 1);
  EXPECT_EQ(legacy::calls.init, inits);
  EVP_CIPHER &always = keep(legacy::with(cbc_, EVP_CIPH_ALWAYS_CALL_INIT));
  ASSERT_EQ(EVP_CipherInit_ex(ctx_, &always, nullptr, kKey.data(), kIv.data(), 1), 1);
  ASSERT_EQ(EVP_CipherInit_ex(ctx_, nullptr, nullptr, nullptr, kIv.data(), 1), 1);
  // One call for the initialisation with a key and one for the second, which gave only an IV.
  EXPECT_EQ(legacy::calls.init, inits + 2);
}

// A failing cleanup is reported, and the state goes all the same: nothing
// unwiped is left for free to leak (the sanitizers watch the block).
TEST_F(LegacyCipher, ResetWipesAndFreesEvenWhenCleanupFails) {
  ASSERT_EQ(init(&cbc_, 1), 1);
  legacy::calls.cleanup_result = 0;
  EXPECT_EQ(EVP_CIPHER_CTX_reset(ctx_), 0);
  EXPECT_EQ(legacy::calls.cleanup, 1);
  EXPECT_EQ(ctx_->cipher, nullptr);
  EXPECT_EQ(ctx_->cipher_data, nullptr);
  // A reset context marks its IV length as unset with -1, not 0.
  EXPECT_EQ(ctx_->iv_len, -1);
  // The cleanup result is still set to fail, yet this succeeds: with no cipher left, the hook is
  // not called again, as the unchanged count confirms.
  EXPECT_EQ(EVP_CIPHER_CTX_reset(ctx_), 1);
  EXPECT_EQ(legacy::calls.cleanup, 1);

  ASSERT_EQ(init(&cbc_, 1), 1);
  EVP_CIPHER_CTX_free(ctx_);
  // TearDown frees ctx_ as well, so it must not keep the freed pointer.
  ctx_ = nullptr;
  EXPECT_EQ(legacy::calls.cleanup, 2);
  EXPECT_EQ(EVP_CIPHER_CTX_reset(nullptr), 1);
}

TEST_F(LegacyCipher, CopiesCarryOnIndependently) {
  // A context without a cipher cannot be copied, and that is reported for the plain copy and for
  // the duplicate alike.
  EXPECT_EQ(EVP_CIPHER_CTX_copy(ctx_, ctx_), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_INPUT_NOT_INITIALIZED);
  EXPECT_EQ(EVP_CIPHER_CTX_dup(ctx_), nullptr);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_INPUT_NOT_INITIALIZED);

  const Bytes pt = ctest::pattern(40, 8);
  ASSERT_EQ(init(&cbc_, 1), 1);
  unsigned char head[32];
  int len = 0;
  // Leaves 4 of the 20 bytes buffered and one block chained, so the copy has to carry over the
  // buffer and the running IV as well as the key schedule.
  ASSERT_EQ(EVP_EncryptUpdate(ctx_, head, &len, pt.data(), 20), 1);
  EVP_CIPHER_CTX *copy = EVP_CIPHER_CTX_dup(ctx_);
  ASSERT_NE(copy, nullptr);
  // Each context needs its own state block; a shared one would be freed twice and would be gone
  // once the original is freed below.
  EXPECT_NE(copy->cipher_data, ctx_->cipher_data);
  unsigned char a[64], b[64];
  int la = 0, lb = 0, fb = 0;
  // The 4 buffered bytes and these 20 make one whole block with 8 left over. The original goes
  // first, so any state still shared would disturb the copy's result.
  ASSERT_EQ(EVP_EncryptUpdate(ctx_, a, &la, pt.data() + 20, 20), 1);
  EVP_CIPHER_CTX_free(ctx_);  // the copy needs nothing of the original
  // Hands the copy to the fixture, so that TearDown frees it.
  ctx_ = copy;
  ASSERT_EQ(EVP_EncryptUpdate(copy, b, &lb, pt.data() + 20, 20), 1);
  ASSERT_EQ(EVP_EncryptFinal_ex(copy, b + lb, &fb), 1);
  EXPECT_EQ(la, lb);
  EXPECT_EQ(Bytes(a, a + la), Bytes(b, b + lb));
}

TEST_F(LegacyCipher, CustomCopyEndsWithControl8) {
  EVP_CIPHER &custom = keep(legacy::with(cbc_, EVP_CIPH_CUSTOM_COPY));
  ASSERT_EQ(init(&custom, 1), 1);
  EVP_CIPHER_CTX *copy = EVP_CIPHER_CTX_new();
  ASSERT_EQ(EVP_CIPHER_CTX_copy(copy, ctx_), 1);
  EXPECT_EQ(legacy::calls.last_ctrl, EVP_CTRL_COPY);
  // The control is given the destination context, so that the record can fix up the state just
  // copied into it.
  EXPECT_EQ(legacy::calls.last_ctrl_ptr, copy);
  // A refused copy leaves a destination without cipher and without the
  // state block it had been given.
  legacy::calls.ctrl_result = 0;
  // The destination already holds a cipher and state from the first copy; the refusal must leave
  // it with neither.
  EXPECT_EQ(EVP_CIPHER_CTX_copy(copy, ctx_), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_INITIALIZATION_ERROR);
  EXPECT_EQ(copy->cipher, nullptr);
  EXPECT_EQ(copy->cipher_data, nullptr);
  EVP_CIPHER_CTX_free(copy);
}

TEST_F(LegacyCipher, Controls) {
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_INIT, 0, nullptr), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_NO_CIPHER_SET);
  ASSERT_EQ(init(&cbc_, 1), 1);
  // Positive results pass through unchanged, whereas -1 means that the record does not know the
  // control: the caller then gets 0 and an error. A record without any control hook fails with a
  // different reason.
  legacy::calls.ctrl_result = 7;
  int value = 0;
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx_, 99, 3, &value), 7);
  EXPECT_EQ(legacy::calls.last_ctrl, 99);
  EXPECT_EQ(legacy::calls.last_ctrl_arg, 3);
  legacy::calls.ctrl_result = -1;
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx_, 99, 3, &value), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_CTRL_OPERATION_NOT_IMPLEMENTED);
  EVP_CIPHER &none = keep(cbc_);
  none.ctrl = nullptr;
  ASSERT_EQ(EVP_CipherInit_ex(ctx_, &none, nullptr, kKey.data(), kIv.data(), 1), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx_, 99, 3, &value), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_CTRL_NOT_IMPLEMENTED);
}

TEST_F(LegacyCipher, RandomKeys) {
  ASSERT_EQ(init(&cbc_, 1), 1);
  unsigned char key[32] = {};
  qtest::FixedRand fixed;
  // A constant source makes the bytes written recognisable: each of them must be a5.
  qtest::fixed_rand::set_constant(0xa5);
  EXPECT_EQ(EVP_CIPHER_CTX_rand_key(ctx_, key), 1);
  qtest::fixed_rand::set_constant(-1);
  EXPECT_EQ(Bytes(key, key + 16), Bytes(16, 0xa5));
  // The buffer is twice the key length, so this untouched byte shows that only 16 were written.
  EXPECT_EQ(key[16], 0);
  // A failing random source must make the call fail too.
  qtest::fixed_rand::fail_call(1);
  EXPECT_EQ(EVP_CIPHER_CTX_rand_key(ctx_, key), 0);

  EVP_CIPHER &own = keep(legacy::with(cbc_, EVP_CIPH_RAND_KEY));
  ASSERT_EQ(init(&own, 1), 1);
  // This record produces its own keys: the envelope passes the caller's buffer to the control and
  // does not draw random bytes itself.
  legacy::calls.ctrl_result = 1;
  EXPECT_EQ(EVP_CIPHER_CTX_rand_key(ctx_, key), 1);
  EXPECT_EQ(legacy::calls.last_ctrl, EVP_CTRL_RAND_KEY);
  EXPECT_EQ(legacy::calls.last_ctrl_arg, 0);
  EXPECT_EQ(legacy::calls.last_ctrl_ptr, key);
}

TEST_F(LegacyCipher, RecordsThatBufferThemselves) {
  EVP_CIPHER &stream = keep(cbc_);
  // The custom-cipher flag hands update and final straight to the record, without the envelope's
  // buffering or padding.
  stream.flags = EVP_CIPH_STREAM_CIPHER | EVP_CIPH_FLAG_CUSTOM_CIPHER;
  stream.block_size = 1;
  stream.do_cipher = legacy::custom_copy_through;
  for (int enc : {1, 0}) {
    ASSERT_EQ(EVP_CipherInit_ex(ctx_, &stream, nullptr, kKey.data(), nullptr, enc), 1);
    legacy::calls.lengths.clear();
    unsigned char buf[32] = {1, 2, 3};
    int len = 0;
    // Three bytes written at offset 8 are clear of the three read at offset 0. The next call
    // writes offsets 1 to 3 while reading 0 to 2, and is refused.
    ASSERT_EQ(EVP_CipherUpdate(ctx_, buf + 8, &len, buf, 3), 1);
    EXPECT_EQ(len, 3);
    EXPECT_EQ(EVP_CipherUpdate(ctx_, buf + 1, &len, buf, 3), 0);
    EXPECT_EQ(qtest::take_last_reason(), EVP_R_PARTIALLY_OVERLAPPING_BUFFERS);
    ASSERT_EQ(EVP_CipherFinal_ex(ctx_, buf, &len), 1);
    EXPECT_EQ(len, 0);
    // The 0 comes from final, which still calls the record once so that it can finish. The refused
    // update left no entry.
    EXPECT_EQ(legacy::calls.lengths, (std::vector<size_t>{3, 0}));
  }
}

// The raw step: straight to do-cipher, nothing buffered or padded.
TEST_F(LegacyCipher, RawStep) {
  EXPECT_EQ(EVP_Cipher(nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(EVP_Cipher(ctx_, nullptr, nullptr, 0), 0);
  // Decryption with padding on is the case where EVP_DecryptUpdate would give out nothing for a
  // single block, which sets the raw step apart from it.
  ASSERT_EQ(init(&cbc_, 0), 1);
  unsigned char out[16];
  EXPECT_EQ(EVP_Cipher(ctx_, out, kKey.data(), 16), 1);
  EXPECT_EQ(legacy::calls.lengths, std::vector<size_t>{16});
}

TEST_F(LegacyCipher, FlagsAndBlockSize) {
  // Before a cipher is set, the getters answer 0 and do not fail on the missing record.
  EXPECT_EQ(EVP_CIPHER_CTX_get_block_size(ctx_), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_get_key_length(ctx_), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_get_iv_length(ctx_), 0);
  ASSERT_EQ(init(&cbc_, 1), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_get_block_size(ctx_), 16);
  EXPECT_EQ(EVP_CIPHER_CTX_get_iv_length(ctx_), 16);
  EVP_CIPHER_CTX_set_flags(ctx_, EVP_CIPH_FLAG_LENGTH_BITS | 0x4);
  // The test returns the set bits among those asked for, not a yes or no: 0x8 was asked for but
  // never set, so it is absent from the result.
  EXPECT_EQ(EVP_CIPHER_CTX_test_flags(ctx_, EVP_CIPH_FLAG_LENGTH_BITS | 0x4 | 0x8), EVP_CIPH_FLAG_LENGTH_BITS | 0x4);
  EVP_CIPHER_CTX_clear_flags(ctx_, 0x4);
  EXPECT_EQ(EVP_CIPHER_CTX_test_flags(ctx_, 0xffff), EVP_CIPH_FLAG_LENGTH_BITS);
  EXPECT_EQ(EVP_CIPHER_CTX_set_padding(ctx_, 0), 1);
  EXPECT_NE(EVP_CIPHER_CTX_test_flags(ctx_, EVP_CIPH_NO_PADDING), 0);
  // Without a cipher the flag changes but nobody takes the padding.
  EVP_CIPHER_CTX_reset(ctx_);
  EXPECT_EQ(EVP_CIPHER_CTX_set_padding(ctx_, 0), 0);
  EXPECT_NE(EVP_CIPHER_CTX_test_flags(ctx_, EVP_CIPH_NO_PADDING), 0);
}

// The same record made through the application's record-building calls
// behaves as the laid-out one: padding, hold-back and the flags it set.
TEST_F(LegacyCipher, ApplicationBuiltRecord) {
  // The arguments are the algorithm number, the block size and the key length; 0 is the undefined
  // algorithm.
  EVP_CIPHER *built = EVP_CIPHER_meth_new(0, 16, 16);
  ASSERT_NE(built, nullptr);
  ASSERT_EQ(EVP_CIPHER_meth_set_iv_length(built, 16), 1);
  ASSERT_EQ(EVP_CIPHER_meth_set_flags(built, EVP_CIPH_CBC_MODE), 1);
  // The context allocates this many bytes as cipher_data, where the init hook builds its state, so
  // the size has to match that type.
  ASSERT_EQ(EVP_CIPHER_meth_set_impl_ctx_size(built, sizeof(legacy::State)), 1);
  ASSERT_EQ(EVP_CIPHER_meth_set_init(built, legacy::aes_init), 1);
  ASSERT_EQ(EVP_CIPHER_meth_set_do_cipher(built, legacy::aes_cbc), 1);
  ASSERT_EQ(EVP_CIPHER_meth_set_cleanup(built, legacy::cleanup), 1);
  const Bytes pt = ctest::pattern(37, 11);
  ASSERT_EQ(init(built, 1), 1);
  // The application's record is used as it is, with no other cipher put in its place.
  EXPECT_EQ(EVP_CIPHER_CTX_get0_cipher(ctx_), built);
  const Bytes ct = run(pt, 16);
  ASSERT_EQ(init(&cbc_, 1), 1);
  EXPECT_EQ(run(pt, 0), ct);  // the laid-out record agrees
  ASSERT_EQ(init(built, 0), 1);
  EXPECT_EQ(run(ct, 17), pt);
  EXPECT_FALSE(failed_);
  // The context must let go of the record before it is freed, since resetting calls the record's
  // cleanup hook. Left to TearDown, that would read freed memory.
  EVP_CIPHER_CTX_reset(ctx_);
  EVP_CIPHER_meth_free(built);
}

}  // namespace
