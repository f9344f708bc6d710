// Keys as text through the key encoding context, compared line by line
// with the layouts key dumps use.
#include <gtest/gtest.h>

#include <bit>
#include <sstream>
#include <string>
#include <vector>

#include "include/internal/dispatch_fn.h"
#include "include/korvane/bn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/encoder.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/rsa.h"
#include "providers/implementations/encode_decode/encoders.h"
#include "providers/implementations/encode_decode/endecoder_common.h"
#include "providers/implementations/keymgmt/keymgmts.h"
#include "tests/support/kat_file.h"
#include "tests/support/pkey_owners.h"
#include "tests/support/provider_stream.h"

namespace {

using Bytes = std::vector<unsigned char>;
using qtest::Pkey;

// Returns an empty string both when no encoder context can be made and when the encoding fails, so
// a caller that indexes lines has to rule out an empty result first.
std::string text_of(const EVP_PKEY *pk, int selection) {
  KRVN_ENCODER_CTX *ctx = KRVN_ENCODER_CTX_new_for_pkey(pk, selection, "TEXT", nullptr, nullptr);
  std::string out;
  unsigned char *data = nullptr;
  size_t len = 0;
  if (ctx != nullptr && KRVN_ENCODER_to_data(ctx, &data, &len) == 1) out.assign(data, data + len);
  KRVN_clear_free(data, len);
  KRVN_ENCODER_CTX_free(ctx);
  return out;
}

// getline drops each newline and adds no empty entry after a final one, so "a\nb\n" gives two
// lines and the exact line counts below hold.
std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The lines from the one that is `label` up to the next label.
std::vector<std::string> block(const std::vector<std::string> &all, const std::string &label) {
  // The label has to equal the whole line. A label that is missing and a label with no indented
  // line under it both give an empty result.
  std::vector<std::string> out;
  bool in = false;
  for (const std::string &l : all) {
    // The order of the three tests matters: the end is looked for before a line is collected, and
    // the label last, so the label's own line is never collected. rfind with position 0 is a plain
    // prefix test; four spaces mark a continuation line.
    if (in && l.rfind("    ", 0) != 0) break;
    if (in) out.push_back(l);
    if (l == label) in = true;
  }
  return out;
}

// Null when the vector file has no rsa2048 case or its DER does not parse, so every caller asserts
// on the key before using it.
Pkey certtool_rsa() {
  for (const qtest::KatCase &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/key_blob/certtool_blobs.txt")) {
    if (c["Name"] != "rsa2048") continue;
    const Bytes der = qtest::unhex(c["Der"]);
    // d2i functions move the pointer they are given past what they read, hence a separate variable
    // instead of the vector's own pointer.
    const unsigned char *p = der.data();
    return Pkey(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size())));
  }
  return nullptr;
}

// EVP_PKEY_fromdata makes the key and the returned Pkey owns it. A failure in any of the three
// steps comes back as null.
Pkey from_params(const char *type, int selection, KRVN_PARAM *params) {
  qtest::PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr));
  EVP_PKEY *pk = nullptr;
  if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 || EVP_PKEY_fromdata(ctx.get(), &pk, selection, params) != 1)
    return nullptr;
  return Pkey(pk);
}

// A 2048-bit modulus has its top bit set: with the leading 00 byte it is
// 257 bytes, 17 full lines of 15 and one of 2.
TEST(KeyToText, Rsa2048Private) {
  Pkey key = certtool_rsa();
  ASSERT_NE(key, nullptr);
  const std::vector<std::string> all = lines(text_of(key.get(), KRVN_KEYMGMT_SELECT_KEYPAIR));
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all[0], "Private-Key: (2048 bit, 2 primes)");
  EXPECT_EQ(all[1], "modulus:");
  const std::vector<std::string> mod = block(all, "modulus:");
  ASSERT_EQ(mod.size(), 18u);
  EXPECT_EQ(mod[0].substr(0, 10), "    00:d0:");
  // Four spaces of indent, then 15 bytes of two digits and a colon each: 4 + 45 = 49 characters.
  EXPECT_EQ(mod[0].size(), 4 + 15 * 3u);
  // A full line keeps its colon because more bytes follow. The last line holds 257 - 255 = 2 bytes
  // as "xx:xx", five characters with no colon at the end.
  EXPECT_EQ(mod[16].back(), ':');
  EXPECT_EQ(mod[17].size(), 4 + 5u);
  EXPECT_EQ(all[20], "publicExponent: 65537 (0x10001)");
  for (const char *label : {"privateExponent:", "prime1:", "prime2:", "exponent1:", "exponent2:", "coefficient:"})
    EXPECT_FALSE(block(all, label).empty()) << label;
}

TEST(KeyToText, RsaThreePrimes) {
  qtest::PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
  unsigned int bits = 1024, primes = 3;
  KRVN_PARAM params[] = {KRVN_PARAM_construct_uint("bits", &bits), KRVN_PARAM_construct_uint("primes", &primes),
                         KRVN_PARAM_construct_end()};
  ASSERT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), params), 1);
  EVP_PKEY *raw = nullptr;
  ASSERT_EQ(EVP_PKEY_generate(ctx.get(), &raw), 1);
  // Owned from here on, so an assertion that leaves the test early still frees the key.
  Pkey key(raw);
  const std::vector<std::string> all = lines(text_of(key.get(), KRVN_KEYMGMT_SELECT_KEYPAIR));
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all[0], "Private-Key: (1024 bit, 3 primes)");
  // The third prime's blocks follow the coefficient's, each label alone.
  std::vector<std::string> labels;
  // Keeps an unindented line whose first colon is its last character. The header and
  // "publicExponent: 65537 (0x10001)" have text after their colon and drop out, which is why
  // neither is in the wanted list.
  for (const std::string &l : all)
    if (l.rfind("    ", 0) != 0 && l.find(':') == l.size() - 1) labels.push_back(l);
  const std::vector<std::string> want = {"modulus:", "privateExponent:", "prime1:", "prime2:", "exponent1:",
                                         "exponent2:", "coefficient:", "prime3:", "exponent3:", "coefficient3:"};
  EXPECT_EQ(labels, want);
}

TEST(KeyToText, NamedDhGroupPrintsOnlyItsName) {
  char group[] = "ffdhe2048";
  KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string("group", group, 0), KRVN_PARAM_construct_end()};
  Pkey dh = from_params("DH", KRVN_KEYMGMT_SELECT_ALL_PARAMETERS, params);
  ASSERT_NE(dh, nullptr);
  // The whole text is compared, not selected lines, so a prime or generator printed next to the
  // group name would fail here.
  EXPECT_EQ(text_of(dh.get(), KRVN_KEYMGMT_SELECT_ALL_PARAMETERS), "DH Parameters: (2048 bit)\nGROUP: ffdhe2048\n");
  // Without any of the three parts there is no header text, not a null
  // one through "%s".
  EXPECT_EQ(text_of(dh.get(), KRVN_KEYMGMT_SELECT_OTHER_PARAMETERS), ": (2048 bit)\n");
}

TEST(KeyToText, EcSelections) {
  Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  ASSERT_NE(key, nullptr);
  const std::vector<std::string> pair = lines(text_of(key.get(), KRVN_KEYMGMT_SELECT_KEYPAIR));
  ASSERT_FALSE(pair.empty());
  EXPECT_EQ(pair[0], "Private-Key: (256 bit)");
  // At 15 bytes a line, the 32-byte private value takes 15 + 15 + 2, three lines. The uncompressed
  // point is 1 + 32 + 32 = 65 bytes, four full lines and one of 5; a compressed one of 33 bytes
  // would take only three.
  EXPECT_EQ(block(pair, "priv:").size(), 3u);
  EXPECT_EQ(block(pair, "pub:").size(), 5u);
  const std::vector<std::string> all = lines(text_of(key.get(), KRVN_KEYMGMT_SELECT_ALL));
  // Guards the size() - 2 below, which would wrap around on a shorter result. The parameter lines
  // come after the key's, so they are counted from the end.
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[all.size() - 2], "ASN1 OID: prime256v1");
  EXPECT_EQ(all.back(), "NIST CURVE: P-256");
  // An SM2 key's parameters have no header line.
  Pkey sm2(EVP_PKEY_Q_keygen(nullptr, nullptr, "SM2"));
  ASSERT_NE(sm2, nullptr);
  EXPECT_EQ(text_of(sm2.get(), KRVN_KEYMGMT_SELECT_DOMAIN_PARAMETERS), "ASN1 OID: SM2\n");
}

// An object abstraction is not a key.
class KeyToTextEncode : public qtest::ProviderStream {};

TEST_F(KeyToTextEncode, ObjectAbstractionRefused) {
  // The encode entry is taken by its position, and the next assertion checks that position 4 holds
  // it. If the table is reordered, the index in the RSA test below has to move too.
  auto *enc = krvn::dispatch_fn<KRVN_FUNC_encoder_encode_fn>(&krvn_rsa_to_text_encoder_functions[4]);
  ASSERT_EQ(krvn_rsa_to_text_encoder_functions[4].function_id, KRVN_FUNC_ENCODER_ENCODE);
  // A list with no entries is enough: what the encoder refuses is a non-null abstraction, whatever
  // it contains.
  KRVN_PARAM abstract[] = {KRVN_PARAM_construct_end()};
  ERR_clear_error();
  EXPECT_EQ(enc(pctx_, handle_, nullptr, abstract, 1, nullptr, nullptr), 0);
  // Both sides go through ERR_GET_REASON, so only the reason is compared and not the library that
  // raised it.
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT));
  ERR_clear_error();
}

// The certtool modulus with the public exponent 3, as the RSA key manager
// holds it.
TEST_F(KeyToTextEncode, RsaPublicWithExponentThree) {
  Pkey key = certtool_rsa();
  ASSERT_NE(key, nullptr);
  KRVN_PARAM *params = nullptr;
  ASSERT_EQ(EVP_PKEY_todata(key.get(), KRVN_KEYMGMT_SELECT_PUBLIC_KEY, &params), 1);
  // This points into params, so writing through e->data changes what the import below reads.
  KRVN_PARAM *e = KRVN_PARAM_locate(params, "e");
  ASSERT_NE(e, nullptr);
  BIGNUM *three = BN_new();
  BN_set_word(three, 3);
  // Parameter numbers are in the running machine's byte order.
  auto *to = static_cast<unsigned char *>(e->data);
  // The padded write fills the whole old width. In three little-endian bytes 65537 is 01 00 01 and
  // has to become 03 00 00; writing only the 03 would leave 65539.
  const int width = static_cast<int>(e->data_size);
  if constexpr (std::endian::native == std::endian::little)
    BN_bn2lebinpad(three, to, width);
  else
    BN_bn2binpad(three, to, width);
  BN_free(three);
  void *keydata = krvn_prov_import_key(krvn_rsa_keymgmt_functions, pctx_, KRVN_KEYMGMT_SELECT_PUBLIC_KEY, params);
  KRVN_PARAM_free(params);
  ASSERT_NE(keydata, nullptr);
  auto *enc = krvn::dispatch_fn<KRVN_FUNC_encoder_encode_fn>(&krvn_rsa_to_text_encoder_functions[4]);
  EXPECT_EQ(enc(pctx_, handle_, keydata, nullptr, KRVN_KEYMGMT_SELECT_PUBLIC_KEY, nullptr, nullptr), 1);
  krvn_prov_free_key(krvn_rsa_keymgmt_functions, keydata);
  char *data = nullptr;
  // The encoder wrote through handle_ and its text is read back from mem_. The buffer is not
  // null-terminated, so the string is built with the returned length.
  const long n = BIO_get_mem_data(mem_, &data);
  const std::vector<std::string> all = lines(std::string(data, static_cast<size_t>(n)));
  // Header, label, 18 modulus lines and the exponent: 21 lines. A public key's labels are
  // capitalised and its header gives no prime count, unlike the private text above.
  ASSERT_EQ(all.size(), 1 + 1 + 18 + 1u);
  EXPECT_EQ(all[0], "Public-Key: (2048 bit)");
  EXPECT_EQ(all[1], "Modulus:");
  EXPECT_EQ(all[20], "Exponent: 3 (0x3)");
}

// With selection 0 an X25519 key prints its public bytes alone.
TEST_F(KeyToTextEncode, X25519SelectionZero) {
  Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519"));
  ASSERT_NE(key, nullptr);
  unsigned char pub[32];
  size_t len = sizeof pub;
  ASSERT_EQ(EVP_PKEY_get_raw_public_key(key.get(), pub, &len), 1);
  KRVN_PARAM *params = nullptr;
  ASSERT_EQ(EVP_PKEY_todata(key.get(), KRVN_KEYMGMT_SELECT_ALL, &params), 1);
  void *keydata = krvn_prov_import_key(krvn_x25519_keymgmt_functions, pctx_, KRVN_KEYMGMT_SELECT_ALL, params);
  KRVN_PARAM_free(params);
  ASSERT_NE(keydata, nullptr);
  auto *enc = krvn::dispatch_fn<KRVN_FUNC_encoder_encode_fn>(&krvn_x25519_to_text_encoder_functions[4]);
  ASSERT_EQ(enc(pctx_, handle_, keydata, nullptr, 0, nullptr, nullptr), 1);
  krvn_prov_free_key(krvn_x25519_keymgmt_functions, keydata);
  std::string want = "pub:\n    ";
  for (size_t i = 0; i < 32; ++i) {
    // Bytes 15 and 30 start new lines, and the colon before each stays at the end of the line it
    // closes: 15, 15 and 2 bytes.
    if (i == 15 || i == 30)
      want += ":\n    ";
    else if (i != 0)
      want += ":";
    want += qtest::hex(pub + i, 1);
  }
  want += "\n";
  char *data = nullptr;
  const long n = BIO_get_mem_data(mem_, &data);
  EXPECT_EQ(std::string(data, static_cast<size_t>(n)), want);
  const std::string priv = text_of(key.get(), KRVN_KEYMGMT_SELECT_KEYPAIR);
  // A rfind at position 0 that returns 0 means the text starts with this. The newline before
  // "pub:" in the next check makes it a label at the start of a line.
  EXPECT_EQ(priv.rfind("X25519 Private-Key:\npriv:\n", 0), 0u);
  EXPECT_NE(priv.find("\npub:\n"), std::string::npos);
}

}  // namespace
