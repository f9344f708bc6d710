// Key-encryption-key recipients: the RFC 3394 key wrap as the recipient
// applies it, whole messages under a shared key, the identifier and its
// comparison, and the refusals of lengths, algorithms and wrong keys.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "tests/cms/cms_fixture.h"

namespace {

using qtest::Bytes;
using qtest::CiPtr;

// Toolkit object numbers for the three AES key wraps. They go into CMS_add0_recipient_key as the
// algorithm and are compared with OBJ_obj2nid of a written identifier, so they must agree with the
// toolkit's object table.
constexpr int kAes128Wrap = 788;
constexpr int kAes192Wrap = 789;
constexpr int kAes256Wrap = 790;
const Bytes kContent = qtest::text_bytes("Content for a recipient holding a shared key-encryption key.");
const Bytes kKeyId = qtest::text_bytes("shared key 7");

std::vector<qtest::KatCase> rfc3394() {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/cms/kek/rfc3394.txt");
}

// With nid 0 the key length picks the wrap, so a 32-byte kek gives the 256-bit one. The add0 call
// takes over the key and identifier on success, which is why it gets copies and the caller's Bytes
// stay usable. The three trailing nulls mean no date and no other attribute.
CMS_RecipientInfo *add_kek(CMS_ContentInfo *ci, int nid, const Bytes &kek, const Bytes &id = kKeyId) {
  return CMS_add0_recipient_key(ci, nid, qtest::toolkit_bytes(kek), kek.size(), qtest::toolkit_bytes(id), id.size(),
                                nullptr, nullptr, nullptr);
}

// The result is borrowed from ci and must not be freed or used after it.
CMS_RecipientInfo *first_ri(CMS_ContentInfo *ci) { return sk_CMS_RecipientInfo_value(CMS_get0_RecipientInfos(ci), 0); }

// Copies the content key out so that it can be compared after ec changes. An envelope with no key
// yet gives empty Bytes.
Bytes content_key(CMS_ContentInfo *ci) {
  const CMS_EncryptedContentInfo *ec = krvn_cms_get0_env_enc_content(ci);
  return ec->key != nullptr ? Bytes(ec->key, ec->key + ec->keylen) : Bytes{};
}

// A message of kContent under AES-128-CBC for one recipient of kek, as it
// reads back from its DER.
CiPtr kek_message(const Bytes &kek) {
  CiPtr ci(CMS_EnvelopedData_create(EVP_aes_128_cbc()));
  // The recipient must be in place before the content is written, because opening the content
  // stream is what wraps the content key for the recipients present.
  if (ci == nullptr || add_kek(ci.get(), 0, kek) == nullptr) return nullptr;
  if (CMS_set_detached(ci.get(), 0) != 1 || !qtest::write_through(ci.get(), kContent)) return nullptr;
  // The decoded copy carries neither the kek nor the plain content key, so a test has to supply
  // the kek as a real receiver would.
  return qtest::decode_ci(qtest::message_der(ci.get()));
}

// Runs every vector both ways on one recipient: wrapping must give the published bytes, and the
// published bytes must unwrap to the vector's key.
TEST(CmsKek, Rfc3394VectorsThroughTheRecipient) {
  for (const auto &c : rfc3394()) {
    SCOPED_TRACE(c.where());
    const Bytes kek = qtest::unhex(c["Kek"]), key = qtest::unhex(c["Key"]), wrapped = qtest::unhex(c["Wrapped"]);
    CiPtr ci(CMS_EnvelopedData_create(EVP_aes_128_cbc()));
    CMS_RecipientInfo *ri = add_kek(ci.get(), 0, kek);
    ASSERT_NE(ri, nullptr);
    CMS_EncryptedContentInfo *ec = krvn_cms_get0_env_enc_content(ci.get());
    // A null cipher with key bytes stores those bytes as the content key. This replaces the random
    // key a stream would make and allows a length that AES-128-CBC would not use.
    ASSERT_EQ(krvn_cms_EncryptedContent_init(ec, nullptr, key.data(), key.size()), 1);
    ASSERT_EQ(CMS_RecipientInfo_encrypt(ci.get(), ri), 1);
    EXPECT_EQ(qtest::octets(ri->d.kekri->encryptedKey), wrapped);

    // The published wrapped key, unwrapped in place of another key.
    const Bytes other(4, 0);
    // Overwrites the content key with four zero bytes, so the last comparison passes only if the
    // unwrap really put the vector's key back.
    ASSERT_EQ(krvn_cms_EncryptedContent_init(ec, nullptr, other.data(), other.size()), 1);
    ASSERT_EQ(ASN1_OCTET_STRING_set(ri->d.kekri->encryptedKey, wrapped.data(), static_cast<int>(wrapped.size())), 1);
    // No key is set here, since the recipient still holds the kek it was added with.
    ASSERT_EQ(CMS_RecipientInfo_decrypt(ci.get(), ri), 1);
    EXPECT_EQ(content_key(ci.get()), key);
  }
}

TEST(CmsKek, MessageOpensWithTheSharedKey) {
  const Bytes kek(32, 0x3C);
  CiPtr ci = kek_message(kek);
  ASSERT_NE(ci, nullptr);
  CMS_RecipientInfo *ri = first_ri(ci.get());
  // A 16-byte content key under a 32-byte key: eight bytes of integrity
  // block more.
  EXPECT_EQ(ri->d.kekri->encryptedKey->length, 24);
  // Version 4 is fixed for this kind of recipient, and a recipient whose version is not 0 raises
  // the envelope to version 2.
  EXPECT_EQ(ri->d.kekri->version, 4);
  EXPECT_EQ(ci->d.envelopedData->version, 2);
  X509_ALGOR *alg = nullptr;
  ASN1_OCTET_STRING *id = nullptr;
  // Starts as a non-null dummy, so the null check further down proves that the accessor wrote to
  // it. Outputs passed as nullptr are skipped.
  ASN1_OBJECT *other = reinterpret_cast<ASN1_OBJECT *>(1);
  ASSERT_EQ(CMS_RecipientInfo_kekri_get0_id(ri, &alg, &id, nullptr, &other, nullptr), 1);
  EXPECT_EQ(OBJ_obj2nid(alg->algorithm), kAes256Wrap);
  // The AES wrap identifiers leave the parameter out altogether; an explicit NULL would fail here.
  EXPECT_EQ(alg->parameter, nullptr);
  EXPECT_EQ(qtest::octets(id), kKeyId);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(CMS_RecipientInfo_kekri_id_cmp(ri, kKeyId.data(), kKeyId.size()), 0);
  // Eleven of the twelve identifier bytes are a true prefix, so this fails if the comparison
  // ignores length.
  EXPECT_NE(CMS_RecipientInfo_kekri_id_cmp(ri, kKeyId.data(), kKeyId.size() - 1), 0);

  // The order matters: the key is set, the decrypt call unwraps the content key, and reading the
  // content then depends on that key.
  ASSERT_EQ(CMS_RecipientInfo_set0_key(ri, qtest::toolkit_bytes(kek), kek.size()), 1);
  ASSERT_EQ(CMS_RecipientInfo_decrypt(ci.get(), ri), 1);
  int status = 0;
  EXPECT_EQ(qtest::read_through(ci.get(), &status), kContent);
  EXPECT_EQ(status, 1);
}

TEST(CmsKek, DateAndOtherAttributeAreKept) {
  CiPtr ci(CMS_EnvelopedData_create(EVP_aes_128_cbc()));
  // The date, the object and the value are built by hand because the recipient takes them over,
  // along with the key and identifier copies. That is why no frees follow the call.
  ASN1_GENERALIZEDTIME *date = ASN1_GENERALIZEDTIME_new();
  ASSERT_EQ(ASN1_GENERALIZEDTIME_set_string(date, "20261230120000Z"), 1);
  ASN1_TYPE *value = ASN1_TYPE_new();
  ASN1_TYPE_set(value, V_ASN1_NULL, nullptr);
  const Bytes kek(16, 0x11);
  ASSERT_NE(CMS_add0_recipient_key(ci.get(), kAes128Wrap, qtest::toolkit_bytes(kek), kek.size(),
                                   qtest::toolkit_bytes(kKeyId), kKeyId.size(), date,
                                   OBJ_txt2obj("1.2.3.4", 1), value),
            nullptr);
  ASSERT_EQ(CMS_set_detached(ci.get(), 0), 1);
  ASSERT_TRUE(qtest::write_through(ci.get(), kContent));
  // The attributes are checked after a round trip through DER, which shows that they are encoded
  // and not merely kept in memory. What the accessor returns below still belongs to back.
  CiPtr back = qtest::decode_ci(qtest::message_der(ci.get()));
  ASN1_GENERALIZEDTIME *pdate = nullptr;
  ASN1_OBJECT *pother = nullptr;
  ASN1_TYPE *pvalue = nullptr;
  ASSERT_EQ(CMS_RecipientInfo_kekri_get0_id(first_ri(back.get()), nullptr, nullptr, &pdate, &pother, &pvalue), 1);
  ASSERT_NE(pdate, nullptr);
  // The string is built from data and length, so it does not rely on a terminating zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(pdate->data), static_cast<size_t>(pdate->length)),
            "20261230120000Z");
  char txt[32];
  // The final 1 asks for the dotted number, so the text does not depend on a registered name.
  OBJ_obj2txt(txt, sizeof txt, pother, 1);
  EXPECT_STREQ(txt, "1.2.3.4");
  ASSERT_NE(pvalue, nullptr);
  EXPECT_EQ(pvalue->type, V_ASN1_NULL);
}

// With nid 0 the length must fit one of the AES wraps, and 20 bytes fits none. With a wrap named,
// the length must be exactly that wrap's, so 24 bytes is refused for the 256-bit one although it
// suits the 192-bit one.
TEST(CmsKek, AddingRefusesLengthsAndAlgorithms) {
  const struct {
    const char *what;
    int nid;
    size_t keylen;
    int reason;
  } kCases[] = {
      {"chosen by a 20-byte length", 0, 20, CMS_R_INVALID_KEY_LENGTH},
      {"192-bit wrap with 16 bytes", kAes192Wrap, 16, CMS_R_INVALID_KEY_LENGTH},
      {"256-bit wrap with 24 bytes", kAes256Wrap, 24, CMS_R_INVALID_KEY_LENGTH},
      {"a content cipher's number", OBJ_sn2nid("AES-128-CBC"), 16, CMS_R_UNSUPPORTED_KEK_ALGORITHM},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    CiPtr ci(CMS_EnvelopedData_create(EVP_aes_128_cbc()));
    // Refused, the call takes nothing: these stay the test's (ASan sees a
    // block freed behind its back).
    Bytes key(c.keylen, 0x22), id = kKeyId;
    // Emptied so that the reason read afterwards can come only from this call.
    ERR_clear_error();
    EXPECT_EQ(CMS_add0_recipient_key(ci.get(), c.nid, key.data(), key.size(), id.data(), id.size(), nullptr, nullptr,
                                     nullptr),
              nullptr);
    EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), c.reason);
    // A refused recipient must not be left half built in the envelope's list.
    EXPECT_EQ(sk_CMS_RecipientInfo_num(CMS_get0_RecipientInfos(ci.get())), 0);
  }
  CiPtr sd(CMS_ContentInfo_new());
  ASSERT_EQ(CMS_SignedData_init(sd.get()), 1);
  // Sixteen bytes with nid 0 would be accepted in an envelope, so the content type is the one
  // thing left to refuse.
  Bytes key(16, 0x22);
  ERR_clear_error();
  EXPECT_EQ(CMS_add0_recipient_key(sd.get(), 0, key.data(), key.size(), nullptr, 0, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_CONTENT_TYPE_NOT_ENVELOPED_DATA);
}

// Opening fails with the reason of each fault and leaves the content key
// as it was.
TEST(CmsKek, OpeningRefusals) {
  const Bytes kek(32, 0x3C);
  const Bytes before(16, 0x77);
  const struct {
    const char *what;
    Bytes kek;         // empty: no key given
    int wrapped_len;   // -1: as made
    int reason;
  } kCases[] = {
      {"wrong value", Bytes(32, 0x3D), -1, CMS_R_UNWRAP_ERROR},
      {"16-byte key for the 256-bit wrap", Bytes(16, 0x3C), -1, CMS_R_INVALID_KEY_LENGTH},
      {"8-byte encrypted key", kek, 8, CMS_R_INVALID_ENCRYPTED_KEY_LENGTH},
      {"23-byte encrypted key", kek, 23, CMS_R_UNWRAP_ERROR},
      {"no key", Bytes{}, -1, CMS_R_NO_KEY},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    CiPtr ci = kek_message(kek);
    ASSERT_NE(ci, nullptr);
    CMS_RecipientInfo *ri = first_ri(ci.get());
    // Lowers just the recorded length of the 24 wrapped bytes. At 8 the length check refuses it;
    // 23 gets past that check but is no multiple of eight, so the unwrap itself fails.
    if (c.wrapped_len >= 0) ri->d.kekri->encryptedKey->length = c.wrapped_len;
    // An empty kek skips the call, leaving the decoded recipient without a key, which is the
    // CMS_R_NO_KEY case.
    if (!c.kek.empty()) {
      ASSERT_EQ(CMS_RecipientInfo_set0_key(ri, qtest::toolkit_bytes(c.kek), c.kek.size()), 1);
    }
    CMS_EncryptedContentInfo *ec = krvn_cms_get0_env_enc_content(ci.get());
    // Plants a known content key, so that a failed unwrap which overwrote or cleared it would show
    // in the last check.
    ASSERT_EQ(krvn_cms_EncryptedContent_init(ec, nullptr, before.data(), before.size()), 1);
    ERR_clear_error();
    EXPECT_EQ(CMS_RecipientInfo_decrypt(ci.get(), ri), 0);
    EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), c.reason);
    // The length is judged before any cipher is fetched or run.
    if (c.reason != CMS_R_UNWRAP_ERROR) {
      // This looks at the oldest queued error. A cipher that had been tried and had failed would
      // have left its own library's entry there first.
      EXPECT_EQ(ERR_GET_LIB(ERR_peek_error()), ERR_LIB_CMS);
    }
    EXPECT_EQ(content_key(ci.get()), before);
  }
}

TEST(CmsKek, AccessorsRefuseOtherKinds) {
  CiPtr ci(CMS_EnvelopedData_create(EVP_aes_128_cbc()));
  CMS_RecipientInfo *kek = add_kek(ci.get(), 0, Bytes(16, 1));
  ASSERT_NE(kek, nullptr);
  ERR_clear_error();
  // The null certificate is never reached, because the recipient's kind is judged first. The -2
  // keeps a wrong kind apart from the 0 that means a match.
  EXPECT_EQ(CMS_RecipientInfo_ktri_cert_cmp(kek, nullptr), -2);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_NOT_KEY_TRANSPORT);
  ERR_clear_error();
  EXPECT_EQ(CMS_RecipientInfo_ktri_get0_algs(kek, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_NOT_KEY_TRANSPORT);
  ERR_clear_error();
  EXPECT_EQ(CMS_RecipientInfo_ktri_get0_signer_id(kek, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(CMS_RecipientInfo_set0_pkey(kek, nullptr), 0);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_NOT_KEY_TRANSPORT);

  unsigned char pass[] = "pw";
  // A password recipient in the same envelope stands in for the wrong kind. The -1 values and the
  // null cipher leave its algorithms at their defaults.
  CMS_RecipientInfo *pw =
      CMS_add0_recipient_password(ci.get(), 1, -1, -1, qtest::toolkit_bytes(qtest::text_bytes("pw")), 2, nullptr);
  ASSERT_NE(pw, nullptr);
  ERR_clear_error();
  EXPECT_EQ(CMS_RecipientInfo_kekri_id_cmp(pw, pass, 2), -2);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_NOT_KEK);
  ERR_clear_error();
  EXPECT_EQ(CMS_RecipientInfo_kekri_get0_id(pw, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(CMS_RecipientInfo_set0_key(pw, nullptr, 0), 0);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_NOT_KEK);
}

// ---- the independent peer: python3-asn1crypto with its own AES and
// RFC 3394 wrap ----

#ifdef QUORIX_SYSTEM_PYTHON3
std::string peer(const std::string &args) {
  return std::string(QUORIX_SYSTEM_PYTHON3) + " " + QUORIX_VECTORS_DIR + "/pkcs7/make_enveloped.py " + args;
}

TEST(CmsKekPeer, BothWays) {
  qtest::TempFolder dir("cms_kek_peer");
  // Through nid 0 these lengths bring in the 128, 192 and 256-bit wraps in turn.
  for (const size_t len : {16u, 24u, 32u}) {
    SCOPED_TRACE(len);
    Bytes kek(len);
    // Gives A0, A1, A2 and so on, up to AF for 16 bytes and BF for 32. No two bytes are equal, so
    // swapped or dropped bytes would change the key.
    for (size_t i = 0; i < len; ++i) kek[i] = static_cast<unsigned char>(0xA0 + i);
    const std::string secret = qtest::hex(kek.data(), kek.size());
    CiPtr ours = kek_message(kek);
    ASSERT_NE(ours, nullptr);
    qtest::Run r =
        qtest::run(peer("cms-decrypt " + secret + " " + qtest::write_file(dir, "ours.der", qtest::message_der(ours.get()))));
    // Must come before the exit code check, or a machine without the module would fail instead of
    // skipping. The skip ends the whole test, not just this length.
    if (r.out.find("No module named") != std::string::npos) GTEST_SKIP() << "python3-asn1crypto is not installed";
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_EQ(r.out, qtest::hex(kContent.data(), kContent.size()) + "\n");

    const std::string theirs = (dir.path() / "theirs.der").string();
    r = qtest::run(peer("cms-make kek " + secret + " " + qtest::write_file(dir, "content", kContent) + " " + theirs));
    ASSERT_EQ(r.rc, 0) << r.out;
    // Binary mode keeps the DER bytes from being translated on platforms that convert line ends.
    std::ifstream in(theirs, std::ios::binary);
    CiPtr ci = qtest::decode_ci(Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    ASSERT_NE(ci, nullptr);
    CMS_RecipientInfo *ri = first_ri(ci.get());
    // The peer writes an identifier of its own, so this compares against that text and not kKeyId.
    const Bytes id = qtest::text_bytes("peer kek");
    EXPECT_EQ(CMS_RecipientInfo_kekri_id_cmp(ri, id.data(), id.size()), 0);
    ASSERT_EQ(CMS_RecipientInfo_set0_key(ri, qtest::toolkit_bytes(kek), kek.size()), 1);
    ASSERT_EQ(CMS_RecipientInfo_decrypt(ci.get(), ri), 1);
    int status = 0;
    EXPECT_EQ(qtest::read_through(ci.get(), &status), kContent);
    EXPECT_EQ(status, 1);
  }
}
#endif

}  // namespace
