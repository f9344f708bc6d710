// The conversions with the format's bytes, the key derivation against the
// published vectors, the PBE table's PKCS#12 rows, and the refusals of
// wrong passwords and of iteration counts a file may not give.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypto/pkcs12/p12_local.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/pkcs12.h"
#include "include/korvane/provider.h"
#include "include/korvane/x509.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"
#include "tests/support/legacy_provider.h"

namespace {

using qtest::hex;
using qtest::unhex;

// Checks the password-based code in layers: text conversions first, then key derivation, then
// encryption under hand-built algorithm identifiers. The vector tests read hex fields from files
// found through vec and compare hex with hex. derive and crypt each boil one library call down to
// a byte vector, so results can be compared directly, and pbe_alg builds the identifier that crypt
// runs in either direction. The error queue is shared state: tests that look at errors clear or
// drain it, so a record from one call is not taken for the result of another.
std::string vec(const std::string &name) { return std::string(QUORIX_VECTORS_DIR) + "/" + name; }

TEST(Pkcs12Conversions, GiveTheFormatsBytes) {
  for (const auto &c : qtest::read_kat(vec("pkcs12/conversions.txt"))) {
    SCOPED_TRACE(c.where());
    std::vector<unsigned char> in = unhex(c["In"]);
    const int len = std::stoi(c["Len"]);
    in.push_back(0);  // the terminator a length of -1 looks for
    const char *text = reinterpret_cast<const char *>(in.data());
    // A refused conversion leaves this word in place, so a vector expects a refusal by giving null
    // as its Out field.
    std::string got = "null";
    const std::string &f = c["Func"];
    if (f == "asc2uni" || f == "utf82uni") {
      unsigned char *out = nullptr;
      int outlen = 0;
      unsigned char *r = f == "asc2uni" ? KORVANE_asc2uni(text, len, &out, &outlen)
                                        : KORVANE_utf82uni(text, len, &out, &outlen);
      if (r != nullptr) {
        // The converter returns the same pointer it stores in out, which is why a single KRVN_free
        // of r releases the buffer.
        EXPECT_EQ(r, out);
        got = hex(r, static_cast<size_t>(outlen));
      }
      KRVN_free(r);
    } else {
      // These two report no length, so the result is measured with strlen. A result of "ab" is
      // compared as 616200.
      char *r = f == "uni2utf8" ? KORVANE_uni2utf8(in.data(), len) : KORVANE_uni2asc(in.data(), len);
      if (r != nullptr) {
        // The result's size is the text plus its one terminator.
        got = hex(reinterpret_cast<unsigned char *>(r), strlen(r) + 1);
      }
      KRVN_free(r);
    }
    EXPECT_EQ(got, c["Out"]);
  }
}

TEST(Pkcs12Conversions, RefuseLengthsWhoseSizeWouldWrap) {
  // The text is never read: the size is refused first.
  const char one[] = "a";
  // At two bytes a character this length needs 4294967294 bytes before any terminator, more than
  // an int can hold. Null outputs are enough because nothing is to be written.
  EXPECT_EQ(KORVANE_asc2uni(one, 0x7FFFFFFF, nullptr, nullptr), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), static_cast<int>(ERR_LIB_PKCS12 | ERR_RFLAG_COMMON));
  ERR_clear_error();
  // Minus one asks for the text to be measured; minus two must not be taken the same way.
  EXPECT_EQ(KORVANE_asc2uni(one, -2, nullptr, nullptr), nullptr);
}

TEST(Pkcs12KeyGen, MatchesThePublishedVectors) {
  const EVP_MD *sha1 = EVP_sha1();
  for (const auto &c : qtest::read_kat(vec("kdfs/pkcs12kdf.txt"))) {
    SCOPED_TRACE(c.where());
    std::vector<unsigned char> pass = unhex(c["Password"]), salt = unhex(c["Salt"]);
    const std::vector<unsigned char> want = unhex(c["Key"]);
    // The expected key sets how many bytes are requested, so vectors of different key lengths
    // share this loop.
    std::vector<unsigned char> out(want.size());
    ASSERT_EQ(PKCS12_key_gen_uni(pass.data(), static_cast<int>(pass.size()), salt.data(),
                                 static_cast<int>(salt.size()), std::stoi(c["Id"]), std::stoi(c["Iterations"]),
                                 static_cast<int>(out.size()), out.data(), sha1),
              1);
    EXPECT_EQ(hex(out.data(), out.size()), c["Key"]);
    // The same password as single-byte and as UTF-8 text derives the same.
    std::string ascii;
    // The vector's password is big-endian two-byte text with a two-byte terminator, so the low
    // bytes sit at odd indexes and the last pair is left out. For 00 73 00 6d 00 00 the size is 6,
    // i takes 1 and 3, and the result is "sm". Adding 2 to i, not subtracting it from the size,
    // keeps an empty password from wrapping the unsigned size.
    for (size_t i = 1; i + 2 < pass.size(); i += 2) ascii += static_cast<char>(pass[i]);
    for (auto *gen : {PKCS12_key_gen_asc, PKCS12_key_gen_utf8}) {
      std::vector<unsigned char> o2(want.size());
      ASSERT_EQ(gen(ascii.c_str(), -1, salt.data(), static_cast<int>(salt.size()), std::stoi(c["Id"]),
                    std::stoi(c["Iterations"]), static_cast<int>(o2.size()), o2.data(), sha1),
                1);
      EXPECT_EQ(o2, out);
    }
  }
}

// Fixes the salt, three rounds, SHA-256 and a 24-byte key, so two results can differ only through
// the password and the generator. The check inside is an EXPECT because a fatal ASSERT cannot be
// used in a function that returns a value.
std::vector<unsigned char> derive(int (*gen)(const char *, int, unsigned char *, int, int, int, int,
                                             unsigned char *, const EVP_MD *),
                                  const char *pass, int passlen) {
  unsigned char salt[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<unsigned char> out(24);
  EXPECT_EQ(gen(pass, passlen, salt, 8, PKCS12_KEY_ID, 3, 24, out.data(), EVP_sha256()), 1);
  return out;
}

TEST(Pkcs12KeyGen, PasswordFormsAndTheNullPassword) {
  // U+00E9 is one code unit through UTF-8 and two through single bytes.
  EXPECT_NE(derive(PKCS12_key_gen_utf8, "caf\xc3\xa9", -1), derive(PKCS12_key_gen_asc, "caf\xc3\xa9", -1));
  // An empty password still contributes its two-byte terminator to the derivation, while a null
  // one contributes nothing, so the keys differ. With null there is no text to convert, and both
  // generators agree.
  EXPECT_NE(derive(PKCS12_key_gen_utf8, nullptr, 0), derive(PKCS12_key_gen_utf8, "", 0));
  EXPECT_EQ(derive(PKCS12_key_gen_utf8, nullptr, 0), derive(PKCS12_key_gen_asc, nullptr, 0));
  unsigned char out[8];
  // The requested key length is zero here; the call has to report failure, not an empty success.
  EXPECT_EQ(PKCS12_key_gen_utf8("x", 1, nullptr, 0, 1, 1, 0, out, EVP_sha1()), 0);
}

// A PBEPARAM with the salt and, when iter is not null, that count.
X509_ALGOR *pbe_alg(int nid, const char *iter_der_hex) {
  const unsigned char salt[8] = {9, 8, 7, 6, 5, 4, 3, 2};
  std::vector<unsigned char> der = {0x30, 0, 0x04, 8};
  der.insert(der.end(), salt, salt + 8);
  if (iter_der_hex != nullptr) {
    const auto it = unhex(iter_der_hex);
    der.insert(der.end(), it.begin(), it.end());
  }
  // The sequence length is filled in once the body is complete. With 020103 as the count, der
  // holds 4 + 8 + 3 = 15 bytes and the length becomes 13. One length byte is enough only while the
  // body stays below 128 bytes.
  der[1] = static_cast<unsigned char>(der.size() - 2);
  ASN1_STRING *seq = ASN1_STRING_new();
  ASN1_STRING_set(seq, der.data(), static_cast<int>(der.size()));
  X509_ALGOR *alg = X509_ALGOR_new();
  // The set0 call hands seq over to alg, so freeing alg releases both and seq must not be freed
  // here.
  X509_ALGOR_set0(alg, OBJ_nid2obj(nid), V_ASN1_SEQUENCE, seq);
  return alg;
}

// Returns an empty vector on failure and leaves the errors queued for the test to read. A
// successful result of no bytes would look the same, so the tests pass input that is not empty.
std::vector<unsigned char> crypt(const X509_ALGOR *alg, const char *pass, const std::vector<unsigned char> &in,
                                 int en_de) {
  unsigned char *out = nullptr;
  int outlen = 0;
  if (PKCS12_pbe_crypt(alg, pass, pass != nullptr ? static_cast<int>(strlen(pass)) : 0, in.data(),
                       static_cast<int>(in.size()), &out, &outlen, en_de) == nullptr)
    return {};
  std::vector<unsigned char> v(out, out + outlen);
  KRVN_free(out);
  return v;
}

TEST(Pkcs12Pbe, TableRowsRoundTrip) {
  // RC2 and RC4 live in the legacy provider.
  ASSERT_TRUE(qtest::keep_legacy_loaded());
  // 37 is not a multiple of eight, so a row with an eight-byte block cipher has to pad to 40 and
  // strip the padding again.
  const std::vector<unsigned char> plain(37, 0x5A);
  for (int nid : {144, 145, 146, 147, 148, 149}) {
    SCOPED_TRACE(nid);
    X509_ALGOR *alg = pbe_alg(nid, "020103");
    const auto enc = crypt(alg, "secret", plain, 1);
    ASSERT_FALSE(enc.empty());
    // A stream cipher's output is as long as its input, so a length check would not show that
    // anything was encrypted.
    EXPECT_NE(enc, plain);
    EXPECT_EQ(crypt(alg, "secret", enc, 0), plain);
    X509_ALGOR_free(alg);
  }
}

TEST(Pkcs12Pbe, WrongPasswordAndRefusedCounts) {
  // The DER integer 020207d0 holds 0x07d0, a count of 2000.
  X509_ALGOR *alg = pbe_alg(146, "020207d0");
  const auto enc = crypt(alg, "secret", std::vector<unsigned char>(40, 1), 1);
  ASSERT_FALSE(enc.empty());
  ERR_clear_error();
  // A wrong password fails at the final block (or, now and then, in the
  // decoder that follows); the text says what was tried.
  int cipherfinal = 0;
  for (const char *wrong : {"wrong", "other", "third", "fourth"}) {
    // Bytes decrypted with a wrong key can end in valid padding by chance, roughly once in 256
    // tries. Such a try returns data and is passed over.
    if (!crypt(alg, wrong, enc, 0).empty()) continue;
    const auto errs = qtest::drain_errors();
    ASSERT_FALSE(errs.empty());
    if (ERR_GET_REASON(errs.back().code) != PKCS12_R_PKCS12_CIPHERFINAL_ERROR) continue;
    EXPECT_EQ(errs.back().data, "maybe wrong password");
    ++cipherfinal;
  }
  // One of the four tries may be lost to chance padding. Salt, count and passwords are fixed, so
  // the tally does not vary between runs.
  EXPECT_GE(cipherfinal, 3);
  if (crypt(alg, "", enc, 0).empty()) {
    const auto errs = qtest::drain_errors();
    ASSERT_FALSE(errs.empty());
    EXPECT_EQ(errs.back().data, "empty password");
  }
  X509_ALGOR_free(alg);
  // Zero, negative and oversized counts in a file are refused.
  for (const char *iter : {"020100", "0201ff", "020500ffffffff"}) {
    SCOPED_TRACE(iter);
    // The three encodings are 0, -1 (ff in two's complement) and 4294967295, whose leading 00 byte
    // keeps it positive.
    X509_ALGOR *bad = pbe_alg(146, iter);
    EXPECT_TRUE(crypt(bad, "secret", std::vector<unsigned char>(8, 1), 1).empty());
    // Outer calls may queue their own records after the refusal, so the decode error counts
    // wherever it stands in the queue.
    bool decode_error = false;
    for (const auto &r : qtest::drain_errors())
      decode_error |= ERR_GET_LIB(r.code) == ERR_LIB_PKCS12 && ERR_GET_REASON(r.code) == PKCS12_R_DECODE_ERROR;
    EXPECT_TRUE(decode_error);
    X509_ALGOR_free(bad);
  }
}

TEST(Pkcs12Pbe, Pkcs8EncryptWithoutCipherForPbes2) {
  PKCS8_PRIV_KEY_INFO *p8 = PKCS8_PRIV_KEY_INFO_new();
  // Minus one selects PBES2, which names no cipher by itself, so a null cipher leaves nothing to
  // encrypt with.
  EXPECT_EQ(PKCS8_encrypt_ex(-1, nullptr, "p", 1, nullptr, 0, 1, p8, nullptr, nullptr), nullptr);
  bool null_param = false;
  for (const auto &r : qtest::drain_errors())
    null_param |= ERR_GET_REASON(r.code) == ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER);
  EXPECT_TRUE(null_param);
  PKCS8_PRIV_KEY_INFO_free(p8);
}

}  // namespace
