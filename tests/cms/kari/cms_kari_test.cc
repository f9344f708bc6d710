// Key-agreement recipients over EC (P-256, P-384) and X9.42 DH keys: the
// ephemeral originator key and the scheme and wrap identifiers each
// setting writes, messages opened again, the accessors, and the refusals
// of what cannot be encrypted or of a hostile originator key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "include/korvane/dh.h"
#include "include/korvane/ec.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "tests/cms/cms_fixture.h"
#include "tests/support/failing_alloc.h"
#include "tests/support/fresh_opener.h"
#include "tests/support/pkey_owners.h"

namespace {

using qtest::Bytes;
using qtest::CiPtr;
using qtest::Signer;

// Key and certificate come from this test's own vectors; the name picks the key type and curve, as
// in "p384" or "dh".
Signer holder(const std::string &name) { return qtest::holder_at("cms/kari/" + name); }

Bytes content() { return qtest::text_bytes("agreed upon, wrapped, and sent\n"); }

// The pointer belongs to the message and is valid only as long as that lives.
CMS_RecipientInfo *first_ri(CMS_ContentInfo *ci) { return sk_CMS_RecipientInfo_value(CMS_get0_RecipientInfos(ci), 0); }

std::string object_name(const ASN1_OBJECT *o) { return o != nullptr ? OBJ_nid2sn(OBJ_obj2nid(o)) : "(none)"; }

// The wrap identifier a key-encryption algorithm carries.
std::string wrap_name(const X509_ALGOR *kekalg) {
  // The parameter is a union, so its type is checked before the sequence member is read. The wrap
  // algorithm sits there still encoded, as an AlgorithmIdentifier of its own.
  if (kekalg->parameter == nullptr || kekalg->parameter->type != V_ASN1_SEQUENCE) return "(no sequence)";
  // The decoder advances the pointer it gets; a copy keeps the stored data pointer where it is.
  const unsigned char *p = kekalg->parameter->value.sequence->data;
  X509_ALGOR *wrap = d2i_X509_ALGOR(nullptr, &p, kekalg->parameter->value.sequence->length);
  const std::string name = wrap != nullptr ? object_name(wrap->algorithm) : "(undecodable)";
  // The name was copied into a string first, so nothing refers to the decoded object any more.
  X509_ALGOR_free(wrap);
  return name;
}

// Every reason of the CMS library still queued, oldest first; the queue
// is emptied.
std::vector<int> cms_reasons() {
  std::vector<int> out;
  // ERR_get_error removes what it returns, so entries of other libraries are dropped as well and
  // not only skipped.
  for (unsigned long e; (e = ERR_get_error()) != 0;)
    if (ERR_GET_LIB(e) == ERR_LIB_CMS) out.push_back(ERR_GET_REASON(e));
  return out;
}

// A step on the recipient's derive context before the content is
// encrypted.
using Tweak = bool (*)(EVP_PKEY_CTX *);
// Each tweak returns false when its setting is refused, and message_for then gives up with null.
bool no_tweak(EVP_PKEY_CTX *) { return true; }
// P-256 and P-384 have cofactor 1, so the shared secret is the same in either mode; what changes
// is the scheme identifier the message names.
bool cofactor(EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_ecdh_cofactor_mode(c, 1) > 0; }
bool ecdh_sha256(EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_ecdh_kdf_md(c, EVP_sha256()) > 0; }
bool ecdh_sha512_cofactor(EVP_PKEY_CTX *c) {
  return cofactor(c) && EVP_PKEY_CTX_set_ecdh_kdf_md(c, EVP_sha512()) > 0;
}
// Fixes the KDF type before encryption sets up its own; the refusal test expects no message to
// come of it.
bool ecdh_x963_preset(EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_ecdh_kdf_type(c, EVP_PKEY_ECDH_KDF_X9_63) > 0; }
// The DH rows below name id-smime-alg-ESDH, whose KDF digest is SHA-1, so a message with this
// digest is expected to fail.
bool dh_sha256(EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dh_kdf_md(c, EVP_sha256()) > 0; }

// An enveloped (auth-enveloped for an AEAD cipher) message for one
// recipient, written and read back; null when any step fails.
CiPtr message_for(X509 *recip, const EVP_CIPHER *cipher, Tweak tweak = no_tweak, unsigned int flags = 0,
                  const char *ukm = nullptr) {
  // An AEAD cipher needs the authenticated container, which has room for the tag; the recipient is
  // added in the same way to both.
  const bool aead = (EVP_CIPHER_get_flags(cipher) & EVP_CIPH_FLAG_AEAD_CIPHER) != 0;
  CiPtr ci(aead ? CMS_AuthEnvelopedData_create(cipher) : CMS_EnvelopedData_create(cipher));
  if (ci == nullptr) return nullptr;
  CMS_RecipientInfo *ri = CMS_add1_recipient_cert(ci.get(), recip, flags);
  // The derive context must be set up now: writing the content derives the key-encryption key and
  // records the scheme in the message.
  if (ri == nullptr || !tweak(CMS_RecipientInfo_get0_pkey_ctx(ri))) return nullptr;
  if (ukm != nullptr) {
    // Set directly in the structure, and before the content is written, because the keying
    // material is an input of the derivation that happens then.
    ri->d.kari->ukm = ASN1_OCTET_STRING_new();
    ASN1_OCTET_STRING_set(ri->d.kari->ukm, reinterpret_cast<const unsigned char *>(ukm),
                          static_cast<int>(std::strlen(ukm)));
  }
  // Turning detached off makes the message carry its encrypted content, which open_with relies on
  // since it passes none.
  if (CMS_set_detached(ci.get(), 0) != 1 || !qtest::write_through(ci.get(), content())) return nullptr;
  // Encoding and decoding again means that later checks see what is in the bytes and nothing left
  // over in memory from encryption.
  return qtest::decode_ci(qtest::message_der(ci.get()));
}

// What CMS_decrypt gives for the message with the holder's key.
struct Opened {
  int rc = 0;
  Bytes content;
};
Opened open_with(CMS_ContentInfo *ci, const Signer &h, unsigned int flags = 0) {
  Opened o;
  qtest::BioPtr out = qtest::new_mem();
  // The certificate selects the recipient entry, and the key then opens it. The content is copied
  // out whatever the result, so a test can also look at what a failure produced.
  o.rc = CMS_decrypt(ci, h.key.get(), h.cert.get(), nullptr, out.get(), flags);
  o.content = qtest::mem_bytes(out.get());
  return o;
}

TEST(CmsKari, EachSettingWritesItsSchemeAndWrapAndOpens) {
  // The scheme follows the key type, the cofactor mode and the KDF digest. The wrap follows the
  // content cipher: AES-192 gives id-aes192-wrap, triple DES the 3DES wrap.
  const struct {
    const char *holder;
    const EVP_CIPHER *(*cipher)();
    Tweak tweak;
    const char *scheme;
    const char *wrap;
    // Length of an uncompressed point, one format byte and two coordinates: 1 + 2 * 32 = 65 for
    // P-256 and 1 + 2 * 48 = 97 for P-384. Zero marks the DH rows, which skip the point checks.
    int point_len;
  } kCases[] = {
      {"p256", EVP_aes_128_cbc, no_tweak, "dhSinglePass-stdDH-sha1kdf-scheme", "id-aes128-wrap", 65},
      {"p256", EVP_aes_128_cbc, cofactor, "dhSinglePass-cofactorDH-sha1kdf-scheme", "id-aes128-wrap", 65},
      {"p256", EVP_aes_128_cbc, ecdh_sha256, "dhSinglePass-stdDH-sha256kdf-scheme", "id-aes128-wrap", 65},
      {"p384", EVP_aes_192_cbc, no_tweak, "dhSinglePass-stdDH-sha1kdf-scheme", "id-aes192-wrap", 97},
      {"p384", EVP_des_ede3_cbc, ecdh_sha512_cofactor, "dhSinglePass-cofactorDH-sha512kdf-scheme",
       "id-smime-alg-CMS3DESwrap", 97},
      {"p256", EVP_aes_256_gcm, no_tweak, "dhSinglePass-stdDH-sha1kdf-scheme", "id-aes256-wrap", 65},
      {"dh", EVP_aes_128_cbc, no_tweak, "id-smime-alg-ESDH", "id-aes128-wrap", 0},
      {"dh", EVP_des_ede3_cbc, no_tweak, "id-smime-alg-ESDH", "id-smime-alg-CMS3DESwrap", 0},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(std::string(c.holder) + " " + EVP_CIPHER_get0_name(c.cipher()) + " " + c.scheme);
    const Signer h = holder(c.holder);
    ASSERT_NE(h.key, nullptr);
    CiPtr ci = message_for(h.cert.get(), c.cipher(), c.tweak);
    ASSERT_NE(ci, nullptr);
    CMS_RecipientInfo *ri = first_ri(ci.get());
    ASSERT_EQ(CMS_RecipientInfo_type(ri), CMS_RECIPINFO_AGREE);
    X509_ALGOR *kekalg = nullptr;
    ASSERT_EQ(CMS_RecipientInfo_kari_get0_alg(ri, &kekalg, nullptr), 1);
    EXPECT_EQ(object_name(kekalg->algorithm), c.scheme);
    EXPECT_EQ(wrap_name(kekalg), c.wrap);

    // The originator is the ephemeral key, given whole, on the recipient's
    // domain parameters, its algorithm without parameters.
    X509_ALGOR *pubalg = nullptr;
    ASN1_BIT_STRING *pub = nullptr;
    ASSERT_EQ(CMS_RecipientInfo_kari_get0_orig_id(ri, &pubalg, &pub, nullptr, nullptr, nullptr), 1);
    ASSERT_NE(pub, nullptr);
    // Read from the structure itself: the originator must be given as a public key, not as the
    // name of a certificate.
    EXPECT_EQ(ri->d.kari->originator->type, CMS_OIK_PUBKEY);
    EXPECT_EQ(pubalg->parameter, nullptr);
    const bool ec = c.point_len != 0;
    EXPECT_EQ(object_name(pubalg->algorithm), ec ? "id-ecPublicKey" : "dhpublicnumber");
    if (ec) {
      EXPECT_EQ(pub->length, c.point_len);
      // An empty key receives only the recipient's curve, and then the point from the message.
      // Setting it succeeds only if the point lies on that curve.
      qtest::Pkey on_curve(EVP_PKEY_new());
      ASSERT_EQ(EVP_PKEY_copy_parameters(on_curve.get(), h.key.get()), 1);
      EXPECT_EQ(EVP_PKEY_set1_encoded_public_key(on_curve.get(), pub->data, static_cast<size_t>(pub->length)), 1);
    }

    const Opened o = open_with(ci.get(), h);
    EXPECT_EQ(o.rc, 1);
    EXPECT_EQ(o.content, content());
  }
}

// A wrap cipher the caller sets on the recipient's wrap context is used
// whatever the content cipher; one that is not a wrap cipher is refused.
TEST(CmsKari, CallerChosenWrapCipher) {
  const Signer h = holder("p256");
  // Both ciphers have a 256-bit key and differ in mode, so the second round shows that it is the
  // mode that gets a cipher refused.
  for (const bool wrap_mode : {true, false}) {
    SCOPED_TRACE(wrap_mode);
    CiPtr ci(CMS_EnvelopedData_create(EVP_aes_128_cbc()));
    CMS_RecipientInfo *ri = CMS_add1_recipient_cert(ci.get(), h.cert.get(), 0);
    ASSERT_NE(ri, nullptr);
    EVP_CIPHER_CTX *wctx = CMS_RecipientInfo_kari_get0_ctx(ri);
    // Only the cipher is chosen here; the key is null because it does not exist until the key
    // agreement has run.
    ASSERT_EQ(EVP_EncryptInit_ex(wctx, wrap_mode ? EVP_aes_256_wrap() : EVP_aes_256_cbc(), nullptr, nullptr,
                                 nullptr),
              1);
    ASSERT_EQ(CMS_set_detached(ci.get(), 0), 1);
    const bool written = qtest::write_through(ci.get(), content());
    // The unsuitable cipher is accepted by the init call above and turned down only when the
    // content is written.
    EXPECT_EQ(written, wrap_mode);
    ERR_clear_error();
    if (!written) continue;
    CiPtr back = qtest::decode_ci(qtest::message_der(ci.get()));
    X509_ALGOR *kekalg = nullptr;
    ASSERT_EQ(CMS_RecipientInfo_kari_get0_alg(first_ri(back.get()), &kekalg, nullptr), 1);
    // The content cipher is AES-128, which by itself would lead to id-aes128-wrap, so the 256-bit
    // name proves the caller's choice was kept.
    EXPECT_EQ(wrap_name(kekalg), "id-aes256-wrap");
    EXPECT_EQ(open_with(back.get(), h).content, content());
  }
}

TEST(CmsKari, IdentifiersAndAccessors) {
  const Signer h = holder("p256");
  const Signer other = holder("p256b");
  // Flags of 0 name the recipient by issuer and serial number, CMS_USE_KEYID by the certificate's
  // subject key identifier.
  for (const unsigned int flags : {0U, static_cast<unsigned int>(CMS_USE_KEYID)}) {
    SCOPED_TRACE(flags);
    CiPtr ci(CMS_EnvelopedData_create(EVP_aes_128_cbc()));
    CMS_RecipientInfo *ri = CMS_add1_recipient_cert(ci.get(), h.cert.get(), flags);
    ASSERT_NE(ri, nullptr);
    // Nothing names the originator before encryption.
    X509_ALGOR *alg = reinterpret_cast<X509_ALGOR *>(1);
    // The pointers start at a non-null value that is never dereferenced, so finding null
    // afterwards shows that the call cleared each of them although it returned 0.
    ASN1_BIT_STRING *pub = reinterpret_cast<ASN1_BIT_STRING *>(1);
    ASN1_OCTET_STRING *keyid = reinterpret_cast<ASN1_OCTET_STRING *>(1);
    X509_NAME *issuer = reinterpret_cast<X509_NAME *>(1);
    ASN1_INTEGER *sno = reinterpret_cast<ASN1_INTEGER *>(1);
    EXPECT_EQ(CMS_RecipientInfo_kari_get0_orig_id(ri, &alg, &pub, &keyid, &issuer, &sno), 0);
    EXPECT_TRUE(alg == nullptr && pub == nullptr && keyid == nullptr && issuer == nullptr && sno == nullptr);
    // -1 says that no originator is named yet; a recipient of another kind gives -2 further down.
    EXPECT_EQ(CMS_RecipientInfo_kari_orig_id_cmp(ri, h.cert.get()), -1);
    EXPECT_NE(CMS_RecipientInfo_kari_get0_ctx(ri), nullptr);

    KORVANE_STACK_OF(CMS_RecipientEncryptedKey) *reks = CMS_RecipientInfo_kari_get0_reks(ri);
    // One certificate was added, so the entry holds one encrypted key, already tied to that
    // certificate before anything is encrypted.
    ASSERT_EQ(sk_CMS_RecipientEncryptedKey_num(reks), 1);
    CMS_RecipientEncryptedKey *rek = sk_CMS_RecipientEncryptedKey_value(reks, 0);
    EXPECT_EQ(CMS_RecipientEncryptedKey_cert_cmp(rek, h.cert.get()), 0);
    EXPECT_NE(CMS_RecipientEncryptedKey_cert_cmp(rek, other.cert.get()), 0);
    ASN1_GENERALIZEDTIME *tm = nullptr;
    CMS_OtherKeyAttribute *oka = nullptr;
    // The identifier has two forms, and the outputs of the form not in use must be null. The
    // values handed out belong to the entry and are not freed here.
    ASSERT_EQ(CMS_RecipientEncryptedKey_get0_id(rek, &keyid, &tm, &oka, &issuer, &sno), 1);
    if (flags == 0) {
      EXPECT_EQ(keyid, nullptr);
      ASSERT_NE(issuer, nullptr);
      EXPECT_EQ(X509_NAME_compare(issuer, X509_get0_issuer_name(h.cert.get())), 0);
      EXPECT_EQ(ASN1_INTEGER_cmp(sno, X509_get0_serial_number(h.cert.get())), 0);
    } else {
      EXPECT_TRUE(issuer == nullptr && sno == nullptr && tm == nullptr && oka == nullptr);
      ASSERT_NE(keyid, nullptr);
      EXPECT_EQ(ASN1_OCTET_STRING_cmp(keyid, X509_get0_subject_key_id(h.cert.get())), 0);
    }
  }

  // Another kind of recipient is refused by each accessor with its value.
  const Signer rsa = qtest::signer("rsa");
  // An RSA certificate leads to a key-transport recipient, which has none of the key-agreement
  // fields.
  CiPtr ci(CMS_EnvelopedData_create(EVP_aes_128_cbc()));
  CMS_RecipientInfo *ktri = CMS_add1_recipient_cert(ci.get(), rsa.cert.get(), 0);
  ASSERT_NE(ktri, nullptr);
  ERR_clear_error();
  EXPECT_EQ(CMS_RecipientInfo_kari_get0_alg(ktri, nullptr, nullptr), 0);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_NOT_KEY_AGREEMENT);
  EXPECT_EQ(CMS_RecipientInfo_kari_get0_reks(ktri), nullptr);
  EXPECT_EQ(CMS_RecipientInfo_kari_get0_orig_id(ktri, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  // Zero would mean a match, so the refusal needs a value of its own, distinct also from the -1
  // for an unnamed originator.
  EXPECT_EQ(CMS_RecipientInfo_kari_orig_id_cmp(ktri, rsa.cert.get()), -2);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_NOT_KEY_AGREEMENT);
  EXPECT_EQ(CMS_RecipientInfo_kari_get0_ctx(ktri), nullptr);
}

TEST(CmsKari, StaticOriginatorIsNamedButNotEncrypted) {
  const Signer h = holder("p256");
  const Signer orig = holder("p256b");
  for (const unsigned int flags : {0U, static_cast<unsigned int>(CMS_USE_ORIGINATOR_KEYID)}) {
    SCOPED_TRACE(flags);
    CiPtr ci(CMS_EnvelopedData_create(EVP_aes_128_cbc()));
    // With both a key and a certificate for the originator, the entry names that certificate
    // instead of carrying an ephemeral public key.
    CMS_RecipientInfo *ri = CMS_add1_recipient(ci.get(), h.cert.get(), orig.key.get(), orig.cert.get(), flags);
    ASSERT_NE(ri, nullptr);
    // The flag chooses how the originator is named, independently of how the recipient is; the
    // comparison on the next line must work for both forms.
    EXPECT_EQ(ri->d.kari->originator->type, flags == 0 ? CMS_OIK_ISSUER_SERIAL : CMS_OIK_KEYIDENTIFIER);
    EXPECT_EQ(CMS_RecipientInfo_kari_orig_id_cmp(ri, orig.cert.get()), 0);
    EXPECT_NE(CMS_RecipientInfo_kari_orig_id_cmp(ri, h.cert.get()), 0);
    // Cleared so that the reasons collected below come from the attempt to encrypt.
    ERR_clear_error();
    ASSERT_EQ(CMS_set_detached(ci.get(), 0), 1);
    EXPECT_FALSE(qtest::write_through(ci.get(), content()));
    const std::vector<int> r = cms_reasons();
    // Searched for anywhere in the list, since the steps around the failing one may queue reasons
    // of their own.
    EXPECT_NE(std::find(r.begin(), r.end(), CMS_R_ERROR_UNSUPPORTED_STATIC_KEY_AGREEMENT), r.end());
  }
}

TEST(CmsKari, RefusedAtCreationOrEncryption) {
  const Signer ec = holder("p256");
  const Signer dh = holder("dh");
  // An originator key alone is not enough to name the originator.
  {
    CiPtr ci(CMS_EnvelopedData_create(EVP_aes_128_cbc()));
    EXPECT_EQ(CMS_add1_recipient(ci.get(), ec.cert.get(), ec.key.get(), nullptr, 0), nullptr);
    // The refused recipient must not stay behind half built: the list is still empty.
    EXPECT_EQ(sk_CMS_RecipientInfo_num(CMS_get0_RecipientInfos(ci.get())), 0);
  }
  const struct {
    const char *what;
    X509 *recip;
    Tweak tweak;
  } kCases[] = {
      {"ECDH KDF type X9.63 set beforehand", ec.cert.get(), ecdh_x963_preset},
      {"DH with a SHA-256 KDF digest", dh.cert.get(), dh_sha256},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    // message_for gives null whether the setting or the encryption is refused, so these rows fix
    // only that no message comes out.
    EXPECT_EQ(message_for(c.recip, EVP_aes_128_cbc(), c.tweak), nullptr);
    ERR_clear_error();
  }
}

// A message for the holder whose originator key is then changed by edit;
// what opening it leaves queued.
using Edit = void (*)(CMS_OriginatorPublicKey *);
void integer_parameter(CMS_OriginatorPublicKey *k) {
  ASN1_INTEGER *i = ASN1_INTEGER_new();
  ASN1_INTEGER_set(i, 7);
  // X509_ALGOR_set0 takes over both values and frees the old ones. The object is duplicated first
  // because the one passed in would otherwise be the one being freed.
  X509_ALGOR_set0(k->algorithm, OBJ_dup(k->algorithm->algorithm), V_ASN1_INTEGER, i);
}
void named_curve_parameter(CMS_OriginatorPublicKey *k) {
  // The curve object comes from the library's own table and is handed over without a copy, as
  // freeing a table entry does nothing.
  X509_ALGOR_set0(k->algorithm, OBJ_dup(k->algorithm->algorithm), V_ASN1_OBJECT, OBJ_nid2obj(415));
}
void null_parameter(CMS_OriginatorPublicKey *k) {
  X509_ALGOR_set0(k->algorithm, OBJ_dup(k->algorithm->algorithm), V_ASN1_NULL, nullptr);
}
// Flips the lowest bit of the last byte, which belongs to the y coordinate. For a given x only two
// y values fit the curve, so the altered point practically never does.
void off_curve_point(CMS_OriginatorPublicKey *k) { k->publicKey->data[k->publicKey->length - 1] ^= 1; }

TEST(CmsKari, OriginatorKeyAsReceived) {
  const struct {
    const char *what;
    const char *holder;
    Edit edit;
    int rc;
    // An empty list is also a check: a message that opens must leave none of the originator
    // reasons queued.
    std::vector<int> reasons;  // the CMS reasons queued, in order
  } kCases[] = {
      {"named-curve parameter builds the peer on that curve", "p256", named_curve_parameter, 1, {}},
      {"NULL parameter takes the recipient's curve", "p256", null_parameter, 1, {}},
      {"INTEGER parameter", "p256", integer_parameter, 0, {CMS_R_DECODE_ERROR, CMS_R_PEER_KEY_ERROR}},
      {"point not on the curve", "p256", off_curve_point, 0, {CMS_R_PEER_KEY_ERROR}},
      {"DH originator with NULL parameter", "dh", null_parameter, 1, {}},
      {"DH originator with an INTEGER parameter", "dh", integer_parameter, 0, {CMS_R_PEER_KEY_ERROR}},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    const Signer h = holder(c.holder);
    CiPtr made = message_for(h.cert.get(), EVP_aes_128_cbc());
    ASSERT_NE(made, nullptr);
    // The edit is made on the decoded message, which is then encoded again, so that the opener
    // meets the changed key as received bytes.
    c.edit(first_ri(made.get())->d.kari->originator->d.originatorKey);
    CiPtr ci = qtest::decode_ci(qtest::message_der(made.get()));
    ASSERT_NE(ci, nullptr);
    // Making and editing the message may have queued errors; only those from opening are to be
    // compared.
    ERR_clear_error();
    const Opened o = open_with(ci.get(), h);
    EXPECT_EQ(o.rc, c.rc);
    if (c.rc == 1) {
      EXPECT_EQ(o.content, content());
    }
    const std::vector<int> r = cms_reasons();
    std::vector<int> named;
    // Decryption may queue general reasons on top, so the list is cut down to those about the
    // originator key and the shared information. CMS_R_SHARED_INFO_ERROR is in no row, so its
    // appearance would fail the test.
    for (int x : r)
      if (x == CMS_R_DECODE_ERROR || x == CMS_R_PEER_KEY_ERROR || x == CMS_R_SHARED_INFO_ERROR) named.push_back(x);
    EXPECT_EQ(named, c.reasons);
  }
}

TEST(CmsKari, WrongHolderOrUnknownSchemeFails) {
  const Signer h = holder("p256");
  const Signer other = holder("p256b");
  CiPtr ci = message_for(h.cert.get(), EVP_aes_128_cbc());
  ASSERT_NE(ci, nullptr);
  // A key whose certificate the message does not name has no recipient
  // entry to try, and another curve's key cannot agree at all.
  EXPECT_EQ(open_with(ci.get(), other).rc, 0);
  ERR_clear_error();
  qtest::BioPtr out = qtest::new_mem();
  // With no certificate there is no identifier to match, so the key itself is tried on the
  // recipient entry. It must fail there too, and leave nothing in the output.
  EXPECT_EQ(CMS_decrypt(ci.get(), other.key.get(), nullptr, nullptr, out.get(), 0), 0);
  EXPECT_TRUE(qtest::mem_bytes(out.get()).empty());
  ERR_clear_error();
  // A scheme object outside the table is a KDF parameter error.
  X509_ALGOR *kekalg = nullptr;
  // The algorithm handed out is the message's own, so changing it below changes what the next
  // decryption reads.
  CMS_RecipientInfo_kari_get0_alg(first_ri(ci.get()), &kekalg, nullptr);
  // The structure owns its object, so the old one is released before the field is pointed at
  // another.
  ASN1_OBJECT_free(kekalg->algorithm);
  kekalg->algorithm = OBJ_nid2obj(672);
  EXPECT_EQ(open_with(ci.get(), h).rc, 0);
  const std::vector<int> r = cms_reasons();
  // Two reasons are expected for one failure: the unknown scheme itself, and the wider step of
  // setting up the shared information that it broke.
  EXPECT_NE(std::find(r.begin(), r.end(), CMS_R_KDF_PARAMETER_ERROR), r.end());
  EXPECT_NE(std::find(r.begin(), r.end(), CMS_R_SHARED_INFO_ERROR), r.end());
}

// The user keying material goes into the KDF: changed in transit, the
// recipient no longer opens.
TEST(CmsKari, UserKeyingMaterialKeysTheDerivation) {
  // EC and DH build their shared information differently, so the keying material is checked for
  // both.
  for (const char *name : {"p256", "dh"}) {
    SCOPED_TRACE(name);
    const Signer h = holder(name);
    CiPtr ci = message_for(h.cert.get(), EVP_aes_128_cbc(), no_tweak, 0, "keying material");
    ASSERT_NE(ci, nullptr);
    ASN1_OCTET_STRING *ukm = nullptr;
    ASSERT_EQ(CMS_RecipientInfo_kari_get0_alg(first_ri(ci.get()), nullptr, &ukm), 1);
    ASSERT_NE(ukm, nullptr);
    EXPECT_EQ(qtest::octets(ukm), qtest::text_bytes("keying material"));
    // Opening the untouched message first shows that the failure below comes from the changed byte
    // alone.
    EXPECT_EQ(open_with(ci.get(), h).content, content());
    // Turns the first letter from 'k' (0x6b) into 'K' (0x4b) and leaves the length alone. The
    // recipient then derives another key-encryption key, and the integrity check of AES key wrap
    // rejects it.
    ukm->data[0] ^= 0x20;
    EXPECT_EQ(open_with(ci.get(), h).rc, 0);
    ERR_clear_error();
  }
}

// Each request from one folder failing in turn while the message is made, and
// each request of the whole toolkit while it is opened: every failure is a
// failure, nothing leaks (the sanitizer's leak check at exit), and a
// success gives the content.
TEST(CmsKari, EachAllocationFailureFailsCleanly) {
  // A prefix limits which requests count, by source folder; the empty one covers them all. The
  // flag says whether making or opening the message is under test.
  const struct {
    const char *prefix;
    bool opening;
  } kSweeps[] = {
      {"crypto/cms/", false}, {"crypto/asn1/", false}, {"crypto/evp/", false}, {"", true},
  };
  for (const auto &sweep : kSweeps) {
    SCOPED_TRACE(std::string(sweep.opening ? "opening, " : "making, ") + sweep.prefix);
    bool done = false;
    // Each round lets the failure come one request later, until a round succeeds from end to end.
    // The bound only keeps a sweep that never succeeds from running on, and the check after the
    // loop reports it.
    for (int n = 0; n < 2000 && !done; ++n) {
      SCOPED_TRACE(n);
      qtest::FreshOpener opener;
      ASSERT_EQ(qtest::failing::install(sweep.prefix), 1);
      // The holder is loaded before the failure is armed, so reading the key and certificate does
      // not use up any of the n requests.
      const Signer h = holder("p256");
      if (!sweep.opening) qtest::failing::after = n;
      CiPtr ci = message_for(h.cert.get(), EVP_aes_128_cbc());
      // Disarmed at once, so that the checks and the decryption that follow can allocate freely.
      qtest::failing::after = -1;
      if (ci == nullptr) {
        // In an opening sweep nothing is set to fail while the message is made, so a null message
        // there is a real error and not an expected result.
        ASSERT_FALSE(sweep.opening);
        continue;
      }
      // Armed for the decryption alone; the message at hand was made without any failure.
      if (sweep.opening) qtest::failing::after = n;
      const Opened o = open_with(ci.get(), h);
      qtest::failing::after = -1;
      // A message said to be made opens.
      if (!sweep.opening) {
        EXPECT_EQ(o.rc, 1);
      }
      // A success is held to the full content in either sweep, so a failed request can't pass as a
      // success with missing or wrong data.
      if (o.rc == 1) {
        EXPECT_EQ(o.content, content());
        done = true;
      }
      ERR_clear_error();
    }
    // Reached without success only if all 2000 rounds failed, which would mean the sweep never got
    // past the last request.
    EXPECT_TRUE(done);
  }
}

// ---- the independent peer ----

TEST(CmsKari, WeOpenThePeersMessages) {
  // The expected text is stored with the vectors and differs in source from content(), which is
  // what this program encrypts itself.
  const Bytes want = qtest::read_vector("cms/kari/peer_content.txt");
  const struct {
    const char *holder;
    const char *file;
  } kMessages[] = {
      {"p256", "python_ecdh_p256.der"}, {"p384", "python_ecdh_p384.der"}, {"dh", "python_dh.der"}};
  for (const auto &m : kMessages) {
    SCOPED_TRACE(m.file);
    const Signer h = holder(m.holder);
    CiPtr ci = qtest::decode_ci(qtest::read_vector(std::string("cms/kari/") + m.file));
    ASSERT_NE(ci, nullptr);
    ASN1_OCTET_STRING *ukm = nullptr;
    ASSERT_EQ(CMS_RecipientInfo_kari_get0_alg(first_ri(ci.get()), nullptr, &ukm), 1);
    // These messages carry user keying material, so opening them also shows that it enters the
    // derivation the way the peer used it.
    EXPECT_NE(ukm, nullptr);
    const Opened o = open_with(ci.get(), h);
    EXPECT_EQ(o.rc, 1);
    EXPECT_EQ(o.content, want);
  }
}

#ifdef QUORIX_SYSTEM_PYTHON3
TEST(CmsKari, PeerOpensOurs) {
  const struct {
    const char *holder;
    const EVP_CIPHER *(*cipher)();
    Tweak tweak;
    const char *scheme_line;
    // The length is in bits, as a 32-bit number in hex: 128 is 00000080, 192 is 000000c0 and 256
    // is 00000100. It follows the wrap key, and so the content cipher.
    const char *supp_line;  // the KEK length the shared information names
  } kCases[] = {
      {"p256", EVP_aes_128_cbc, no_tweak, "scheme=sha1,std", "supp=00000080"},
      {"p256", EVP_aes_128_cbc, cofactor, "scheme=sha1,cofactor", "supp=00000080"},
      {"p256", EVP_aes_256_cbc, ecdh_sha256, "scheme=sha256,std", "supp=00000100"},
      {"p384", EVP_aes_192_cbc, ecdh_sha256, "scheme=sha256,std", "supp=000000c0"},
      {"p256", EVP_aes_128_gcm, cofactor, "scheme=sha1,cofactor", "supp=00000080"},
      {"dh", EVP_aes_128_cbc, no_tweak, "scheme=sha1,esdh", "supp=00000080"},
      {"dh", EVP_aes_256_gcm, no_tweak, "scheme=sha1,esdh", "supp=00000100"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(std::string(c.holder) + " " + c.scheme_line);
    const Signer h = holder(c.holder);
    // Keying material is given in each row, so the peer can recover the content only if it and
    // this library feed it to the KDF alike.
    CiPtr ci = message_for(h.cert.get(), c.cipher(), c.tweak, 0, "peer reads this too");
    ASSERT_NE(ci, nullptr);
    qtest::TempFolder dir("cms_kari");
    const std::string cmd = std::string(QUORIX_SYSTEM_PYTHON3) + " " + QUORIX_VECTORS_DIR +
                            "/cms/kari/kari_peer.py decrypt " + QUORIX_VECTORS_DIR + "/cms/kari/" + c.holder +
                            "_key.der " + qtest::write_file(dir, "msg.der", qtest::message_der(ci.get()));
    const qtest::Run r = qtest::run(cmd);
    // A missing Python module says nothing about the message, so the test is skipped, which also
    // leaves the remaining rows out.
    if (r.out.find("No module named") != std::string::npos) GTEST_SKIP() << "python3-asn1crypto or -ecdsa missing";
    ASSERT_EQ(r.rc, 0) << r.out;
    // The script prints the content in hex, then the scheme and the key length it read, one to a
    // line; the whole output must match, so extra text also fails.
    EXPECT_EQ(r.out, qtest::hex(content().data(), content().size()) + "\n" + c.scheme_line + "\n" + c.supp_line +
                         "\n");
  }
}
#endif

}  // namespace
