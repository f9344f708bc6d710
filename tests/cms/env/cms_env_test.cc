// Enveloped and auth-enveloped data with password recipients: the RFC 3211
// derivation and key wrap, messages made and opened again, their versions,
// the tag of AEAD content, and what hostile recipients and parameters get.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "tests/cms/cms_fixture.h"
#include "tests/support/failing_alloc.h"
#include "tests/support/freed_secrets.h"
#include "tests/support/fresh_opener.h"
#include "tests/support/temp_folder.h"

namespace {

using qtest::Bytes;
using qtest::CiPtr;

// The text is 69 characters, four AES blocks and 5 bytes more, so the CBC messages exercise a
// padded last block as well as whole ones.
const Bytes kContent = qtest::text_bytes("Content for password recipients, longer than one block of any cipher.");
const char kPassword[] = "correct horse battery staple";

// Reads the vector file anew on each call and returns the cases by value, so the caller must keep
// the vector in a variable while it uses a case from it.
std::vector<qtest::KatCase> rfc3211() {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/cms/pwri/rfc3211.txt");
}
// The result refers into the vector passed in and is valid only as long as that vector. A name
// that isn't there throws, so a renamed vector fails the test instead of passing with nothing
// checked.
const qtest::KatCase &rfc3211_case(const std::vector<qtest::KatCase> &cases, const std::string &name) {
  for (const auto &c : cases)
    if (c["Name"] == name) return c;
  throw qtest::KatError("no case " + name);
}

// The recipient takes the password, so it comes from the toolkit.
unsigned char *toolkit_copy(const std::string &s) {
  // One byte more than the text is copied, so the terminator comes along: callers pass the length
  // as -1, which leaves the length to be found from the string itself.
  auto *p = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(s.size() + 1)));
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// Makes a context with a fixed key and IV; enc is 1 to encrypt and 0 to decrypt. The result is
// null when the cipher can't be set up.
CipherCtxPtr cbc_ctx(const EVP_CIPHER *cipher, const Bytes &key, const Bytes &iv, int enc) {
  CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data(), enc) != 1) return nullptr;
  // The key wrap lays out its own padding and works on whole blocks. With the cipher's padding
  // left on, decryption would hold the last block back until a final call.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  return ctx;
}

// A message of kContent, or of text, for one password recipient.
CiPtr password_message(const EVP_CIPHER *content, const EVP_CIPHER *kek, bool auth, int iter = 0,
                       const Bytes &text = kContent) {
  // Both kinds go through the same later steps, in this order: the recipient has to be there
  // before the content is written, because writing is what wraps the content key for it.
  CiPtr ci(auth ? CMS_AuthEnvelopedData_create(content) : CMS_EnvelopedData_create(content));
  if (ci == nullptr) return nullptr;
  // The iteration count, the wrap algorithm and the derivation are left to the toolkit when iter
  // is 0 and the two identifiers are -1. A null kek makes the content cipher wrap the key too.
  if (CMS_add0_recipient_password(ci.get(), iter, -1, -1, toolkit_copy(kPassword), -1, kek) == nullptr) return nullptr;
  // Clearing the detached state keeps the ciphertext inside the message, so the DER alone is
  // enough to open it later.
  if (CMS_set_detached(ci.get(), 0) != 1 || !qtest::write_through(ci.get(), text)) return nullptr;
  return ci;
}

// Gives null both for a message with no recipients and for one whose first recipient is of another
// kind. The pointer belongs to the message and must not be freed or used after it.
CMS_PasswordRecipientInfo *first_pwri(CMS_ContentInfo *ci) {
  CMS_RecipientInfo *ri = sk_CMS_RecipientInfo_value(CMS_get0_RecipientInfos(ci), 0);
  return ri != nullptr && ri->type == CMS_RECIPINFO_PASS ? ri->d.pwri : nullptr;
}

// Opens a decoded message with the password: the decrypt call's result,
// and then the content with the filter's status.
struct Opened {
  // The starting values count as failure, so an early return from open_with can't be taken for an
  // opened message. Tests compare decrypt and status apart: decrypt tells whether the content key
  // was unwrapped, status whether the content then held.
  int decrypt = 0;
  int status = -1;
  Bytes content;
};
// Gives the first recipient a toolkit copy of the password, unwraps the content key with it, and
// only then reads the content. The unwrapped key stays in ci, so a test that tries a second
// password decodes the message again.
Opened open_with(CMS_ContentInfo *ci, const std::string &password) {
  Opened o;
  CMS_RecipientInfo *ri = sk_CMS_RecipientInfo_value(CMS_get0_RecipientInfos(ci), 0);
  if (ri == nullptr || CMS_RecipientInfo_set0_password(ri, toolkit_copy(password), -1) != 1) return o;
  o.decrypt = CMS_RecipientInfo_decrypt(ci, ri);
  // Reading is tried only with a key in place, so content stays empty and status stays -1 after a
  // failed unwrap.
  if (o.decrypt == 1) o.content = qtest::read_through(ci, &o.status);
  return o;
}

Bytes der_of(const CMS_ContentInfo *ci) { return qtest::item_der(ci, CMS_ContentInfo_it()); }

// ---- the RFC 3211 vectors ----

TEST(CmsPwri, Rfc3211Derivation) {
  for (const std::string name : {"pbkdf2-des", "pbkdf2-des-ede3"}) {
    // The cases are held in a local for the whole pass because c refers into them.
    const auto cases = rfc3211();
    const auto &c = rfc3211_case(cases, name);
    SCOPED_TRACE(c.where());
    const Bytes salt = qtest::unhex(c["Salt"]);
    const Bytes want = qtest::unhex(c["Key"]);
    // The vector's key sets how many bytes are asked for, so the comparison below checks the
    // length derived as well as its bytes.
    Bytes got(want.size());
    ASSERT_EQ(PKCS5_PBKDF2_HMAC_SHA1(c["Password"].c_str(), static_cast<int>(c["Password"].size()), salt.data(),
                                     static_cast<int>(salt.size()), std::stoi(c["Iterations"]),
                                     static_cast<int>(got.size()), got.data()),
              1);
    EXPECT_EQ(got, want);
  }
}

// Opens the published wrapped key first, then wraps the same content key and opens the result. The
// first half fixes the format against the standard; the second shows that wrap and unwrap agree.
TEST(CmsPwri, Rfc3211KeyWrap) {
  const auto cases = rfc3211();
  const auto &c = rfc3211_case(cases, "wrap-des-ede3");
  const Bytes kek = qtest::unhex(c["Kek"]), iv = qtest::unhex(c["Iv"]);
  const Bytes cek = qtest::unhex(c["Cek"]), wrapped = qtest::unhex(c["Wrapped"]);
  CipherCtxPtr dec = cbc_ctx(EVP_des_ede3_cbc(), kek, iv, 0);
  ASSERT_NE(dec, nullptr);
  // The wrapped length bounds what comes out, as the wrapped form also holds a length byte, three
  // check bytes and padding. The true key length arrives in outlen, and only that many bytes are
  // compared.
  Bytes out(wrapped.size());
  size_t outlen = 0;
  ASSERT_EQ(kek_unwrap_key(out.data(), &outlen, wrapped.data(), wrapped.size(), dec.get()), 1);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(outlen)), cek);

  // The padding is random, so our wrap is held to the layout by opening it.
  CipherCtxPtr enc = cbc_ctx(EVP_des_ede3_cbc(), kek, iv, 1);
  size_t wlen = 0;
  // A null output asks for the length alone. It must leave the context's chaining untouched, since
  // the same context does the real wrap a few lines below.
  ASSERT_EQ(kek_wrap_key(nullptr, &wlen, cek.data(), cek.size(), enc.get(), nullptr), 1);
  ASSERT_EQ(wlen, wrapped.size());
  Bytes ours(wlen);
  ASSERT_EQ(kek_wrap_key(ours.data(), &wlen, cek.data(), cek.size(), enc.get(), nullptr), 1);
  // CBC chaining moves on with each block, so the second unwrap needs a context that starts from
  // the IV again; the one used above no longer does.
  dec = cbc_ctx(EVP_des_ede3_cbc(), kek, iv, 0);
  ASSERT_EQ(kek_unwrap_key(out.data(), &outlen, ours.data(), ours.size(), dec.get()), 1);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(outlen)), cek);
}

// Checks the limits of the wrap by length alone, then feeds the unwrap three malformed inputs and,
// last, an intact one.
TEST(CmsPwri, WrapAndUnwrapBounds) {
  const Bytes key16(16, 0x42), iv16(16, 0x24);
  const Bytes cek(16, 0x5A);
  struct {
    const char *what;
    const EVP_CIPHER *(*cipher)();
    size_t keylen;
    // The wrapped length is the key plus 4 bytes, rounded up to the block, and must reach two
    // blocks. A 16-byte key makes 20 bytes: 32 under AES, 24 under 3DES. A 5-byte key makes 9,
    // which is one AES block and too few; a 2-byte key makes 6, one 3DES block. A 256-byte key
    // doesn't fit the single length byte.
    size_t wrapped;  // 0: refused
  } kWraps[] = {
      {"16-byte key under AES", EVP_aes_128_cbc, 16, 32},
      {"16-byte key under 3DES", EVP_des_ede3_cbc, 16, 24},
      {"5-byte key under a 16-byte block", EVP_aes_128_cbc, 5, 0},
      {"2-byte key", EVP_des_ede3_cbc, 2, 0},
      {"256-byte key", EVP_aes_128_cbc, 256, 0},
  };
  for (const auto &w : kWraps) {
    SCOPED_TRACE(w.what);
    const EVP_CIPHER *cipher = w.cipher();
    Bytes kek(static_cast<size_t>(EVP_CIPHER_get_key_length(cipher)), 0x42);
    // The 16-byte IV serves both ciphers: 3DES reads only its first 8 bytes.
    CipherCtxPtr ctx = cbc_ctx(cipher, kek, iv16, 1);
    const Bytes key(w.keylen, 0x5A);
    size_t len = 0;
    // Sizing alone must already refuse a bad key length, before a caller sets aside a buffer for
    // the output.
    EXPECT_EQ(kek_wrap_key(nullptr, &len, key.data(), key.size(), ctx.get(), nullptr), w.wrapped != 0 ? 1 : 0);
    if (w.wrapped != 0) {
      EXPECT_EQ(len, w.wrapped);
    }
  }

  // Wrapped keys that must not open: not a multiple of the block, too
  // short, and a length byte beyond the wrapped bytes.
  CipherCtxPtr enc = cbc_ctx(EVP_aes_128_cbc(), key16, iv16, 1);
  Bytes wrapped(32);
  size_t len = 0;
  ASSERT_EQ(kek_wrap_key(wrapped.data(), &len, cek.data(), cek.size(), enc.get(), nullptr), 1);
  // Builds the plain form of a wrapped key by hand: a length byte, three check bytes, then key
  // bytes of 0x5A. 32 bytes leave room for 28 key bytes at most, so a length of 200 reaches far
  // past the end.
  Bytes long_length(32, 0x5A);
  long_length[0] = 200;
  // The check bytes are the complement of the first three key bytes, here 0xA5 for 0x5A. With them
  // right, the length byte is the only thing wrong, and the unwrap can't refuse the input for a
  // failed check.
  for (int i = 1; i <= 3; ++i) long_length[static_cast<size_t>(i)] = 0x5A ^ 0xFF;
  // The wrap above has moved the earlier context's chaining on, so the forged key starts from a
  // new one.
  enc = cbc_ctx(EVP_aes_128_cbc(), key16, iv16, 1);
  int outl = 0;
  // The wrap encrypts the block twice with one context, the second pass chained to the last block
  // of the first. Both calls are needed: after one pass, the unwrap would recover noise and never
  // reach the length of 200.
  ASSERT_EQ(EVP_CipherUpdate(enc.get(), long_length.data(), &outl, long_length.data(), 32), 1);
  ASSERT_EQ(EVP_CipherUpdate(enc.get(), long_length.data(), &outl, long_length.data(), 32), 1);
  const struct {
    const char *what;
    Bytes in;
  } kUnwraps[] = {
      {"24 bytes under a 16-byte block", Bytes(wrapped.begin(), wrapped.begin() + 24)},
      {"one block", Bytes(wrapped.begin(), wrapped.begin() + 16)},
      {"length byte 200 in 32 bytes", long_length},
  };
  for (const auto &u : kUnwraps) {
    SCOPED_TRACE(u.what);
    CipherCtxPtr dec = cbc_ctx(EVP_aes_128_cbc(), key16, iv16, 0);
    Bytes out(u.in.size());
    size_t outlen = 0;
    EXPECT_EQ(kek_unwrap_key(out.data(), &outlen, u.in.data(), u.in.size(), dec.get()), 0);
  }
  // The same key and IV open the untouched bytes, so the refusals above come from the inputs and
  // not from the setup.
  CipherCtxPtr dec = cbc_ctx(EVP_aes_128_cbc(), key16, iv16, 0);
  Bytes out(32);
  size_t outlen = 0;
  ASSERT_EQ(kek_unwrap_key(out.data(), &outlen, wrapped.data(), wrapped.size(), dec.get()), 1);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(outlen)), cek);
}

// ---- password messages made and opened ----

struct MessageCase {
  const char *name;
  const EVP_CIPHER *(*content)();
  const EVP_CIPHER *(*kek)();  // null: the content cipher
  // Chooses auth-enveloped data over enveloped data, and with it which version and tag the test
  // expects.
  bool auth;
  // Expected size of the encrypted content key. It follows from the content cipher's key length
  // and the block of the wrap cipher, not from the content.
  size_t wrapped;
};

class CmsPwriMessage : public ::testing::TestWithParam<MessageCase> {};

// Makes a message, inspects its fields, then opens separate decoded copies with the right and the
// wrong password.
TEST_P(CmsPwriMessage, MadeAndOpenedWithThePasswordOnly) {
  const MessageCase &m = GetParam();
  CiPtr ci = password_message(m.content(), m.kek != nullptr ? m.kek() : nullptr, m.auth);
  ASSERT_NE(ci, nullptr) << ERR_reason_error_string(ERR_peek_last_error());
  CMS_PasswordRecipientInfo *pwri = first_pwri(ci.get());
  ASSERT_NE(pwri, nullptr);
  EXPECT_EQ(qtest::octets(pwri->encryptedKey).size(), m.wrapped);
  const CMS_EncryptedContentInfo *ec = krvn_cms_get0_env_enc_content(ci.get());
  // Writing the content uses the key up: once the message is finished, neither key nor cipher may
  // remain in it.
  EXPECT_EQ(ec->key, nullptr);
  EXPECT_EQ(ec->cipher, nullptr);
  if (m.auth) {
    // Auth-enveloped data keeps version 0 whatever its recipients are, while the password
    // recipient raises enveloped data to 3.
    EXPECT_EQ(ci->d.authEnvelopedData->version, 0);
    EXPECT_EQ(qtest::octets(ci->d.authEnvelopedData->mac).size(), 16u);
  } else {
    EXPECT_EQ(ci->d.envelopedData->version, 3);
  }
  const Bytes der = der_of(ci.get());

  CiPtr back = qtest::decode_ci(der);
  ASSERT_NE(back, nullptr);
  const Opened good = open_with(back.get(), kPassword);
  EXPECT_EQ(good.decrypt, 1);
  EXPECT_EQ(good.status, 1);
  EXPECT_EQ(good.content, kContent);

  // A new copy is decoded because the one above already holds the content key from the successful
  // open.
  back = qtest::decode_ci(der);
  ERR_clear_error();
  // A wrong password still derives a usable wrapping key, and the error shows only when the
  // unwrapped bytes fail their check. The three check bytes would match by chance less than once
  // in 16 million tries.
  EXPECT_EQ(open_with(back.get(), "incorrect horse").decrypt, 0);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_UNWRAP_FAILURE);
  EXPECT_EQ(krvn_cms_get0_env_enc_content(back.get())->key, nullptr);
}

// The last number is the content key plus 4, rounded up to the wrap block: 32 + 4 = 36 gives 40
// under 3DES and 48 under AES, and the 24-byte 3DES key gives 28 and so 32. The GCM rows name a
// CBC cipher for the wrap, which chains whole blocks and so can't run in GCM. The names become
// test names and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Ciphers, CmsPwriMessage,
    ::testing::Values(MessageCase{"aes128cbc", EVP_aes_128_cbc, nullptr, false, 32},
                      MessageCase{"aes256cbc_kek3des", EVP_aes_256_cbc, EVP_des_ede3_cbc, false, 40},
                      MessageCase{"desede3cbc", EVP_des_ede3_cbc, nullptr, false, 32},
                      MessageCase{"aes128cbc_kek3des", EVP_aes_128_cbc, EVP_des_ede3_cbc, false, 24},
                      MessageCase{"aes128gcm", EVP_aes_128_gcm, EVP_aes_128_cbc, true, 32},
                      MessageCase{"aes256gcm", EVP_aes_256_gcm, EVP_aes_256_cbc, true, 48}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CmsPwri, RecipientIdentifiers) {
  CiPtr ci(CMS_EnvelopedData_create(EVP_aes_128_cbc()));
  ASSERT_NE(ci, nullptr);
  // Here 0 stands for the default in the count and both algorithm identifiers, where the other
  // tests pass -1 for the identifiers.
  CMS_RecipientInfo *ri = CMS_add0_recipient_password(ci.get(), 0, 0, 0, toolkit_copy(kPassword), -1, nullptr);
  ASSERT_NE(ri, nullptr);
  EXPECT_EQ(CMS_RecipientInfo_type(ri), CMS_RECIPINFO_PASS);
  EXPECT_EQ(CMS_RecipientInfo_get0_pkey_ctx(ri), nullptr);
  const CMS_PasswordRecipientInfo *pwri = ri->d.pwri;
  EXPECT_EQ(pwri->version, 0);
  // A length of -1 is resolved when the recipient is made, and the terminator isn't counted.
  EXPECT_EQ(pwri->passlen, std::strlen(kPassword));
  EXPECT_EQ(OBJ_obj2nid(pwri->keyEncryptionAlgorithm->algorithm), 893);
  // This must hold before the parameter is looked at, since the byte offsets below fit only that
  // derivation's parameters.
  ASSERT_EQ(OBJ_obj2nid(pwri->keyDerivationAlgorithm->algorithm), 69);
  // PBKDF2-params: salt 16 bytes, 2048 iterations for a count of 0, no
  // key length, the default PRF left out.
  const ASN1_TYPE *param = pwri->keyDerivationAlgorithm->parameter;
  ASSERT_NE(param, nullptr);
  ASSERT_EQ(param->type, V_ASN1_SEQUENCE);
  const Bytes seq = qtest::octets(param->value.sequence);
  // The head reads as a SEQUENCE of 0x16 = 22 bytes that opens with an OCTET STRING of 16. With
  // the 2-byte SEQUENCE header that makes 24 in all: 4 bytes of headers, 16 of random salt, which
  // isn't compared, and the last 4.
  const Bytes want_head = qtest::unhex("30160410");
  ASSERT_EQ(seq.size(), 24u);
  EXPECT_EQ(Bytes(seq.begin(), seq.begin() + 4), want_head);
  // An INTEGER of two bytes, 0x0800 = 2048. It ends the sequence, which shows that no optional
  // field follows.
  EXPECT_EQ(Bytes(seq.begin() + 20, seq.end()), qtest::unhex("02020800"));
  // The wrap cipher's identifier carries its own IV.
  X509_ALGOR *kekalg =
      static_cast<X509_ALGOR *>(ASN1_TYPE_unpack_sequence(X509_ALGOR_it(), pwri->keyEncryptionAlgorithm->parameter));
  ASSERT_NE(kekalg, nullptr);
  // No wrap cipher was given, so the content cipher's identifier must appear here. The unpacked
  // identifier is a separate object, which the test frees itself.
  EXPECT_EQ(OBJ_obj2nid(kekalg->algorithm), EVP_CIPHER_get_type(EVP_aes_128_cbc()));
  ASSERT_NE(kekalg->parameter, nullptr);
  EXPECT_EQ(qtest::octets(kekalg->parameter->value.octet_string).size(), 16u);
  X509_ALGOR_free(kekalg);
}

TEST(CmsPwri, Refusals) {
  CiPtr ci(CMS_EnvelopedData_create(EVP_aes_128_cbc()));
  ERR_clear_error();
  // The algorithm is judged before the password is needed, so null is enough here.
  EXPECT_EQ(CMS_add0_recipient_password(ci.get(), 0, 21, -1, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_UNSUPPORTED_KEY_ENCRYPTION_ALGORITHM);
  // With no content cipher and no wrap cipher there is nothing to fall back on for the wrap.
  CiPtr none(CMS_EnvelopedData_create(nullptr));
  ERR_clear_error();
  EXPECT_EQ(CMS_add0_recipient_password(none.get(), 0, -1, -1, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_NO_CIPHER);

  // Only a password recipient takes a password.
  auto *ri = reinterpret_cast<CMS_RecipientInfo *>(ASN1_item_new(CMS_RecipientInfo_it()));
  // The kind and the body are set by hand and have to match, because freeing the recipient uses
  // the kind to decide how its body is freed.
  ri->type = CMS_RECIPINFO_TRANS;
  ri->d.ktri = reinterpret_cast<CMS_KeyTransRecipientInfo *>(ASN1_item_new(CMS_KeyTransRecipientInfo_it()));
  // A stack buffer will do only because the call is refused: a password recipient would keep the
  // pointer and free it later.
  unsigned char pass[] = "x";
  ERR_clear_error();
  EXPECT_EQ(CMS_RecipientInfo_set0_password(ri, pass, 1), 0);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_NOT_PWRI);
  // A key-transport recipient opens only with a private key.
  EXPECT_EQ(CMS_RecipientInfo_decrypt(ci.get(), ri), 0);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_NO_PRIVATE_KEY);
  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(ri), CMS_RecipientInfo_it());

  // A password recipient whose password was taken back.
  unsigned char *given = toolkit_copy(kPassword);
  // One iteration is enough, as the derivation is not reached without a password.
  CMS_RecipientInfo *pw = CMS_add0_recipient_password(ci.get(), 1, -1, -1, given, -1, nullptr);
  ASSERT_NE(pw, nullptr);
  CMS_RecipientInfo_set0_password(pw, nullptr, 0);
  KRVN_free(given);
  ERR_clear_error();
  EXPECT_EQ(CMS_RecipientInfo_encrypt(ci.get(), pw), 0);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_NO_PASSWORD);
  CMS_RecipientInfo_set0_password(pw, toolkit_copy(kPassword), -1);
}

// ---- hostile recipients and parameters ----

TEST(CmsPwri, HostileRecipientsFailWithAReason) {
  // A count of 1 keeps the derivation cheap, since the table below derives the key again for many
  // of its rows.
  CiPtr made = password_message(EVP_aes_128_cbc(), nullptr, false, 1);
  ASSERT_NE(made, nullptr);
  const Bytes der = der_of(made.get());
  const struct {
    const char *what;
    // Changes the decoded structure instead of the DER, so a case reaches the unwrap even where a
    // damaged encoding would already fail to decode.
    std::function<void(CMS_PasswordRecipientInfo *)> spoil;
    int reason;
  } kCases[] = {
      {"encrypted key of 24 bytes under a 16-byte block",
       [](CMS_PasswordRecipientInfo *p) { p->encryptedKey->length = 24; }, CMS_R_UNWRAP_FAILURE},
      {"encrypted key of one block", [](CMS_PasswordRecipientInfo *p) { p->encryptedKey->length = 16; },
       CMS_R_UNWRAP_FAILURE},
      {"empty encrypted key", [](CMS_PasswordRecipientInfo *p) { p->encryptedKey->length = 0; },
       CMS_R_UNWRAP_FAILURE},
      {"oversized encrypted key",
       [](CMS_PasswordRecipientInfo *p) {
         Bytes big(qtest::octets(p->encryptedKey));
         // 80 bytes are five whole AES blocks, so neither the multiple of the block nor the
         // two-block minimum rules the key out by itself.
         big.resize(80, 0xA5);
         ASN1_STRING_set(p->encryptedKey, big.data(), static_cast<int>(big.size()));
       },
       CMS_R_UNWRAP_FAILURE},
      {"wrap parameter not an algorithm identifier",
       [](CMS_PasswordRecipientInfo *p) {
         ASN1_TYPE *t = ASN1_TYPE_new();
         ASN1_INTEGER *i = ASN1_INTEGER_new();
         ASN1_INTEGER_set(i, 7);
         // The type takes over the integer, so only the outer value has to be freed later, and the
         // recipient does that once it holds it.
         ASN1_TYPE_set(t, V_ASN1_INTEGER, i);
         ASN1_TYPE_free(p->keyEncryptionAlgorithm->parameter);
         p->keyEncryptionAlgorithm->parameter = t;
       },
       CMS_R_INVALID_KEY_ENCRYPTION_PARAMETER},
      {"unknown wrap cipher",
       [](CMS_PasswordRecipientInfo *p) {
         X509_ALGOR *unknown = X509_ALGOR_new();
         ASN1_OBJECT_free(unknown->algorithm);
         // A well-formed object identifier that no cipher has, so the parameter parses and only
         // the cipher lookup fails.
         unknown->algorithm = OBJ_txt2obj("1.2.3.4.5", 1);
         // Packing stores an encoded copy in the recipient, which is why the identifier can be
         // freed right after.
         ASN1_TYPE_pack_sequence(X509_ALGOR_it(), unknown, &p->keyEncryptionAlgorithm->parameter);
         X509_ALGOR_free(unknown);
       },
       CMS_R_UNKNOWN_CIPHER},
      {"wrap parameter absent",
       [](CMS_PasswordRecipientInfo *p) {
         ASN1_TYPE_free(p->keyEncryptionAlgorithm->parameter);
         p->keyEncryptionAlgorithm->parameter = nullptr;
       },
       CMS_R_INVALID_KEY_ENCRYPTION_PARAMETER},
      {"another wrap algorithm",
       [](CMS_PasswordRecipientInfo *p) { p->keyEncryptionAlgorithm->algorithm = OBJ_nid2obj(21); },
       CMS_R_UNSUPPORTED_KEY_ENCRYPTION_ALGORITHM},
      {"no key derivation",
       [](CMS_PasswordRecipientInfo *p) {
         X509_ALGOR_free(p->keyDerivationAlgorithm);
         p->keyDerivationAlgorithm = nullptr;
       },
       CMS_R_INVALID_KEY_ENCRYPTION_PARAMETER},
  };
  // Each case starts from a fresh decode of the same DER, so one case's damage doesn't reach the
  // next.
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    CiPtr ci = qtest::decode_ci(der);
    ASSERT_NE(ci, nullptr);
    c.spoil(first_pwri(ci.get()));
    ERR_clear_error();
    const Opened o = open_with(ci.get(), kPassword);
    EXPECT_EQ(o.decrypt, 0);
    EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), c.reason);
    // A refused recipient must not leave a partial or guessed content key behind for a later read
    // to use.
    EXPECT_EQ(krvn_cms_get0_env_enc_content(ci.get())->key, nullptr);
  }
}

// Damages the content, the tag or the GCM parameters but not the recipient, so the content key
// still unwraps and what fails is the authentication.
TEST(CmsAuthEnveloped, TagFailuresNeverPass) {
  CiPtr made = password_message(EVP_aes_128_gcm(), EVP_aes_128_cbc(), true, 1);
  ASSERT_NE(made, nullptr);
  // GCM parameters: a 12-byte nonce and the 16-byte ICV length.
  const ASN1_TYPE *param = made->d.authEnvelopedData->authEncryptedContentInfo->contentEncryptionAlgorithm->parameter;
  ASSERT_NE(param, nullptr);
  ASSERT_EQ(param->type, V_ASN1_SEQUENCE);
  const Bytes gcm = qtest::octets(param->value.sequence);
  // 19 bytes are 2 for the SEQUENCE header, 2 + 12 for the nonce and 3 for the INTEGER that holds
  // the tag length. The ICV case below relies on that INTEGER's value being the last byte.
  ASSERT_EQ(gcm.size(), 19u);
  EXPECT_EQ(Bytes(gcm.begin(), gcm.begin() + 4), qtest::unhex("3011040c"));
  EXPECT_EQ(Bytes(gcm.end() - 3, gcm.end()), qtest::unhex("020110"));
  const Bytes der = der_of(made.get());

  const struct {
    const char *what;
    std::function<void(CMS_AuthEnvelopedData *)> spoil;
    int setup_reason;  // 0: the stream is made and its status fails
  } kCases[] = {
      {"ciphertext byte flipped",
       [](CMS_AuthEnvelopedData *a) { a->authEncryptedContentInfo->encryptedContent->data[5] ^= 0x01; }, 0},
      {"mac byte flipped", [](CMS_AuthEnvelopedData *a) { a->mac->data[15] ^= 0x80; }, 0},
      {"mac empty", [](CMS_AuthEnvelopedData *a) { a->mac->length = 0; }, 0},
      {"ICV length 0",
       [](CMS_AuthEnvelopedData *a) {
         ASN1_STRING *seq = a->authEncryptedContentInfo->contentEncryptionAlgorithm->parameter->value.sequence;
         // Overwrites the value 16 with 0 in place. The encoding stays well formed, so the refusal
         // comes from the tag length itself.
         seq->data[seq->length - 1] = 0;
       },
       CMS_R_CIPHER_PARAMETER_INITIALISATION_ERROR},
      // The mac is as long as the parameters declare, so a shortened one
      // is not checked on its first bytes only.
      {"mac shortened to 12 bytes", [](CMS_AuthEnvelopedData *a) { a->mac->length = 12; },
       CMS_R_CIPHER_AEAD_SET_TAG_ERROR},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    CiPtr ci = qtest::decode_ci(der);
    ASSERT_NE(ci, nullptr);
    c.spoil(ci->d.authEnvelopedData);
    ERR_clear_error();
    const Opened o = open_with(ci.get(), kPassword);
    // The unwrap succeeds in every case, so a caller can't take its result as proof that the
    // content is genuine; only the status says that.
    EXPECT_EQ(o.decrypt, 1);
    EXPECT_NE(o.status, 1);
    if (c.setup_reason != 0) {
      // A setup failure means no stream was made, which -1 tells apart from a stream that ran and
      // then failed its tag.
      EXPECT_EQ(o.status, -1);
      EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), c.setup_reason);
    }
  }
}

TEST(CmsPwri, NoKeyOrPasswordIsLeftInFreedMemory) {
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::freed::install(), 1);
  const std::string pw(kPassword);
  // The watch looks for these bytes in freed blocks, and is set before the message is made so that
  // the copy handed to the recipient is covered from the start.
  qtest::freed::secret.assign(pw.begin(), pw.end());
  CiPtr ci = password_message(EVP_aes_256_cbc(), nullptr, false, 1);
  ASSERT_NE(ci, nullptr);
  const Bytes der = der_of(ci.get());
  // Freed while the password is still the watched secret, so the release of the sending side is
  // checked too.
  ci.reset();
  CiPtr back = qtest::decode_ci(der);
  ASSERT_NE(back, nullptr);
  // The content key is watched from the moment it is unwrapped.
  CMS_RecipientInfo *ri = sk_CMS_RecipientInfo_value(CMS_get0_RecipientInfos(back.get()), 0);
  ASSERT_EQ(CMS_RecipientInfo_set0_password(ri, toolkit_copy(kPassword), -1), 1);
  ASSERT_EQ(CMS_RecipientInfo_decrypt(back.get(), ri), 1);
  const CMS_EncryptedContentInfo *ec = krvn_cms_get0_env_enc_content(back.get());
  // A copy is needed because the message clears its own key later, and the comparison must still
  // have the bytes.
  const Bytes cek(ec->key, ec->key + ec->keylen);
  // Read before the secret changes, so a count other than 0 at this point can only come from the
  // password.
  EXPECT_EQ(qtest::freed::leaks, 0) << "the password was left in freed memory";
  qtest::freed::secret = cek;
  int status = 0;
  EXPECT_EQ(qtest::read_through(back.get(), &status), kContent);
  back.reset();
  EXPECT_EQ(qtest::freed::leaks, 0) << "a content key or password was left in freed memory";
  // The watch ends before the local copies go out of scope, since cek holds the same bytes and is
  // freed without being cleared.
  qtest::freed::secret.clear();
}

// ---- the frame: creation, versions, recipients by key type, finishing ----

TEST(CmsEnv, FailedCreationGivesTheCommonReasonWithoutText) {
  // Runs both creation functions through the same loop: in each round a later codec allocation
  // fails, until creation succeeds.
  for (auto create : {CMS_EnvelopedData_create, CMS_AuthEnvelopedData_create}) {
    bool made = false;
    for (int n = 0; n < 64 && !made; ++n) {
      SCOPED_TRACE(n);
      qtest::FreshOpener opener;
      // Each request of the codec fails once in turn.
      ASSERT_EQ(qtest::failing::install("crypto/asn1/"), 1);
      qtest::failing::after = n;
      CMS_ContentInfo *ci = create(EVP_aes_128_gcm());
      // Turned off at once, so the error queries and the checks that follow can allocate freely.
      qtest::failing::after = -1;
      if (ci != nullptr) {
        // The first success means that n has passed the last codec request, so every one of them
        // has failed once. The check after the loop tells this apart from running into the limit
        // of 64.
        made = true;
        CMS_ContentInfo_free(ci);
        continue;
      }
      const unsigned long e = ERR_peek_last_error();
      EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_CMS);
      // The common flag is added before comparing, so the check holds whether or not the reason
      // macro keeps that flag.
      EXPECT_EQ(static_cast<unsigned long>(ERR_GET_REASON(e)) | ERR_RFLAG_COMMON, 0x8002Eul);
      char text[256];
      ERR_error_string_n(e, text, sizeof text);
      // A reason without registered text is printed by number, and this is the form in which that
      // number appears.
      EXPECT_NE(std::string(text).find(":reason("), std::string::npos) << text;
    }
    EXPECT_TRUE(made);
  }
}

// Builds a bare recipient of the given kind, which the caller owns until it is pushed onto a list
// or wrapped. The version matters for key transport only, where 0 means issuer and serial and 2 a
// key identifier.
CMS_RecipientInfo *recipient(int type, int32_t ktri_version = 0) {
  static const struct {
    int type;
    const ASN1_ITEM *(*it)();
  } kBodies[] = {{CMS_RECIPINFO_TRANS, CMS_KeyTransRecipientInfo_it},
                 {CMS_RECIPINFO_AGREE, CMS_KeyAgreeRecipientInfo_it},
                 {CMS_RECIPINFO_KEK, CMS_KEKRecipientInfo_it},
                 {CMS_RECIPINFO_PASS, CMS_PasswordRecipientInfo_it},
                 {CMS_RECIPINFO_OTHER, CMS_OtherRecipientInfo_it}};
  auto *ri = reinterpret_cast<CMS_RecipientInfo *>(ASN1_item_new(CMS_RecipientInfo_it()));
  for (const auto &b : kBodies)
    if (b.type == type) {
      ri->type = type;
      // The bodies are pointers that share one union, so storing through this member sets
      // whichever body the kind selects.
      ri->d.ori = reinterpret_cast<CMS_OtherRecipientInfo *>(ASN1_item_new(b.it()));
    }
  if (type == CMS_RECIPINFO_TRANS) ri->d.ktri->version = ktri_version;
  return ri;
}

// Pairs what a message holds with the version it needs; the most demanding part decides. A
// password recipient alone asks for 3, but with a certificate of another format beside it the
// result is 4.
TEST(CmsEnv, VersionFollowsTheContents) {
  enum Extra { kNone, kOriginator, kUnprotected, kOtherCert, kV2Cert, kOtherCrl };
  const struct {
    const char *what;
    // The version before the call. 2, 3 and 4 act as a floor, while 1 isn't kept: a message that
    // needs nothing higher comes back as 0.
    int32_t start;
    std::vector<std::pair<int, int32_t>> recipients;
    Extra extra;
    int32_t want;
  } kCases[] = {
      {"key transport by issuer and serial", 0, {{CMS_RECIPINFO_TRANS, 0}}, kNone, 0},
      {"key transport by key identifier", 0, {{CMS_RECIPINFO_TRANS, 2}}, kNone, 2},
      {"key agreement", 0, {{CMS_RECIPINFO_AGREE, 0}}, kNone, 2},
      {"key-encryption key", 0, {{CMS_RECIPINFO_KEK, 0}}, kNone, 2},
      {"password", 0, {{CMS_RECIPINFO_TRANS, 0}, {CMS_RECIPINFO_PASS, 0}}, kNone, 3},
      {"other recipient", 0, {{CMS_RECIPINFO_OTHER, 0}}, kNone, 3},
      {"originator info", 0, {{CMS_RECIPINFO_TRANS, 0}}, kOriginator, 2},
      {"unprotected attributes", 0, {{CMS_RECIPINFO_TRANS, 0}}, kUnprotected, 2},
      {"other certificate format", 0, {{CMS_RECIPINFO_PASS, 0}}, kOtherCert, 4},
      {"version 2 attribute certificate", 0, {{CMS_RECIPINFO_TRANS, 0}}, kV2Cert, 3},
      {"other revocation format", 0, {{CMS_RECIPINFO_TRANS, 0}}, kOtherCrl, 4},
      {"never lowered from 2", 2, {{CMS_RECIPINFO_TRANS, 0}}, kNone, 2},
      {"never lowered from 3", 3, {{CMS_RECIPINFO_TRANS, 0}}, kNone, 3},
      {"never lowered from 4", 4, {{CMS_RECIPINFO_TRANS, 0}}, kNone, 4},
      {"other values become 0", 1, {{CMS_RECIPINFO_TRANS, 0}}, kNone, 0},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    // Owns the structure along with what is pushed or attached below, so nothing has to be freed
    // one by one.
    qtest::ItemValue v(ASN1_item_new(CMS_EnvelopedData_it()), CMS_EnvelopedData_it());
    auto *env = v.as<CMS_EnvelopedData>();
    env->version = c.start;
    for (const auto &[type, ver] : c.recipients) sk_CMS_RecipientInfo_push(env->recipientInfos, recipient(type, ver));
    // An empty set counts as present: it is the pointer, not the number of attributes, that raises
    // the version to 2.
    if (c.extra == kUnprotected) env->unprotectedAttrs = sk_X509_ATTRIBUTE_new_null();
    // The certificate and revocation cases need originator info to hang on, which alone would give
    // 2; their expected 3 and 4 show that its contents are looked at.
    if (c.extra == kOriginator || c.extra == kOtherCert || c.extra == kV2Cert || c.extra == kOtherCrl)
      env->originatorInfo = reinterpret_cast<CMS_OriginatorInfo *>(ASN1_item_new(CMS_OriginatorInfo_it()));
    if (c.extra == kOtherCert || c.extra == kV2Cert) {
      auto *cc = reinterpret_cast<CMS_CertificateChoices *>(ASN1_item_new(CMS_CertificateChoices_it()));
      // Only the kind is set and the body stays empty, as the version depends on the kind alone.
      cc->type = c.extra == kOtherCert ? CMS_CERTCHOICE_OTHER : CMS_CERTCHOICE_V2ACERT;
      env->originatorInfo->certificates = sk_CMS_CertificateChoices_new_null();
      sk_CMS_CertificateChoices_push(env->originatorInfo->certificates, cc);
    }
    if (c.extra == kOtherCrl) {
      auto *rc = reinterpret_cast<CMS_RevocationInfoChoice *>(ASN1_item_new(CMS_RevocationInfoChoice_it()));
      rc->type = CMS_REVCHOICE_OTHER;
      env->originatorInfo->crls = sk_CMS_RevocationInfoChoice_new_null();
      sk_CMS_RevocationInfoChoice_push(env->originatorInfo->crls, rc);
    }
    cms_env_set_version(env);
    EXPECT_EQ(env->version, c.want);
  }
}

// Gathers the refusals shared by the recipient kinds, then a failing content stream, and last a
// finish call that must have no effect.
TEST(CmsEnv, FrameRefusals) {
  CiPtr sd(CMS_ContentInfo_new());
  ASSERT_EQ(CMS_SignedData_init(sd.get()), 1);
  ERR_clear_error();
  EXPECT_EQ(CMS_get0_RecipientInfos(sd.get()), nullptr);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_CONTENT_TYPE_NOT_ENVELOPED_DATA);

  // A DSA key opens no recipient kind.
  const auto dsa = qtest::read_vector("cms/signing/dsa_cert.der");
  // Decoding moves the pointer past what it read, so a separate variable is passed and is set
  // again for the next certificate.
  const unsigned char *p = dsa.data();
  X509 *cert = d2i_X509(nullptr, &p, static_cast<long>(dsa.size()));
  ASSERT_NE(cert, nullptr);
  CiPtr env(CMS_EnvelopedData_create(EVP_aes_128_cbc()));
  ERR_clear_error();
  EXPECT_EQ(CMS_add1_recipient_cert(env.get(), cert, 0), nullptr);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_NOT_SUPPORTED_FOR_THIS_KEY_TYPE);
  // The refusal must come before anything is added, or the message would carry a half-made
  // recipient.
  EXPECT_EQ(sk_CMS_RecipientInfo_num(CMS_get0_RecipientInfos(env.get())), 0);
  EXPECT_EQ(krvn_cms_pkey_get_ri_type(X509_get0_public_key(cert)), CMS_RECIPINFO_NONE);
  // Asking for the kind that stands for none is answered with no, so a key without a recipient
  // kind can't pass by matching it.
  EXPECT_EQ(krvn_cms_pkey_is_ri_type_supported(X509_get0_public_key(cert), CMS_RECIPINFO_NONE), 0);
  X509_free(cert);
  const auto ec = qtest::read_vector("cms/signing/p256_cert.der");
  p = ec.data();
  cert = d2i_X509(nullptr, &p, static_cast<long>(ec.size()));
  ASSERT_NE(cert, nullptr);
  EXPECT_EQ(krvn_cms_pkey_get_ri_type(X509_get0_public_key(cert)), CMS_RECIPINFO_AGREE);
  EXPECT_EQ(krvn_cms_pkey_is_ri_type_supported(X509_get0_public_key(cert), CMS_RECIPINFO_AGREE), 1);
  EXPECT_EQ(krvn_cms_pkey_is_ri_type_supported(X509_get0_public_key(cert), CMS_RECIPINFO_TRANS), 0);
  X509_free(cert);

  // Key agreement is opened per recipient-encrypted key, never here.
  qtest::ItemValue kari(reinterpret_cast<ASN1_VALUE *>(recipient(CMS_RECIPINFO_AGREE)), CMS_RecipientInfo_it());
  ERR_clear_error();
  EXPECT_EQ(CMS_RecipientInfo_decrypt(env.get(), kari.as<CMS_RecipientInfo>()), 0);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_UNSUPPORTED_RECIPIENTINFO_TYPE);
  EXPECT_EQ(CMS_RecipientInfo_get0_pkey_ctx(kari.as<CMS_RecipientInfo>()), nullptr);

  // A recipient that cannot wrap fails the content stream, which leaves
  // neither the made key nor the cipher behind.
  ASSERT_NE(CMS_add0_recipient_password(env.get(), 1, -1, -1, toolkit_copy(kPassword), -1, nullptr), nullptr);
  // Pushed after the password recipient, so the first wrap has already used a content key when
  // this one, which has no key of its own, fails.
  sk_CMS_RecipientInfo_push(CMS_get0_RecipientInfos(env.get()), recipient(CMS_RECIPINFO_KEK));
  ERR_clear_error();
  EXPECT_EQ(CMS_dataInit(env.get(), nullptr), nullptr);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_ERROR_SETTING_RECIPIENTINFO);
  // The queue was cleared beforehand, so its oldest entry is the cause, a missing key, and its
  // newest is the general failure reported by the frame.
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), CMS_R_NO_KEY);
  const CMS_EncryptedContentInfo *eci = krvn_cms_get0_env_enc_content(env.get());
  EXPECT_EQ(eci->key, nullptr);
  EXPECT_EQ(eci->cipher, nullptr);

  // Finishing a decrypting auth-enveloped message changes nothing.
  CiPtr made = password_message(EVP_aes_128_gcm(), EVP_aes_128_cbc(), true, 1);
  ASSERT_NE(made, nullptr);
  CiPtr back = qtest::decode_ci(der_of(made.get()));
  CMS_RecipientInfo *ri = sk_CMS_RecipientInfo_value(CMS_get0_RecipientInfos(back.get()), 0);
  ASSERT_EQ(CMS_RecipientInfo_set0_password(ri, toolkit_copy(kPassword), -1), 1);
  ASSERT_EQ(CMS_RecipientInfo_decrypt(back.get(), ri), 1);
  // Copied out first, since the call under test is the one that could overwrite the tag in the
  // message.
  const Bytes mac = qtest::octets(back->d.authEnvelopedData->mac);
  qtest::ChainPtr chain(CMS_dataInit(back.get(), nullptr));
  ASSERT_NE(chain, nullptr);
  // Called without reading any content from the chain, so it can't have a computed tag to store;
  // success here means that the decrypting side is left alone.
  EXPECT_EQ(krvn_cms_AuthEnvelopedData_final(back.get(), chain.get()), 1);
  EXPECT_EQ(qtest::octets(back->d.authEnvelopedData->mac), mac);
}

// ---- the independent peer: python3-asn1crypto with its own AES, GCM,
// PBKDF2 and key wrap ----

#ifdef QUORIX_SYSTEM_PYTHON3
const char kPeerKey[] = "00112233445566778899aabbccddeeff0f1e2d3c4b5a69788796a5b4c3d2e1f0";

// Builds a shell command from the arguments as they stand, so callers put quotes around the
// password, which contains spaces.
std::string peer(const std::string &args) {
  return std::string(QUORIX_SYSTEM_PYTHON3) + " " + QUORIX_VECTORS_DIR + "/pkcs7/make_enveloped.py " + args;
}

void write_file(const std::string &path, const Bytes &b) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), static_cast<long>(b.size()));
}

Bytes read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct PeerCase {
  const char *kind;  // the script's name for the message
  std::function<CiPtr()> make;
  // Passed to the script as it is: the key in hex for encrypted data, the password for the two
  // other kinds.
  std::string secret;
};

std::vector<PeerCase> peer_cases() {
  return {
      {"encrypted",
       [] {
         // 64 hex digits make the 32 bytes that AES-256 needs.
         const Bytes key = qtest::unhex(kPeerKey);
         CiPtr ci(CMS_ContentInfo_new());
         if (CMS_EncryptedData_set1_key(ci.get(), EVP_aes_256_cbc(), key.data(), key.size()) != 1 ||
             CMS_set_detached(ci.get(), 0) != 1 || !qtest::write_through(ci.get(), kContent))
           return CiPtr();
         return ci;
       },
       kPeerKey},
      {"password", [] { return password_message(EVP_aes_256_cbc(), EVP_aes_128_cbc(), false); }, kPassword},
      {"auth-password", [] { return password_message(EVP_aes_128_gcm(), EVP_aes_128_cbc(), true); }, kPassword},
  };
}

// Writes each message to a folder of its own and lets the script decrypt it, so an error that our
// writing and reading share would still show.
TEST(CmsPeer, OurMessagesOpenWithTheIndependentPeer) {
  qtest::TempFolder dir("cms_env_peer");
  for (const PeerCase &c : peer_cases()) {
    SCOPED_TRACE(c.kind);
    CiPtr ci = c.make();
    ASSERT_NE(ci, nullptr);
    const std::string msg = (dir.path() / (std::string(c.kind) + ".der")).string();
    write_file(msg, der_of(ci.get()));
    qtest::Run r = qtest::run(peer("cms-decrypt '" + c.secret + "' " + msg));
    if (r.out.find("No module named") != std::string::npos) GTEST_SKIP() << "python3-asn1crypto is not installed";
    ASSERT_EQ(r.rc, 0) << r.out;
    while (!r.out.empty() && (r.out.back() == '\n' || r.out.back() == '\r')) r.out.pop_back();
    // The script prints the content in hex, and the line end is taken off first because only
    // digits can be converted.
    EXPECT_EQ(qtest::unhex(r.out), kContent);
  }
}

// The opposite direction: the script makes each message from the same content and secret, and our
// side opens it.
TEST(CmsPeer, TheIndependentPeersMessagesOpenWithUs) {
  qtest::TempFolder dir("cms_env_peer");
  const std::string content = (dir.path() / "content.txt").string();
  write_file(content, kContent);
  for (const PeerCase &c : peer_cases()) {
    SCOPED_TRACE(c.kind);
    const std::string msg = (dir.path() / (std::string(c.kind) + ".der")).string();
    const qtest::Run r = qtest::run(peer(std::string("cms-make ") + c.kind + " '" + c.secret + "' " + content + " " + msg));
    if (r.out.find("No module named") != std::string::npos) GTEST_SKIP() << "python3-asn1crypto is not installed";
    ASSERT_EQ(r.rc, 0) << r.out;
    CiPtr ci = qtest::decode_ci(read_file(msg));
    ASSERT_NE(ci, nullptr);
    Opened o;
    // Encrypted data has no recipients, so the key is set directly and open_with isn't used. The
    // decrypt field then keeps its starting 0, which is why it is checked only in the other
    // branch.
    if (std::string(c.kind) == "encrypted") {
      const Bytes key = qtest::unhex(kPeerKey);
      // No cipher is named when opening, because the message already carries its identifier.
      ASSERT_EQ(CMS_EncryptedData_set1_key(ci.get(), nullptr, key.data(), key.size()), 1);
      o.content = qtest::read_through(ci.get(), &o.status);
    } else {
      o = open_with(ci.get(), c.secret);
      EXPECT_EQ(o.decrypt, 1);
    }
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.content, kContent);
  }
}
#endif

// The one-call decryption writes authenticated content only once its tag
// has verified: a tag, ciphertext or authenticated attribute changed leaves
// the output empty, though the whole ciphertext decrypted before the check.
TEST(CmsAuthEnveloped, NothingIsWrittenOnAFailedTag) {
  CiPtr made = password_message(EVP_aes_128_gcm(), EVP_aes_128_cbc(), true, 1);
  ASSERT_NE(made, nullptr);
  // Content of several reads, the last byte changed: every piece read
  // before the tag fails stays back too.
  Bytes long_text(9000);
  // Repeats the alphabet, so byte 0 is 'a' and byte 27 is 'b'. A lost or repeated piece would
  // shift the letters unless its length were a multiple of 26.
  for (size_t i = 0; i < long_text.size(); ++i) long_text[i] = static_cast<unsigned char>('a' + i % 26);
  CiPtr made_long = password_message(EVP_aes_128_gcm(), EVP_aes_128_cbc(), true, 1, long_text);
  ASSERT_NE(made_long, nullptr);
  struct Case {
    std::string what;
    Bytes der;
    std::function<void(CMS_AuthEnvelopedData *)> spoil;
    // Serves as both the expected output and the expected result: empty stands for a return of 0
    // with nothing written.
    Bytes content;  // what an intact message gives; empty: the tag fails
  };
  std::vector<Case> cases = {
      {"as made", der_of(made.get()), nullptr, kContent},
      {"as made, 9000 bytes", der_of(made_long.get()), nullptr, long_text},
      {"tag byte changed", der_of(made.get()), [](CMS_AuthEnvelopedData *a) { a->mac->data[0] ^= 0x01; }, {}},
      {"ciphertext byte changed", der_of(made.get()),
       [](CMS_AuthEnvelopedData *a) { a->authEncryptedContentInfo->encryptedContent->data[0] ^= 0x01; }, {}},
      {"last of 9000 ciphertext bytes changed", der_of(made_long.get()),
       [](CMS_AuthEnvelopedData *a) {
         ASN1_OCTET_STRING *enc = a->authEncryptedContentInfo->encryptedContent;
         // Damage at the very end leaves the earlier pieces decrypting to the right text, so only
         // holding them back keeps them out of the output.
         enc->data[enc->length - 1] ^= 0x01;
       },
       {}},
  };
#ifdef QUORIX_SYSTEM_PYTHON3
  // Our messages carry no authenticated attributes, so the peer makes one
  // whose tag covers them; its signing time is changed.
  qtest::TempFolder dir("cms_env_attrs");
  const std::string content = (dir.path() / "content.txt").string(), msg = (dir.path() / "attrs.der").string();
  write_file(content, kContent);
  const qtest::Run r = qtest::run(peer("cms-make auth-password-attrs '" + std::string(kPassword) + "' " + content + " " + msg));
  // Without the script's module only this case is dropped and the others still run, unlike in the
  // peer tests, which skip.
  if (r.out.find("No module named") == std::string::npos) {
    ASSERT_EQ(r.rc, 0) << r.out;
    Bytes der = read_file(msg);
    const Bytes time = qtest::text_bytes("260101000000Z");
    auto at = std::search(der.begin(), der.end(), time.begin(), time.end());
    ASSERT_NE(at, der.end());
    // Index 5 is the last digit of the day, so day 01 becomes 02. The length and the encoding stay
    // valid and the ciphertext is untouched, which leaves the tag as the only thing that can
    // notice.
    at[5] = '2';
    cases.push_back({"authenticated attribute changed", der, nullptr, {}});
  }
#endif
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CiPtr ci = qtest::decode_ci(c.der);
    ASSERT_NE(ci, nullptr);
    if (c.spoil) c.spoil(ci->d.authEnvelopedData);
    std::string pass(kPassword);
    // This call copies the password, so a local string is enough where the set0 form takes over a
    // toolkit buffer. It succeeds in the damaged cases too, as the recipient is intact.
    ASSERT_EQ(CMS_decrypt_set1_password(ci.get(), reinterpret_cast<unsigned char *>(pass.data()), -1), 1);
    qtest::BioPtr out = qtest::new_mem();
    // Key and certificate are null because the password has already unlocked the content key, and
    // the separate content is null because the message carries its own.
    const int rc = CMS_decrypt(ci.get(), nullptr, nullptr, nullptr, out.get(), CMS_BINARY);
    EXPECT_EQ(rc, c.content.empty() ? 0 : 1);
    // One comparison covers both outcomes: the full text for an intact message, and not a single
    // byte for a damaged one.
    EXPECT_EQ(qtest::mem_bytes(out.get()), c.content);
  }
}

}  // namespace
