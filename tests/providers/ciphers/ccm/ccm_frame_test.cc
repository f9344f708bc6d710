// The CCM frame through the AES-CCM dispatch tables: fixed answers and
// defaults, nonce and tag lengths, the order of length, AAD and payload,
// the tag check, the nonce parameter, duplication and the TLS record form.
#include <gtest/gtest.h>

#include "ccm_support.h"
#include "tests/support/err_records.h"

namespace {

using pctest::Caps;
using pctest::CapsScope;
using pctest::last_reason;
using ctest::Bytes;
using ctest::hex;
using ctest::unhex;

using Prov = pctest::Cipher;

// RFC 3610 packet vector #1.
const Bytes kKey = unhex("c0c1c2c3c4c5c6c7c8c9cacbcccdcecf");
// These 13 bytes leave 15 - 13 = 2 bytes for the message length field.
const Bytes kNonce = unhex("00000003020100a0a1a2a3a4a5");
const Bytes kAad = unhex("0001020304050607");
const Bytes kPlain = unhex("08090a0b0c0d0e0f101112131415161718191a1b1c1d1e");
const std::string kCipher = "588c979a61c663d2f066d0c2c0f989806d5f6b61dac384", kTag = "17e8d12cfdf926e0";
const std::string kSealed = "588c979a61c663d2f066d0c2c0f989806d5f6b61dac38417e8d12cfdf926e0";

int set_octets(Prov &ci, const char *name, const Bytes &v) {
  KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(name, const_cast<unsigned char *>(v.data()), v.size()),
                    KRVN_PARAM_construct_end()};
  return ci.set_params(p);
}
// A null pointer with a size sets the tag length only. Real bytes in the same parameter are the
// expected tag, which set_octets passes for decryption.
int set_tag_length(Prov &ci, size_t len) {
  KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_AEAD_TAG, nullptr, len),
                    KRVN_PARAM_construct_end()};
  return ci.set_params(p);
}
size_t get_size(Prov &ci, const char *name) {
  // A value that none of the tests expects, so a getter that succeeds without writing is noticed.
  size_t v = 99;
  KRVN_PARAM p[] = {KRVN_PARAM_construct_size_t(name, &v), KRVN_PARAM_construct_end()};
  EXPECT_EQ(ci.get_params(p), 1) << name;
  return v;
}

// The vector's message on a context set up for it: L = 2, M = 8.
void start_vector(Prov &ci, bool enc) {
  // Both lengths differ from a new context's defaults of 7 and 12. The nonce length has to be set
  // before init, which measures the nonce against it.
  ASSERT_EQ(ci.set_size(KRVN_CIPHER_PARAM_IVLEN, kNonce.size()), 1);
  ASSERT_EQ(set_tag_length(ci, 8), 1);
  ASSERT_EQ(ci.init(enc, kKey, kNonce), 1);
}

// Length, AAD and the payload in one call each; the output, or nothing.
std::optional<Bytes> process(Prov &ci, const Bytes &aad, const Bytes &in) {
  size_t outl = 0;
  Bytes out(in.size());
  // The form of the call selects the step: no input and no output announces the message length,
  // input without output is AAD, and both together are payload. CCM puts the length into its first
  // block, so it must be known before the AAD.
  if (ci.update(nullptr, &outl, in.size(), nullptr, in.size()) != 1) return std::nullopt;
  if (ci.update(nullptr, &outl, aad.size(), aad.data(), aad.size()) != 1) return std::nullopt;
  if (ci.update(out.data(), &outl, out.size(), in.data(), in.size()) != 1 || outl != in.size()) return std::nullopt;
  return out;
}

// An empty string means the read failed; the error stays recorded for last_reason.
std::string read_tag(Prov &ci, size_t len) {
  Bytes tag(len);
  KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_AEAD_TAG, tag.data(), tag.size()),
                    KRVN_PARAM_construct_end()};
  return ci.get_params(p) == 1 ? hex(tag) : "";
}

const char *const kRows[] = {"AES-128-CCM", "AES-192-CCM", "AES-256-CCM"};

// The table and a new context answer differently: the algorithm reports a 12-byte nonce, while a
// context starts with 7 bytes and a 12-byte tag. Code that relies on the reported 12 must still
// set it on the context.
TEST(CcmFrame, FixedAnswersAndDefaults) {
  for (size_t i = 0; i < 3; ++i) {
    const KRVN_DISPATCH *t = pctest::table(kRows[i]);
    ASSERT_NE(t, nullptr);
    unsigned int mode = 0;
    size_t keylen = 0, blocksize = 0, ivlen = 0;
    int aead = 0, custom_iv = 0;
    KRVN_PARAM p[] = {KRVN_PARAM_construct_uint(KRVN_CIPHER_PARAM_MODE, &mode),
                      KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_KEYLEN, &keylen),
                      KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_BLOCK_SIZE, &blocksize),
                      KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_IVLEN, &ivlen),
                      KRVN_PARAM_construct_int(KRVN_CIPHER_PARAM_AEAD, &aead),
                      KRVN_PARAM_construct_int(KRVN_CIPHER_PARAM_CUSTOM_IV, &custom_iv),
                      KRVN_PARAM_construct_end()};
    ASSERT_EQ(pdtest::fn<KRVN_FUNC_cipher_get_params_fn>(t, KRVN_FUNC_CIPHER_GET_PARAMS)(p), 1);
    EXPECT_EQ(mode, unsigned{EVP_CIPH_CCM_MODE});
    EXPECT_EQ(keylen, 16 + 8 * i);
    EXPECT_EQ(blocksize, 1u);
    EXPECT_EQ(ivlen, 12u);
    EXPECT_EQ(aead, 1);
    EXPECT_EQ(custom_iv, 1);
    EXPECT_EQ(pdtest::numbers(t).size(), 14u);

    Prov ci(t);
    EXPECT_EQ(get_size(ci, KRVN_CIPHER_PARAM_IVLEN), 7u);
    EXPECT_EQ(get_size(ci, KRVN_CIPHER_PARAM_AEAD_TAGLEN), 12u);
    EXPECT_EQ(get_size(ci, KRVN_CIPHER_PARAM_KEYLEN), 16 + 8 * i);
    // The nonce has the right length here, so the extra key byte is the only cause of the failure.
    EXPECT_EQ(ci.init(true, Bytes(keylen + 1, 1), Bytes(7, 2)), 0);
    EXPECT_EQ(last_reason(), PROV_R_INVALID_KEY_LENGTH);
  }
}

TEST(CcmFrame, NonceLengthFollowsIvlen) {
  Prov ci("AES-128-CCM");
  EXPECT_EQ(ci.init(true, kKey, Bytes(7, 1)), 1);
  EXPECT_EQ(ci.init(true, kKey, Bytes(12, 1)), 0);
  EXPECT_EQ(last_reason(), PROV_R_INVALID_IV_LENGTH);
  ASSERT_EQ(ci.set_size(KRVN_CIPHER_PARAM_IVLEN, 12), 1);
  EXPECT_EQ(get_size(ci, KRVN_CIPHER_PARAM_IVLEN), 12u);
  EXPECT_EQ(ci.init(true, kKey, Bytes(12, 1)), 1);
  EXPECT_EQ(ci.init(true, kKey, Bytes(7, 1)), 0);
  // Nonces run from 7 to 13 bytes, so 6 and 14 lie just outside. A refused length leaves the
  // earlier 12 in force.
  for (size_t bad : {0, 6, 14, 16}) {
    EXPECT_EQ(ci.set_size(KRVN_CIPHER_PARAM_IVLEN, bad), 0) << bad;
    EXPECT_EQ(last_reason(), PROV_R_INVALID_IV_LENGTH) << bad;
  }
  EXPECT_EQ(get_size(ci, KRVN_CIPHER_PARAM_IVLEN), 12u);

  // The nonce is measured before the same call's parameters apply.
  Prov fresh("AES-128-CCM");
  size_t twelve = 12;
  KRVN_PARAM p[] = {KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_IVLEN, &twelve), KRVN_PARAM_construct_end()};
  const Bytes nonce(12, 1);
  // The 12-byte nonce is compared with the default of 7 although the same call also sets 12. The
  // length must go in by a separate call first.
  EXPECT_EQ(fresh.init(true, &kKey, &nonce, p), 0);
  EXPECT_EQ(last_reason(), PROV_R_INVALID_IV_LENGTH);
}

TEST(CcmFrame, TagLengthsAndTheirErrors) {
  Prov ci("AES-128-CCM");
  ASSERT_EQ(ci.init(true, kKey, Bytes(7, 1)), 1);
  // Even lengths from 4 to 16 are valid. The bad list below has odd ones within the range, and 2
  // and 18 just beyond its ends.
  for (size_t good : {4, 6, 8, 10, 12, 14, 16}) {
    EXPECT_EQ(set_tag_length(ci, good), 1) << good;
    EXPECT_EQ(get_size(ci, KRVN_CIPHER_PARAM_AEAD_TAGLEN), good);
  }
  for (size_t bad : {0, 2, 3, 5, 15, 18}) {
    // Emptying the queue first lets the check below demand exactly one error for each refused
    // length.
    ERR_clear_error();
    EXPECT_EQ(set_tag_length(ci, bad), 0) << bad;
    const auto errors = qtest::drain_errors();
    ASSERT_EQ(errors.size(), 1u) << bad;
    EXPECT_EQ(ERR_GET_REASON(errors[0].code), PROV_R_INVALID_TAG_LENGTH) << bad;
    // The recorded file and function names are compared as text, so renaming either one in the
    // provider breaks this test.
    EXPECT_EQ(errors[0].file, "providers/implementations/ciphers/ciphercommon_ccm");
    EXPECT_EQ(errors[0].func, "krvn_ccm_set_ctx_params");
  }
  EXPECT_EQ(get_size(ci, KRVN_CIPHER_PARAM_AEAD_TAGLEN), 16u);
  // An encrypting context makes its tag; it takes none.
  EXPECT_EQ(set_octets(ci, KRVN_CIPHER_PARAM_AEAD_TAG, Bytes(8, 1)), 0);
  EXPECT_EQ(last_reason(), PROV_R_TAG_NOT_NEEDED);
  // The tag parameter is an octet string; an integer of the same name cannot be read, which is a
  // different error from an unwanted tag.
  EXPECT_EQ(ci.set_size(KRVN_CIPHER_PARAM_AEAD_TAG, 8), 0);
  EXPECT_EQ(last_reason(), PROV_R_FAILED_TO_GET_PARAMETER);
}

TEST(CcmFrame, AadNeedsTheLengthFirst) {
  Prov ci("AES-128-CCM");
  start_vector(ci, true);
  size_t outl = 0;
  EXPECT_EQ(ci.update(nullptr, &outl, kAad.size(), kAad.data(), kAad.size()), 0);
  EXPECT_EQ(last_reason(), PROV_R_CIPHER_OPERATION_FAILED);
  // The refused AAD did no lasting harm: the same context gives the right answer without another
  // init.
  auto out = process(ci, kAad, kPlain);
  ASSERT_TRUE(out);
  EXPECT_EQ(hex(*out), kCipher);
  EXPECT_EQ(read_tag(ci, 8), kTag);
}

// Reading the tag ends the message: its nonce is not used again.
TEST(CcmFrame, TagReadClosesTheMessage) {
  Prov ci("AES-128-CCM");
  start_vector(ci, true);
  ASSERT_TRUE(process(ci, kAad, kPlain));
  // A read of the wrong size fails but does not close the message, and neither does the one
  // without a buffer. The 8-byte read that follows still succeeds.
  EXPECT_EQ(read_tag(ci, 7), "") << "only the whole tag";
  KRVN_PARAM nowhere[] = {KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_AEAD_TAG, nullptr, 8),
                          KRVN_PARAM_construct_end()};
  EXPECT_EQ(ci.get_params(nowhere), 0);
  EXPECT_EQ(last_reason(), PROV_R_FAILED_TO_SET_PARAMETER);
  EXPECT_EQ(read_tag(ci, 8), kTag);
  EXPECT_EQ(read_tag(ci, 8), "");
  EXPECT_EQ(last_reason(), PROV_R_TAG_NOT_SET);
  EXPECT_FALSE(process(ci, kAad, kPlain));
  // A null key keeps the one already set. The new nonce alone reopens the context, with its nonce
  // and tag lengths unchanged.
  ASSERT_EQ(ci.init(true, nullptr, &kNonce), 1);
  auto again = process(ci, kAad, kPlain);
  ASSERT_TRUE(again);
  EXPECT_EQ(hex(*again), kCipher);
}

TEST(CcmFrame, DecryptionNeedsTheRightTag) {
  const Bytes ct = unhex(kCipher);
  {
    Prov ci("AES-128-CCM");
    start_vector(ci, false);
    // The tag is checked within the payload call, so it has to be set before the ciphertext goes
    // in. Without it the call fails.
    EXPECT_FALSE(process(ci, kAad, ct)) << "no expected tag";
    EXPECT_EQ(read_tag(ci, 8), "");
    EXPECT_EQ(last_reason(), PROV_R_TAG_NOT_SET);
  }
  for (size_t flip = 0; flip < 8; ++flip) {
    Prov ci("AES-128-CCM");
    start_vector(ci, false);
    Bytes tag = unhex(kTag);
    tag[flip] ^= 0x01;
    ASSERT_EQ(set_octets(ci, KRVN_CIPHER_PARAM_AEAD_TAG, tag), 1);
    size_t outl = 99;
    // The fill and the 99 above make sure that the zeros found afterwards were written by the
    // failing call.
    Bytes out(ct.size(), 0xEE);
    ASSERT_EQ(ci.update(nullptr, &outl, ct.size(), nullptr, ct.size()), 1);
    ASSERT_EQ(ci.update(nullptr, &outl, kAad.size(), kAad.data(), kAad.size()), 1);
    EXPECT_EQ(ci.update(out.data(), &outl, out.size(), ct.data(), ct.size()), 0);
    EXPECT_EQ(outl, 0u);
    // CCM can check the tag only after it has decrypted, so the output has already held plaintext.
    // On a mismatch it is cleared and the reported length is 0.
    EXPECT_EQ(out, Bytes(ct.size(), 0)) << "byte " << flip;
  }
  Prov ci("AES-128-CCM");
  start_vector(ci, false);
  ASSERT_EQ(set_octets(ci, KRVN_CIPHER_PARAM_AEAD_TAG, unhex(kTag)), 1);
  auto pt = process(ci, kAad, ct);
  ASSERT_TRUE(pt);
  EXPECT_EQ(*pt, kPlain);
  EXPECT_FALSE(process(ci, kAad, ct)) << "the tag and nonce were used up";
}

// "iv" and "updated-iv" hand out the nonce and nothing after it, however
// large the caller's buffer.
TEST(CcmFrame, NonceParameterIsExactlyTheNonce) {
  for (size_t n : {7, 12, 13}) {
    Prov ci("AES-128-CCM");
    ASSERT_EQ(ci.set_size(KRVN_CIPHER_PARAM_IVLEN, n), 1);
    const Bytes nonce = ctest::pattern(n, static_cast<uint32_t>(n));
    ASSERT_EQ(ci.init(true, kKey, nonce), 1);
    for (const char *name : {KRVN_CIPHER_PARAM_IV, KRVN_CIPHER_PARAM_UPDATED_IV}) {
      // The buffer is larger than the longest nonce, and the bytes behind the nonce must keep
      // 0xAA. The size returned is n, not 32.
      Bytes buf(32, 0xAA);
      KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(name, buf.data(), buf.size()), KRVN_PARAM_construct_end()};
      ASSERT_EQ(ci.get_params(p), 1) << name;
      EXPECT_EQ(p[0].return_size, n) << name;
      Bytes want = nonce;
      want.resize(32, 0xAA);
      EXPECT_EQ(hex(buf), hex(want)) << name << " " << n;

      // One byte too few is an error, not a shortened nonce.
      Bytes small(n - 1);
      KRVN_PARAM q[] = {KRVN_PARAM_construct_octet_string(name, small.data(), small.size()),
                        KRVN_PARAM_construct_end()};
      EXPECT_EQ(ci.get_params(q), 0);
      EXPECT_EQ(last_reason(), PROV_R_INVALID_IV_LENGTH);

      const void *ptr = nullptr;
      // The pointer form copies nothing: it hands back an address, and the size is again that of
      // the nonce, not the 32 passed in.
      KRVN_PARAM r[] = {KRVN_PARAM_construct_octet_ptr(name, const_cast<void **>(&ptr), 32),
                        KRVN_PARAM_construct_end()};
      ASSERT_EQ(ci.get_params(r), 1) << name;
      EXPECT_EQ(r[0].return_size, n);
      ASSERT_NE(ptr, nullptr);
      EXPECT_EQ(hex(static_cast<const unsigned char *>(ptr), n), hex(nonce));
    }
  }
}

// Nonce and tag lengths given after the key still shape the message.
TEST(CcmFrame, LengthsSetAfterTheKey) {
  Prov ci("AES-128-CCM");
  // Key and nonce arrive in separate init calls, with both lengths set between them. The result
  // must equal the usual order, so the key setup must not fix the default lengths.
  ASSERT_EQ(ci.init(true, &kKey, nullptr), 1);
  ASSERT_EQ(ci.set_size(KRVN_CIPHER_PARAM_IVLEN, kNonce.size()), 1);
  ASSERT_EQ(set_tag_length(ci, 8), 1);
  ASSERT_EQ(ci.init(true, nullptr, &kNonce), 1);
  auto out = process(ci, kAad, kPlain);
  ASSERT_TRUE(out);
  EXPECT_EQ(hex(*out) + read_tag(ci, 8), kSealed);
}

// A copy works on its own key schedule, after its source is gone.
TEST(CcmFrame, DuplicateOutlivesItsSource) {
  for (const Caps &caps : pctest::capability_settings()) {
    CapsScope s(caps.word);
    const KRVN_DISPATCH *t = pctest::table("AES-128-CCM");
    void *copy = nullptr;
    {
      // The source is destroyed at the end of this inner block, before the copy is used. A copy
      // that still pointed into it would be reading freed memory.
      Prov ci(t);
      start_vector(ci, true);
      copy = ci.dup();
      ASSERT_NE(copy, nullptr);
    }
    Prov dup(t, copy);
    auto out = process(dup, kAad, kPlain);
    ASSERT_TRUE(out);
    EXPECT_EQ(hex(*out) + read_tag(dup, 8), kSealed) << caps.name;
  }
}

TEST(CcmFrame, StepsThatFail) {
  Prov ci("AES-128-CCM");
  size_t outl = 0;
  Bytes out(16);
  EXPECT_EQ(ci.update(out.data(), &outl, out.size(), kPlain.data(), 16), 0) << "no key";
  start_vector(ci, true);
  // The output size is checked against the input before anything is written: 15 bytes of room for
  // 16 of data fails in update and in cipher alike.
  EXPECT_EQ(ci.update(out.data(), &outl, 15, kPlain.data(), 16), 0);
  EXPECT_EQ(last_reason(), PROV_R_OUTPUT_BUFFER_TOO_SMALL);
  EXPECT_EQ(ci.cipher(out.data(), &outl, 15, kPlain.data(), 16), 0);
  EXPECT_EQ(last_reason(), PROV_R_OUTPUT_BUFFER_TOO_SMALL);
  // A new nonce length discards the nonce.
  ASSERT_EQ(ci.set_size(KRVN_CIPHER_PARAM_IVLEN, 12), 1);
  // The buffer is large enough this time, so the failure comes from the discarded nonce. After a
  // change of length, init has to supply a new one.
  EXPECT_EQ(ci.update(out.data(), &outl, out.size(), kPlain.data(), 16), 0);
}

// ---- The TLS record form: explicit nonce, payload and tag in place.

struct Record {
  // The 4 fixed bytes and the 8 explicit ones together form the 12-byte nonce. These tests use the
  // sequence number as the explicit part.
  Bytes fixed = unhex("a1b2c3d4");
  Bytes seq = unhex("0001020304050607");
  unsigned char type = 23;
  size_t taglen;
  Bytes payload;

  // The header has 13 bytes: 8 of sequence number, the type, 2 of version and 2 of length with the
  // high byte first, so 300 is stored as 01 2c.
  Bytes aad(size_t length_field) const {
    Bytes a = seq;
    a.push_back(type);
    a.push_back(0x03);
    a.push_back(0x03);
    a.push_back(static_cast<unsigned char>(length_field >> 8));
    a.push_back(static_cast<unsigned char>(length_field));
    return a;
  }
};

// A record context: 12-byte nonce, the tag length, the fixed nonce part
// and the record's header, whose length field counts the explicit nonce
// (and, for decryption, the tag). The pad it announces, or 0.
size_t tls_start(Prov &ci, const Record &r, bool enc, size_t length_field) {
  // The chain stops at the first step that fails and returns 0. Callers expect the tag length, 8
  // or 16, so a failed setup cannot pass for success.
  if (ci.init(enc, &kKey, nullptr) != 1 || ci.set_size(KRVN_CIPHER_PARAM_IVLEN, 12) != 1 ||
      set_tag_length(ci, r.taglen) != 1 || set_octets(ci, KRVN_CIPHER_PARAM_AEAD_TLS1_IV_FIXED, r.fixed) != 1 ||
      set_octets(ci, KRVN_CIPHER_PARAM_AEAD_TLS1_AAD, r.aad(length_field)) != 1)
    return 0;
  return get_size(ci, KRVN_CIPHER_PARAM_AEAD_TLS1_AAD_PAD);
}

TEST(CcmTls, RecordsEqualTheNormalPathBothWays) {
  ccmtest::Cipher cipher = ccmtest::fetch("AES-128-CCM");
  for (size_t taglen : {8, 16}) {
    for (size_t plen : {0, 1, 16, 33}) {
      Record r;
      r.taglen = taglen;
      r.payload = ctest::pattern(plen, static_cast<uint32_t>(plen + taglen));
      SCOPED_TRACE("tag " + std::to_string(taglen) + " payload " + std::to_string(plen));
      Bytes nonce = r.fixed;
      nonce.insert(nonce.end(), r.seq.begin(), r.seq.end());
      // The reference message authenticates the payload length alone, while the header given to
      // the record form counts more. For 33 bytes and a 16-byte tag the header says 41 when
      // encrypting and 57 when decrypting, and both must be reduced to 33 before they enter the
      // tag.
      const ccmtest::Message m{kKey, nonce, r.aad(plen), r.payload, taglen};
      const auto normal = ccmtest::seal(cipher.get(), m, ccmtest::Feed::Announced);
      ASSERT_TRUE(normal);

      Prov enc("AES-128-CCM");
      ASSERT_EQ(tls_start(enc, r, true, 8 + plen), taglen);
      Bytes rec(8, 0);
      rec.insert(rec.end(), r.payload.begin(), r.payload.end());
      // The buffer is explicit nonce, payload and tag, with the last part left as room for the
      // tag.
      rec.resize(8 + plen + taglen);
      size_t outl = 0;
      ASSERT_EQ(enc.cipher(rec.data(), &outl, rec.size(), rec.data(), rec.size()), 1);
      EXPECT_EQ(outl, rec.size());
      // The first 8 bytes went in as zeros and come out as the sequence number, so encryption
      // writes the explicit nonce itself.
      EXPECT_EQ(hex(rec), hex(r.seq) + *normal);

      Prov dec("AES-128-CCM");
      ASSERT_EQ(tls_start(dec, r, false, rec.size()), taglen);
      Bytes in = rec;
      ASSERT_EQ(dec.update(in.data(), &outl, in.size(), in.data(), in.size()), 1);
      // Decryption reports only the payload length, though the plaintext starts at offset 8, after
      // the explicit nonce.
      EXPECT_EQ(outl, plen);
      EXPECT_EQ(hex(in.data() + 8, plen), hex(r.payload));

      // One flipped bit anywhere fails and leaves no plaintext.
      for (size_t at : {size_t{0}, size_t{8}, rec.size() - 1}) {
        Prov bad("AES-128-CCM");
        ASSERT_EQ(tls_start(bad, r, false, rec.size()), taglen);
        Bytes t = rec;
        t[at] ^= 0x80;
        EXPECT_EQ(bad.update(t.data(), &outl, t.size(), t.data(), t.size()), 0) << at;
        EXPECT_EQ(outl, 0u);
        EXPECT_EQ(Bytes(t.begin() + 8, t.begin() + 8 + static_cast<long>(plen)), Bytes(plen, 0)) << at;
      }
    }
  }
}

TEST(CcmTls, ShortRecordsAndHeadersFail) {
  for (size_t taglen : {8, 16}) {
    Record r;
    r.taglen = taglen;
    for (bool enc : {true, false}) {
      Prov ci("AES-128-CCM");
      // These are the smallest length fields accepted, standing for an empty payload, so the setup
      // succeeds and the failure below is due to the record size.
      ASSERT_EQ(tls_start(ci, r, enc, enc ? 8 : 8 + taglen), taglen);
      // One byte less than the explicit nonce and the tag need, even with no payload.
      Bytes rec(8 + taglen - 1);
      size_t outl = 99;
      EXPECT_EQ(ci.cipher(rec.data(), &outl, rec.size(), rec.data(), rec.size()), 0) << enc;
      EXPECT_EQ(ci.update(rec.data(), &outl, rec.size(), rec.data(), rec.size()), 0) << enc;
      EXPECT_EQ(outl, 0u);
      Bytes other(8 + taglen);
      EXPECT_EQ(ci.update(other.data(), &outl, other.size(), rec.data(), other.size()), 0) << "not in place";
    }
    // The header's length must cover the explicit nonce, and when
    // decrypting the tag too.
    const struct {
      bool enc;
      size_t length_field;
    } bad[] = {{true, 7}, {false, 7}, {false, 8 + taglen - 1}};
    // Decrypting with a tag of 8 needs a length field of at least 16, and the last row gives 15.
    // The setter refuses it at once, since taking off nonce and tag would go below zero.
    for (const auto &b : bad) {
      Prov ci("AES-128-CCM");
      ASSERT_EQ(ci.init(b.enc, &kKey, nullptr), 1);
      ASSERT_EQ(set_tag_length(ci, taglen), 1);
      EXPECT_EQ(set_octets(ci, KRVN_CIPHER_PARAM_AEAD_TLS1_AAD, r.aad(b.length_field)), 0);
      EXPECT_EQ(last_reason(), PROV_R_INVALID_DATA);
    }
    Prov ci("AES-128-CCM");
    // The header must have exactly 13 bytes and the fixed nonce part 4. Each is tried one byte
    // short and gives its own error.
    EXPECT_EQ(set_octets(ci, KRVN_CIPHER_PARAM_AEAD_TLS1_AAD, Bytes(12, 0x20)), 0);
    EXPECT_EQ(last_reason(), PROV_R_INVALID_DATA);
    EXPECT_EQ(set_octets(ci, KRVN_CIPHER_PARAM_AEAD_TLS1_IV_FIXED, Bytes(3, 1)), 0);
    EXPECT_EQ(last_reason(), PROV_R_INVALID_IV_LENGTH);
    // A size without bytes is nothing to read.
    for (const auto &[name, size] : {std::pair{KRVN_CIPHER_PARAM_AEAD_TLS1_AAD, 13}, {KRVN_CIPHER_PARAM_AEAD_TLS1_IV_FIXED, 4}}) {
      // Both sizes are the correct ones, so the null pointer alone makes the read fail, with an
      // error that differs from the length errors above.
      KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(name, nullptr, static_cast<size_t>(size)),
                        KRVN_PARAM_construct_end()};
      EXPECT_EQ(ci.set_params(p), 0) << name;
      EXPECT_EQ(last_reason(), PROV_R_FAILED_TO_GET_PARAMETER) << name;
    }
  }
}

}  // namespace
