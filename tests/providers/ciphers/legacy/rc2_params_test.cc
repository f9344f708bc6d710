// RC2's effective key size and the algorithm-identifier parameters of
// RFC 2268 (SEQUENCE { INTEGER version, OCTET STRING iv }) in both
// directions, and the buffer sizes they are written into.
#include <gtest/gtest.h>

#include "tests/providers/ciphers/des/des_prov.h"

namespace {

using namespace destest;
using pctest::hex;
using pctest::unhex;

// These 8 bytes reappear as the tail of the encodings expected below.
const Bytes kIv = unhex("0001020304050607");

// The parameters as a context hands them out; a null buffer only measures.
Bytes alg_id(Cipher &ci, const char *name = KRVN_CIPHER_PARAM_ALGORITHM_ID_PARAMS, size_t room = 64,
             int *ok = nullptr) {
  Bytes buf(room, 0xee);
  // A room of 0 passes a null buffer, which asks for the length alone.
  KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(name, room ? buf.data() : nullptr, room),
                    KRVN_PARAM_construct_end()};
  const int r = ci.get_params(p);
  if (ok) *ok = r;
  if (r != 1) return {};
  // Nothing was written when measuring, so these are zero bytes whose count is the answer.
  if (room == 0) return Bytes(p[0].return_size);
  buf.resize(p[0].return_size);
  return buf;
}

// Returns the provider's own result, so callers can expect a refusal as well as success.
int set_alg_id(Cipher &ci, const Bytes &der) {
  KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_ALGORITHM_ID_PARAMS,
                                                      const_cast<unsigned char *>(der.data()), der.size()),
                    KRVN_PARAM_construct_end()};
  return ci.set_params(p);
}

size_t keybits(Cipher &ci) {
  size_t v = 0;
  KRVN_PARAM p[] = {KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_RC2_KEYBITS, &v), KRVN_PARAM_construct_end()};
  EXPECT_EQ(ci.get_params(p), 1);
  return v;
}

// For 128 bits the content is 3 bytes of INTEGER (02 01 3a) and 10 of OCTET STRING, 13 or 0x0d,
// and the SEQUENCE header makes 15. Version 160 is 0xa0, whose top bit would read as a sign, so
// DER puts a zero byte in front and the total becomes 16.
TEST(Rc2Params, EachRowEncodesItsVersionAndIv) {
  const std::pair<const char *, const char *> rows[] = {
      {"RC2-CBC", "300d02013a04080001020304050607"},       // 128 bits: version 58, 15 bytes
      {"RC2-64-CBC", "300d02017804080001020304050607"},    // 64 bits: version 120
      {"RC2-40-CBC", "300e020200a004080001020304050607"},  // 40 bits: version 160
  };
  for (auto [row, der] : rows) {
    Cipher ci(legacy(row));
    // No key is needed: the encoding depends on the effective size, which the row presets, and on
    // the IV.
    ASSERT_EQ(ci.init(true, nullptr, &kIv), 1);
    EXPECT_EQ(hex(alg_id(ci)), der) << row;
    EXPECT_EQ(alg_id(ci, KRVN_CIPHER_PARAM_ALGORITHM_ID_PARAMS, 0).size(), std::string(der).size() / 2) << row;
    EXPECT_EQ(hex(alg_id(ci, KRVN_CIPHER_PARAM_ALGORITHM_ID_PARAMS_OLD)), der) << row;
  }
  Cipher forty(legacy("RC2-40"));
  EXPECT_EQ(keybits(forty), 40u);
  EXPECT_EQ(forty.get_uint(KRVN_CIPHER_PARAM_KEYLEN), 5u);
}

TEST(Rc2Params, ABufferTooSmallIsRefused) {
  Cipher ci(legacy("RC2-CBC"));
  ASSERT_EQ(ci.init(true, nullptr, &kIv), 1);
  int ok = 1;
  // The encoding takes 15 bytes, so 14 is the largest room that must fail.
  EXPECT_TRUE(alg_id(ci, KRVN_CIPHER_PARAM_ALGORITHM_ID_PARAMS, 14, &ok).empty());
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(pctest::last_reason(), PROV_R_FAILED_TO_SET_PARAMETER);
}

// The receiver starts from the 128-bit row and learns both the 64-bit size and the IV from the
// sender's parameters.
TEST(Rc2Params, TransportedParametersSetSizeAndIv) {
  const Bytes key8 = unhex("88bca90e90875a7f"), data = ctest::pattern(24, 5);
  Cipher sender(legacy("RC2-64-CBC"));
  ASSERT_EQ(sender.init(true, key8, kIv), 1);
  const Bytes der = alg_id(sender);
  const Bytes sealed = sender.run(data, 0);

  Cipher receiver(legacy("RC2-CBC"));
  // Without key or IV this call just fixes the direction.
  ASSERT_EQ(receiver.init(false, nullptr, nullptr), 1);
  ASSERT_EQ(set_alg_id(receiver, der), 1);
  EXPECT_EQ(keybits(receiver), 64u);
  EXPECT_EQ(receiver.get_uint(KRVN_CIPHER_PARAM_KEYLEN), 8u);
  // The key comes last, when the length is already 8 bytes and the effective size 64 bits. The
  // empty IV leaves the transported one in force, or the decryption below would not match.
  ASSERT_EQ(receiver.init(false, key8, Bytes{}), 1);
  EXPECT_EQ(hex(receiver.run(sealed, 5)), hex(data));
}

TEST(Rc2Params, MalformedParametersAndUnknownSizesAreRefused) {
  // The first two are well-formed DER, so they must be refused for their values, the last for its
  // structure.
  const char *const bad[] = {
      "300c02013a040700010203040506",      // a 7-byte IV
      "300d02016404080001020304050607",    // version 100
      "04080001020304050607",              // not a SEQUENCE
  };
  for (const char *der : bad) {
    Cipher ci(legacy("RC2-CBC"));
    // Emptied so that the reason read below comes from this attempt and not an earlier one.
    ERR_clear_error();
    EXPECT_EQ(set_alg_id(ci, unhex(der)), 0) << der;
    EXPECT_EQ(pctest::last_reason(), PROV_R_FAILED_TO_SET_PARAMETER) << der;
  }
  // Any effective size may be set, but only three have a version.
  Cipher ci(legacy("RC2-CBC"));
  ASSERT_EQ(ci.set_size(KRVN_CIPHER_PARAM_RC2_KEYBITS, 80), 1);
  EXPECT_EQ(keybits(ci), 80u);
  int ok = 1;
  // The return value is ignored because ok carries the outcome.
  alg_id(ci, KRVN_CIPHER_PARAM_ALGORITHM_ID_PARAMS, 64, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(pctest::last_reason(), PROV_R_UNSUPPORTED_KEY_SIZE);
}

}  // namespace
