// The generic provider cipher context through the AES tables: padding and
// the held-back block, the partial-block buffer, initialisation rules, the
// context parameters, duplication and the TLS record mode.
#include <gtest/gtest.h>

#include <cstring>

#include "include/korvane/aes.h"
#include "prov_cipher.h"
#include "providers/implementations/ciphers/cipher_aes.h"

namespace {

using namespace pctest;

// Sixteen bytes, as the AES-128 ciphers need; the tests that run AES-192 or AES-256 build keys of
// their own.
const Bytes kKey = unhex("2b7e151628aed2a6abf7158809cf4f3c");
const Bytes kIv = unhex("000102030405060708090a0b0c0d0e0f");

// Raw CBC encryption of whole blocks, without padding: the ciphertext a
// decrypting context is handed.
Bytes cbc_encrypt_raw(const Bytes &pt) {
  // Padding is switched off after init, so the result is as long as the input and pt must be a
  // multiple of 16 bytes. The checks are EXPECT because the ASSERT macros return void and do not
  // compile in a function that returns Bytes.
  Cipher ci("AES-128-CBC");
  EXPECT_EQ(ci.init(true, kKey, kIv), 1);
  EXPECT_EQ(ci.set_uint(KRVN_CIPHER_PARAM_PADDING, 0), 1);
  return ci.run(pt, 0);
}

// Gives the plaintext with its padding bytes still in place, so a test can look at exactly what
// encryption appended. It undoes ciphertext made under kKey and kIv, since those are fixed here.
Bytes cbc_decrypt_raw(const Bytes &ct) {
  Cipher ci("AES-128-CBC");
  EXPECT_EQ(ci.init(false, kKey, kIv), 1);
  EXPECT_EQ(ci.set_uint(KRVN_CIPHER_PARAM_PADDING, 0), 1);
  return ci.run(ct, 0);
}

TEST(CipherFramePadding, EncryptionPadsEveryLengthToTheNextBlock) {
  // The lengths sit on both sides of the block boundaries, and 0 covers the empty message, which
  // still comes out as one block made up of padding.
  for (size_t len : {0, 1, 15, 16, 17, 31, 32, 33}) {
    const Bytes pt = ctest::pattern(len, static_cast<uint32_t>(len) + 7);
    Cipher ci("AES-128-CBC");
    ASSERT_EQ(ci.init(true, kKey, kIv), 1);
    const Bytes ct = ci.run(pt, 0);
    // Integer division then one more block: 15 gives 0 + 1, so 16 bytes, while 16 gives 1 + 1, so
    // 32. A message that already fills its blocks thus gains a whole block of padding, and the pad
    // is between 1 and 16 bytes, never 0.
    const size_t padded = (len / 16 + 1) * 16;
    ASSERT_EQ(ct.size(), padded) << len;
    const Bytes raw = cbc_decrypt_raw(ct);
    const unsigned char pad = static_cast<unsigned char>(padded - len);
    EXPECT_EQ(hex(raw.data(), len), hex(pt)) << len;
    // Bytes(pad, pad) is pad copies of the value pad: for a length of 17 that is fifteen bytes of
    // 0f.
    EXPECT_EQ(hex(raw.data() + len, pad), hex(Bytes(pad, pad))) << len;
  }
}

TEST(CipherFramePadding, DecryptionHoldsBackTheLastBlockUntilFinal) {
  // Twenty bytes take 12 bytes of padding to reach 32, so the second block carries 4 message bytes
  // and the rest is padding.
  const Bytes pt = ctest::pattern(20, 3);
  Cipher enc("AES-128-CBC");
  ASSERT_EQ(enc.init(true, kKey, kIv), 1);
  const Bytes ct = enc.run(pt, 0);
  ASSERT_EQ(ct.size(), 32u);

  Cipher dec("AES-128-CBC");
  ASSERT_EQ(dec.init(false, kKey, kIv), 1);
  Bytes out(64);
  size_t outl = 0;
  ASSERT_EQ(dec.update(out.data(), &outl, out.size(), ct.data(), ct.size()), 1);
  // Both blocks went in, but the decrypting context cannot tell whether the second is the last and
  // carries padding. It therefore hands out 16 bytes and keeps the other 16 buffered for final.
  EXPECT_EQ(outl, 16u);
  EXPECT_EQ(dec.ctx()->buffered, 16u);
  size_t finl = 0;
  ASSERT_EQ(dec.final(out.data() + outl, &finl, out.size() - outl), 1);
  // Final strips the 12 padding bytes from the held block: 16 - 12 leaves 4, written straight
  // after the first 16.
  EXPECT_EQ(finl, 4u);
  EXPECT_EQ(hex(out.data(), 20), hex(pt));

  // A held-back block is released once more input follows it.
  Cipher again("AES-128-CBC");
  ASSERT_EQ(again.init(false, kKey, kIv), 1);
  ASSERT_EQ(again.update(out.data(), &outl, out.size(), ct.data(), 16), 1);
  EXPECT_EQ(outl, 0u);
  // One byte is enough to show that the first block was not the last, so that block comes out now,
  // while the new byte stays behind as a partial block.
  ASSERT_EQ(again.update(out.data(), &outl, out.size(), ct.data() + 16, 1), 1);
  EXPECT_EQ(outl, 16u);
}

// Last blocks whose padding is wrong, decrypted with padding on.
TEST(CipherFramePadding, BadPaddingAndWrongLengthsAreRefused) {
  struct Case {
    const char *what;
    std::string last_block_tail;  // hex of the block's last bytes
  };
  // The last byte names the pad length and that many bytes must repeat it. 00 would mean no
  // padding at all, and 11 is 17, one more than a block. 03030203 claims three bytes but the
  // middle one of those is 02, and the last case claims all 16 but its first byte is 0f.
  const Case bad[] = {
      {"ends in 00", "00"},
      {"value above 16", "11"},
      {"pad bytes differ", "03030203"},
      {"pad 16 with one wrong byte", "0f101010101010101010101010101010"},
  };
  for (const Case &c : bad) {
    const Bytes tail = unhex(c.last_block_tail);
    Bytes block = ctest::pattern(16, 9);
    // Right-aligns the tail in the block: one byte lands at offset 15, four at offset 12, and
    // sixteen replace the whole block.
    std::memcpy(block.data() + 16 - tail.size(), tail.data(), tail.size());
    // The raw helper keeps the bad tail as the true end of the plaintext. Ordinary encryption
    // would append a valid padding block after it and the decryption would then succeed.
    const Bytes ct = cbc_encrypt_raw(block);
    Cipher dec("AES-128-CBC");
    ASSERT_EQ(dec.init(false, kKey, kIv), 1);
    std::string error;
    EXPECT_TRUE(dec.run(ct, 0, &error).empty()) << c.what;
    // The failure has to come from final and not from update, because the block with the padding
    // is held back until then.
    EXPECT_EQ(error, "final failed") << c.what;
    EXPECT_EQ(last_reason(), PROV_R_BAD_DECRYPT) << c.what;
  }

  // 31 bytes of ciphertext cannot end in a whole padded block.
  Cipher dec("AES-128-CBC");
  ASSERT_EQ(dec.init(false, kKey, kIv), 1);
  EXPECT_TRUE(dec.run(Bytes(31, 0x41), 0).empty());
  EXPECT_EQ(last_reason(), PROV_R_WRONG_FINAL_BLOCK_LENGTH);
  // Nor can nothing at all.
  Cipher empty("AES-128-CBC");
  ASSERT_EQ(empty.init(false, kKey, kIv), 1);
  EXPECT_TRUE(empty.run({}, 0).empty());
  EXPECT_EQ(last_reason(), PROV_R_WRONG_FINAL_BLOCK_LENGTH);
}

TEST(CipherFramePadding, PaddingOffNeedsWholeBlocks) {
  for (bool enc : {true, false}) {
    for (size_t len : {0, 5, 16, 21, 32}) {
      Cipher ci("AES-128-ECB");
      ASSERT_EQ(ci.init(enc, kKey, {}), 1);
      ASSERT_EQ(ci.set_uint(KRVN_CIPHER_PARAM_PADDING, 0), 1);
      std::string error;
      const Bytes out = ci.run(ctest::pattern(len, 1), 0, &error);
      // Zero counts as a whole number of blocks, so without padding an empty message succeeds with
      // empty output. Lengths 5 and 21 each leave 5 bytes in the buffer, which final refuses in
      // both directions.
      if (len % 16 == 0) {
        EXPECT_EQ(out.size(), len) << enc << " " << len << " " << error;
      } else {
        EXPECT_EQ(error, "final failed") << enc << " " << len;
        EXPECT_EQ(last_reason(), PROV_R_WRONG_FINAL_BLOCK_LENGTH) << enc << " " << len;
      }
    }
  }
}

TEST(CipherFrameBuffer, OutputMustHoldWhatTheCallProduces) {
  Cipher ci("AES-128-CBC");
  ASSERT_EQ(ci.init(true, kKey, kIv), 1);
  Bytes out(64);
  size_t outl = 0;
  const Bytes in(40, 1);
  // Forty bytes hold two whole blocks, with 8 bytes left to buffer, so the call would write 32
  // bytes and a size of 31 is one short.
  EXPECT_EQ(ci.update(out.data(), &outl, 31, in.data(), 40), 0);
  EXPECT_EQ(last_reason(), PROV_R_OUTPUT_BUFFER_TOO_SMALL);
  // With a partial block buffered, the flushed block needs its room too.
  Cipher part("AES-128-CBC");
  ASSERT_EQ(part.init(true, kKey, kIv), 1);
  ASSERT_EQ(part.update(out.data(), &outl, out.size(), in.data(), 5), 1);
  EXPECT_EQ(outl, 0u);
  // The 11 new bytes join the 5 buffered ones to complete a block of 16. Room for 15 is not
  // enough, even though it exceeds the input of this call.
  EXPECT_EQ(part.update(out.data(), &outl, 15, in.data(), 11), 0);
  EXPECT_EQ(last_reason(), PROV_R_OUTPUT_BUFFER_TOO_SMALL);
  Cipher fin("AES-128-CBC");
  ASSERT_EQ(fin.init(true, kKey, kIv), 1);
  // No data was given, yet encrypting with padding still writes a full block of 16 at the end, so
  // 15 is refused.
  EXPECT_EQ(fin.final(out.data(), &outl, 15), 0);
  EXPECT_EQ(last_reason(), PROV_R_OUTPUT_BUFFER_TOO_SMALL);
  Cipher str("AES-128-CTR");
  ASSERT_EQ(str.init(true, kKey, kIv), 1);
  // A stream mode writes as many bytes as it reads, so 10 bytes do not fit in 9. The one-shot
  // cipher call below is held to the same rule.
  EXPECT_EQ(str.update(out.data(), &outl, 9, in.data(), 10), 0);
  EXPECT_EQ(last_reason(), PROV_R_OUTPUT_BUFFER_TOO_SMALL);
  EXPECT_EQ(str.cipher(out.data(), &outl, 9, in.data(), 10), 0);
  EXPECT_EQ(last_reason(), PROV_R_OUTPUT_BUFFER_TOO_SMALL);
}

TEST(CipherFrameInit, KeyAndIvLengthsAndMissingKey) {
  Cipher ci("AES-128-CBC");
  // Twenty-four bytes is a valid AES key size, but not for this cipher, whose key length is fixed.
  // The failed init must also leave key_set false, so the context does not look ready to run.
  EXPECT_EQ(ci.init(true, Bytes(24, 1), kIv), 0);
  EXPECT_EQ(last_reason(), PROV_R_INVALID_KEY_LENGTH);
  EXPECT_FALSE(ci.ctx()->key_set);
  // Longer IVs are refused just like shorter ones; 17 and 32 show that the surplus is not cut off.
  for (size_t ivlen : {8, 15, 17, 32}) {
    Bytes iv(ivlen, 2);
    EXPECT_EQ(ci.init(true, &kKey, &iv), 0) << ivlen;
    EXPECT_EQ(last_reason(), PROV_R_INVALID_IV_LENGTH) << ivlen;
  }
  // ECB takes no IV and ignores one given.
  Cipher ecb("AES-128-ECB");
  Bytes odd(5, 3);
  EXPECT_EQ(ecb.init(true, &kKey, &odd), 1);

  // Nothing runs before a key is set.
  for (const char *name : {"AES-128-CBC", "AES-128-CTR"}) {
    Cipher none(name);
    ASSERT_EQ(none.init(true, nullptr, &kIv), 1);
    Bytes out(32);
    size_t outl = 0;
    // kKey serves merely as 16 bytes of input here. Setting just the IV succeeded above, so the
    // missing key has to be caught when data is run, and update, final and cipher are tried in
    // turn.
    EXPECT_EQ(none.update(out.data(), &outl, out.size(), kKey.data(), 16), 0) << name;
    EXPECT_EQ(last_reason(), PROV_R_NO_KEY_SET) << name;
    EXPECT_EQ(none.final(out.data(), &outl, out.size()), 0) << name;
    EXPECT_EQ(last_reason(), PROV_R_NO_KEY_SET) << name;
    EXPECT_EQ(none.cipher(out.data(), &outl, out.size(), kKey.data(), 16), 0) << name;
    EXPECT_EQ(last_reason(), PROV_R_NO_KEY_SET) << name;
  }
}

// Initialising again without an IV restarts the chain from the first IV;
// key and IV may come in separate calls.
TEST(CipherFrameInit, ReinitWithoutIvRestartsTheChain) {
  const Bytes pt = ctest::pattern(32, 5);
  for (const char *name : {"AES-128-CBC", "AES-128-CFB", "AES-128-OFB"}) {
    Cipher ci(name);
    ASSERT_EQ(ci.init(true, nullptr, &kIv), 1);
    ASSERT_EQ(ci.init(true, &kKey, nullptr), 1);
    const Bytes first = ci.run(pt, 7);
    // The run before this moved the chain on, so the context has to go back to the IV it was first
    // given while keeping its key. The message is also fed with a different piece size than
    // before, and the bytes must still match.
    ASSERT_EQ(ci.init(true, nullptr, nullptr), 1);
    EXPECT_EQ(hex(ci.run(pt, 0)), hex(first)) << name;
  }
}

TEST(CipherFrameParams, ContextReadings) {
  // AES-192 has a 24-byte key beside a 16-byte IV, so a reading that mixed up the two lengths
  // would show.
  Cipher ci("AES-192-CBC");
  ASSERT_EQ(ci.init(true, Bytes(24, 7), kIv), 1);
  const Bytes ct = ci.run(Bytes(32, 1), 0);
  size_t ivlen = 0, keylen = 0;
  // Both start at 9, a value neither reading should give, so a parameter left unwritten fails the
  // comparisons with 1 and 0 below.
  unsigned int padding = 9, num = 9;
  unsigned char iv[16], updated[16];
  KRVN_PARAM p[] = {KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_IVLEN, &ivlen),
                    KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_KEYLEN, &keylen),
                    KRVN_PARAM_construct_uint(KRVN_CIPHER_PARAM_PADDING, &padding),
                    KRVN_PARAM_construct_uint(KRVN_CIPHER_PARAM_NUM, &num),
                    KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_IV, iv, sizeof iv),
                    KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_UPDATED_IV, updated, sizeof updated),
                    KRVN_PARAM_construct_end()};
  ASSERT_EQ(ci.get_params(p), 1);
  EXPECT_EQ(ivlen, 16u);
  EXPECT_EQ(keylen, 24u);
  EXPECT_EQ(padding, 1u);
  EXPECT_EQ(num, 0u);
  // The original IV reads unchanged after the run. The updated one has moved on: 32 bytes of input
  // were padded to 48, so it equals ciphertext bytes 32 to 47.
  EXPECT_EQ(hex(iv, 16), hex(kIv));
  // CBC leaves the last ciphertext block as the running IV.
  EXPECT_EQ(hex(updated, 16), hex(ct.data() + ct.size() - 16, 16));

  // The pointer form hands out the context's own bytes.
  void *ptr = nullptr;
  KRVN_PARAM byref[] = {KRVN_PARAM_construct_octet_ptr(KRVN_CIPHER_PARAM_IV, &ptr, 0), KRVN_PARAM_construct_end()};
  ASSERT_EQ(ci.get_params(byref), 1);
  // The address is that of initial_iv inside the context, so the pointer must not be used once the
  // context is gone. The size given when building the parameter was 0, and the real length comes
  // back in return_size.
  EXPECT_EQ(ptr, ci.ctx()->initial_iv);
  EXPECT_EQ(byref[0].return_size, 16u);

  // A reading of the wrong type, or an IV buffer too short, fails.
  char text[8];
  KRVN_PARAM wrong[] = {KRVN_PARAM_construct_utf8_string(KRVN_CIPHER_PARAM_IVLEN, text, sizeof text),
                        KRVN_PARAM_construct_end()};
  EXPECT_EQ(ci.get_params(wrong), 0);
  EXPECT_EQ(last_reason(), PROV_R_FAILED_TO_SET_PARAMETER);
  // The array has 16 bytes but the parameter declares 8; the declared size is what counts, and the
  // reading fails instead of giving part of the IV.
  KRVN_PARAM shortiv[] = {KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_IV, iv, 8), KRVN_PARAM_construct_end()};
  EXPECT_EQ(ci.get_params(shortiv), 0);
  EXPECT_EQ(last_reason(), PROV_R_FAILED_TO_SET_PARAMETER);
}

TEST(CipherFrameParams, SettingsAndUnreadableValues) {
  // No init comes first: these settings are accepted on a context that has no key yet.
  Cipher ci("AES-128-CFB1");
  EXPECT_EQ(ci.set_params(nullptr), 1);
  // The value is 2 and not 1 to show that the flag is stored as true for a nonzero number other
  // than 1.
  ASSERT_EQ(ci.set_uint(KRVN_CIPHER_PARAM_USE_BITS, 2), 1);
  EXPECT_TRUE(ci.ctx()->use_bits);
  ASSERT_EQ(ci.set_uint(KRVN_CIPHER_PARAM_PADDING, 0), 1);
  EXPECT_FALSE(ci.ctx()->padding);
  ASSERT_EQ(ci.set_uint(KRVN_CIPHER_PARAM_TLS_VERSION, 0x0303), 1);
  EXPECT_EQ(ci.ctx()->tls_version, 0x0303u);
  ASSERT_EQ(ci.set_size(KRVN_CIPHER_PARAM_TLS_MAC_SIZE, 20), 1);
  EXPECT_EQ(ci.ctx()->tls_mac_size, 20u);
  ASSERT_EQ(ci.set_uint(KRVN_CIPHER_PARAM_NUM, 5), 1);
  EXPECT_EQ(ci.get_uint(KRVN_CIPHER_PARAM_NUM), 5u);

  for (const char *name : {KRVN_CIPHER_PARAM_PADDING, KRVN_CIPHER_PARAM_USE_BITS, KRVN_CIPHER_PARAM_TLS_VERSION,
                           KRVN_CIPHER_PARAM_TLS_MAC_SIZE, KRVN_CIPHER_PARAM_NUM})
    pdtest::expect_text_number_refused([&](const KRVN_PARAM *p) { return ci.set_params(p); }, name);

  // Settings before an unreadable one stay applied.
  unsigned int pad = 1;
  char text[] = "x";
  // Padding was turned off earlier in this test, so finding it on after the failed call proves
  // that the list is applied in order and not rolled back.
  KRVN_PARAM p[] = {KRVN_PARAM_construct_uint(KRVN_CIPHER_PARAM_PADDING, &pad),
                    KRVN_PARAM_construct_utf8_string(KRVN_CIPHER_PARAM_NUM, text, 0), KRVN_PARAM_construct_end()};
  EXPECT_EQ(ci.set_params(p), 0);
  EXPECT_TRUE(ci.ctx()->padding);
  ERR_clear_error();

  // Init applies its parameters and its result is theirs.
  unsigned int off = 0;
  KRVN_PARAM nopad[] = {KRVN_PARAM_construct_uint(KRVN_CIPHER_PARAM_PADDING, &off), KRVN_PARAM_construct_end()};
  Cipher cbc("AES-128-CBC");
  ASSERT_EQ(cbc.init(true, kKey, kIv, nopad), 1);
  EXPECT_FALSE(cbc.ctx()->padding);
  // Reuses the list whose second entry is unreadable: the key and IV are good, but init still
  // reports failure.
  EXPECT_EQ(cbc.init(true, kKey, kIv, p), 0);
  ERR_clear_error();
}

// "num" carries a partly used keystream block between calls and is set
// back to 0 by each initialisation.
TEST(CipherFrameParams, NumFollowsTheKeystreamBlock) {
  for (const char *name : {"AES-128-OFB", "AES-128-CFB", "AES-128-CTR"}) {
    Cipher ci(name);
    ASSERT_EQ(ci.init(true, kKey, kIv), 1);
    Bytes out(32);
    size_t outl = 0;
    const Bytes in(21, 0);
    ASSERT_EQ(ci.update(out.data(), &outl, out.size(), in.data(), 5), 1);
    EXPECT_EQ(ci.get_uint(KRVN_CIPHER_PARAM_NUM), 5u) << name;
    // Five bytes are used already, and 16 more make 21, which is 5 into the second keystream
    // block. The position therefore reads 5 again although a block boundary was crossed.
    ASSERT_EQ(ci.update(out.data(), &outl, out.size(), in.data(), 16), 1);
    EXPECT_EQ(ci.get_uint(KRVN_CIPHER_PARAM_NUM), 5u) << name;
    ASSERT_EQ(ci.init(true, nullptr, nullptr), 1);
    EXPECT_EQ(ci.get_uint(KRVN_CIPHER_PARAM_NUM), 0u) << name;
  }
}

// A duplicate carries on where its source stood, with its own schedule.
TEST(CipherFrameDup, DuplicateContinuesAlone) {
  // The cut at 21 falls 5 bytes into the second block, so state is pending at the copy: CBC has
  // given out 16 bytes and buffered 5, and CTR stands inside a keystream block. For CBC the
  // duplicate then adds 32 bytes from update and 16 from final, 64 in all.
  const Bytes pt = ctest::pattern(50, 11);
  for (const char *name : {"AES-256-CBC", "AES-256-CTR", "AES-256-CFB8"}) {
    const Bytes key(32, 4);
    Cipher whole(name);
    ASSERT_EQ(whole.init(true, key, kIv), 1);
    const Bytes want = whole.run(pt, 0);

    auto src = std::make_unique<Cipher>(name);
    ASSERT_EQ(src->init(true, key, kIv), 1);
    Bytes out(80);
    size_t first = 0, outl = 0;
    ASSERT_EQ(src->update(out.data(), &first, out.size(), pt.data(), 21), 1);
    Cipher copy(src->dispatch(), src->dup());
    ASSERT_NE(copy.get(), nullptr);
    // The context holds a pointer into its own key schedule. A plain byte copy would leave that
    // pointer aimed at the source's schedule, so the duplicate must point it at its own.
    EXPECT_EQ(copy.ctx()->key_schedule, &static_cast<PROV_AES_CTX *>(copy.get())->ks.ks);
    // The source is destroyed before the copy runs on, so the copy cannot lean on anything the
    // source owned.
    src.reset();
    ASSERT_EQ(copy.update(out.data() + first, &outl, out.size() - first, pt.data() + 21, pt.size() - 21), 1);
    size_t fin = 0;
    ASSERT_EQ(copy.final(out.data() + first + outl, &fin, out.size() - first - outl), 1);
    out.resize(first + outl + fin);
    EXPECT_EQ(hex(out), hex(want)) << name;
  }
}

// Whole records in place: padded when encrypting, their padding and MAC
// taken off when decrypting.
TEST(CipherFrameTls, RecordPadding) {
  struct Case {
    unsigned int version;
    size_t len;
    std::string pad;
  };
  // The last byte counts the padding bytes before it, so n bytes of padding hold the value n - 1:
  // length 15 takes a single 00, length 10 takes six bytes of 05, and length 16 a further block of
  // 0f. For version 0x0300 the last byte alone carries the count and the bytes before it are zero.
  const Case cases[] = {
      {0x0301, 15, "00"},
      {0x0301, 10, "050505050505"},
      {0x0303, 16, "0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f"},
      {0x0300, 10, "000000000005"},
  };
  for (const Case &c : cases) {
    Cipher ci("AES-128-CBC");
    ASSERT_EQ(ci.init(true, kKey, kIv), 1);
    ASSERT_EQ(ci.set_uint(KRVN_CIPHER_PARAM_TLS_VERSION, c.version), 1);
    Bytes rec = ctest::pattern(c.len, 2);
    // The record is encrypted in place and grows, so the buffer needs spare room behind the data.
    // 32 bytes cover the largest padding here, which is 16.
    rec.resize(c.len + 32);
    size_t outl = 0;
    ASSERT_EQ(ci.update(rec.data(), &outl, rec.size(), rec.data(), c.len), 1);
    const size_t padlen = c.pad.size() / 2;
    ASSERT_EQ(outl, c.len + padlen);
    const Bytes raw = cbc_decrypt_raw(Bytes(rec.begin(), rec.begin() + outl));
    EXPECT_EQ(hex(raw.data() + c.len, padlen), c.pad) << c.version << " " << c.len;
    // Records are never finalised.
    EXPECT_EQ(ci.final(rec.data(), &outl, rec.size()), 0);
    EXPECT_EQ(last_reason(), PROV_R_CIPHER_OPERATION_FAILED);
  }
}

TEST(CipherFrameTls, RecordRulesAreEnforced) {
  Cipher ci("AES-128-CBC");
  ASSERT_EQ(ci.init(true, kKey, kIv), 1);
  ASSERT_EQ(ci.set_uint(KRVN_CIPHER_PARAM_TLS_VERSION, 0x0303), 1);
  Bytes in(16, 1), out(64);
  size_t outl = 0;
  // Not in place; no room for the padding; padding off.
  EXPECT_EQ(ci.update(out.data(), &outl, out.size(), in.data(), 16), 0);
  EXPECT_EQ(last_reason(), PROV_R_CIPHER_OPERATION_FAILED);
  Bytes rec(15, 1);
  // Ten bytes need 6 of padding to reach 16, and the buffer holds 15.
  EXPECT_EQ(ci.update(rec.data(), &outl, rec.size(), rec.data(), 10), 0);
  EXPECT_EQ(last_reason(), PROV_R_CIPHER_OPERATION_FAILED);
  ASSERT_EQ(ci.set_uint(KRVN_CIPHER_PARAM_PADDING, 0), 1);
  // With 64 bytes there is ample room, which leaves the disabled padding as the reason for the
  // refusal that follows.
  rec.resize(64);
  EXPECT_EQ(ci.update(rec.data(), &outl, rec.size(), rec.data(), 10), 0);
  EXPECT_EQ(last_reason(), PROV_R_CIPHER_OPERATION_FAILED);
  // Decrypting: only whole blocks.
  Cipher dec("AES-128-CBC");
  ASSERT_EQ(dec.init(false, kKey, kIv), 1);
  ASSERT_EQ(dec.set_uint(KRVN_CIPHER_PARAM_TLS_VERSION, 0x0303), 1);
  EXPECT_EQ(dec.update(rec.data(), &outl, rec.size(), rec.data(), 40), 0);
  EXPECT_EQ(last_reason(), PROV_R_CIPHER_OPERATION_FAILED);
  // A record too short for an explicit IV, MAC and padding.
  ASSERT_EQ(dec.set_size(KRVN_CIPHER_PARAM_TLS_MAC_SIZE, 20), 1);
  // 32 bytes are whole blocks, yet the explicit IV (16), the MAC (20) and at least one padding
  // byte need 37.
  EXPECT_EQ(dec.update(rec.data(), &outl, rec.size(), rec.data(), 32), 0);
  EXPECT_EQ(last_reason(), PROV_R_CIPHER_OPERATION_FAILED);
}

// TLS 1.2 record: explicit IV, payload, 20-byte MAC, padding. The MAC
// comes back as "tls-mac"; bad padding gives a random one, the record
// length kept.
TEST(CipherFrameTls, DecryptedRecordGivesItsMac) {
  // The sizes are 16 for the IV, 13 for the payload and 20 for the MAC, 49 in all. That leaves 15
  // bytes of padding, each 0e, and a record of 64.
  const Bytes payload = ctest::pattern(13, 4), mac = ctest::pattern(20, 5);
  auto seal = [&](unsigned char padbyte_xor) {
    Bytes rec = Bytes(16, 0xaa);  // explicit IV block
    rec.insert(rec.end(), payload.begin(), payload.end());
    rec.insert(rec.end(), mac.begin(), mac.end());
    const size_t padnum = 16 - (rec.size() % 16);
    for (size_t i = 0; i < padnum; ++i) rec.push_back(static_cast<unsigned char>(padnum - 1));
    // Changes the byte before the last, so the length byte still says 14 and the mismatch lies
    // within the padding. With an argument of 0 the record stays valid.
    rec[rec.size() - 2] ^= padbyte_xor;
    return cbc_encrypt_raw(rec);
  };
  for (unsigned char flip : {0x00, 0x01}) {
    Bytes rec = seal(flip);
    const size_t full = rec.size();
    Cipher dec("AES-128-CBC");
    ASSERT_EQ(dec.init(false, kKey, kIv), 1);
    ASSERT_EQ(dec.set_uint(KRVN_CIPHER_PARAM_TLS_VERSION, 0x0303), 1);
    ASSERT_EQ(dec.set_size(KRVN_CIPHER_PARAM_TLS_MAC_SIZE, 20), 1);
    size_t outl = 0;
    // The call returns 1 for the damaged record too. Bad padding is not reported here; it shows
    // when the caller compares the MAC.
    ASSERT_EQ(dec.update(rec.data(), &outl, rec.size(), rec.data(), rec.size()), 1) << int(flip);
    void *got = nullptr;
    KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_ptr(KRVN_CIPHER_PARAM_TLS_MAC, &got, 0), KRVN_PARAM_construct_end()};
    ASSERT_EQ(dec.get_params(p), 1);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(p[0].return_size, 20u);
    // The length counts neither the explicit IV (the output still starts
    // with it) nor the MAC.
    if (flip == 0) {
      // 64 less the IV (16), the padding (15) and the MAC (20) leaves 13.
      EXPECT_EQ(outl, payload.size());
      EXPECT_EQ(hex(static_cast<unsigned char *>(got), 20), hex(mac));
      EXPECT_EQ(hex(rec.data() + 16, payload.size()), hex(payload));
    } else {
      // No padding is taken off when it is bad: 64 - 16 - 20 gives 28. The MAC handed out is
      // random, and its 20 bytes match the real one with negligible probability.
      EXPECT_EQ(outl, full - 16 - 20);
      EXPECT_NE(hex(static_cast<unsigned char *>(got), 20), hex(mac));
      // The random MAC is the context's own copy; a duplicate leaves it to
      // its source.
      ASSERT_EQ(dec.ctx()->tls_mac_owned, 1);
      // Taken before the duplicate exists. The inner scope then destroys the duplicate, and if it
      // had inherited ownership it would have freed the buffer that is read again afterwards.
      const std::string before = hex(dec.ctx()->tls_mac, 20);
      {
        Cipher copy(dec.dispatch(), dec.dup());
        ASSERT_NE(copy.get(), nullptr);
        EXPECT_EQ(copy.ctx()->tls_mac_owned, 0);
      }
      EXPECT_EQ(hex(dec.ctx()->tls_mac, 20), before);
    }
  }
}

// A stream-like mode in record mode: the MAC sits at the end of the
// decrypted record.
TEST(CipherFrameTls, StreamRecordMacIsTheTail) {
  // Thirty bytes are read as 10 of payload and 20 of MAC. There is no explicit IV or padding to
  // remove, so the reported length is 30 - 20.
  const Bytes rec_pt = ctest::pattern(30, 8);
  Cipher enc("AES-128-CTR");
  ASSERT_EQ(enc.init(true, kKey, kIv), 1);
  // Encrypted without record mode, so the ciphertext is simply the 30 bytes.
  const Bytes ct = enc.run(rec_pt, 0);
  Cipher dec("AES-128-CTR");
  ASSERT_EQ(dec.init(false, kKey, kIv), 1);
  ASSERT_EQ(dec.set_uint(KRVN_CIPHER_PARAM_TLS_VERSION, 0x0303), 1);
  ASSERT_EQ(dec.set_size(KRVN_CIPHER_PARAM_TLS_MAC_SIZE, 20), 1);
  Bytes out(30);
  size_t outl = 0;
  ASSERT_EQ(dec.update(out.data(), &outl, out.size(), ct.data(), ct.size()), 1);
  EXPECT_EQ(outl, 10u);
  // The MAC pointer leads into the caller's output buffer, not to a copy, hence the owned flag of
  // 0. It is good just as long as that buffer is.
  EXPECT_EQ(dec.ctx()->tls_mac, out.data() + 10);
  EXPECT_EQ(dec.ctx()->tls_mac_owned, 0);
  EXPECT_EQ(hex(out), hex(rec_pt));
  // Nineteen bytes cannot contain a 20-byte MAC, so the length would fall below zero; the call is
  // refused.
  EXPECT_EQ(dec.update(out.data(), &outl, out.size(), ct.data(), 19), 0);
}

}  // namespace
