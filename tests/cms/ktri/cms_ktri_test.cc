// Key-transport recipients with RSA keys: the content key sent with
// PKCS #1 v1.5 or OAEP, the identifier each writes, messages opened by the
// independent peer and its messages opened here, and the refusals of
// hostile parameters, keys and lengths, each leaving the content key as
// it was.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"
#include "tests/cms/cms_fixture.h"
#include "tests/support/pkey_owners.h"

namespace {

using qtest::Bytes;
using qtest::CiPtr;

// Toolkit object numbers that the tests expect in the key encryption identifier: the first for
// PKCS #1 v1.5, the second for OAEP.
constexpr int kNidRsaEncryption = 6;
constexpr int kNidRsaesOaep = 919;

// Owns a certificate and its private key together. Tests lend out the raw pointers, so a Holder
// must outlive the calls that use them.
struct Holder {
  qtest::CertPtr cert;
  qtest::Pkey key;
};

Holder holder(const std::string &name) {
  Holder h;
  h.cert = qtest::load_cert("pkcs7/" + name + "_cert.der");
  const Bytes der = qtest::read_vector("pkcs7/" + name + "_key.der");
  // The decoder advances the pointer it is given, so it gets a separate cursor. A key that does
  // not parse leaves h.key null.
  const unsigned char *p = der.data();
  h.key.reset(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size())));
  return h;
}

Bytes content() { return qtest::read_vector("pkcs7/content.txt"); }

CMS_RecipientInfo *first_ri(CMS_ContentInfo *ci) { return sk_CMS_RecipientInfo_value(CMS_get0_RecipientInfos(ci), 0); }

// How the OAEP context is set before the content is encrypted; no digest
// means PKCS #1 v1.5 without CMS_KEY_PARAM.
struct Padding {
  const char *what;
  // Kept as functions so that the table can be built statically and a test can ask whether a row
  // uses SHA-1 by comparing with EVP_sha1.
  const EVP_MD *(*md)();
  // Required whenever md is set, because message_for calls it without a check.
  const EVP_MD *(*mgf1)();
  // Null means that no label is set, and the identifier then has no label source.
  const char *label;
};

CiPtr message_for(const Holder &h, const Padding &pad, unsigned int flags = 0) {
  CiPtr ci(CMS_EnvelopedData_create(EVP_aes_128_cbc()));
  if (ci == nullptr) return nullptr;
  const bool oaep = pad.md != nullptr;
  // CMS_KEY_PARAM makes the recipient keep a key context that can be adjusted before encryption.
  // The add1 call takes its own reference, so the holder keeps its certificate.
  CMS_RecipientInfo *ri = CMS_add1_recipient_cert(ci.get(), h.cert.get(), flags | (oaep ? CMS_KEY_PARAM : 0));
  if (ri == nullptr) return nullptr;
  if (oaep) {
    EVP_PKEY_CTX *pctx = CMS_RecipientInfo_get0_pkey_ctx(ri);
    // The padding mode goes first because the digest and MGF1 settings are accepted only once OAEP
    // is chosen. These calls report failure as zero or a negative value, hence the comparison.
    if (EVP_PKEY_CTX_set_rsa_pad_mode(pctx, RSA_PKCS1_OAEP_PADDING) <= 0 ||
        EVP_PKEY_CTX_set_rsa_oaep_md(pctx, pad.md()) <= 0 || EVP_PKEY_CTX_set_rsa_mgf1_md(pctx, pad.mgf1()) <= 0)
      return nullptr;
    if (pad.label != nullptr) {
      const Bytes l = qtest::text_bytes(pad.label);
      // On success the context owns the label, so it is handed a copy and not the local bytes.
      if (EVP_PKEY_CTX_set0_rsa_oaep_label(pctx, qtest::toolkit_bytes(l), static_cast<int>(l.size())) <= 0)
        return nullptr;
    }
  }
  // Writing the content encrypts the content key with the settings made above, so none of them
  // could be moved below this line.
  if (CMS_set_detached(ci.get(), 0) != 1 || !qtest::write_through(ci.get(), content())) return nullptr;
  return qtest::decode_ci(qtest::message_der(ci.get()));
}

// Opens the first recipient with a reference on key: the decrypt call's
// result, and on success the content read through.
struct Opened {
  // The starting values tell failures apart: decrypt stays 0 if the key is refused, and status
  // stays -1 if the content was never read.
  int decrypt = 0;
  int status = -1;
  Bytes content;
};
Opened open_with(CMS_ContentInfo *ci, EVP_PKEY *key) {
  Opened o;
  CMS_RecipientInfo *ri = first_ri(ci);
  // The recipient takes over one reference with set0_pkey. The extra one lets the caller keep its
  // key and open several messages with it.
  EVP_PKEY_up_ref(key);
  if (CMS_RecipientInfo_set0_pkey(ri, key) != 1) return o;
  o.decrypt = CMS_RecipientInfo_decrypt(ci, ri);
  // Read only after a decrypt result of exactly 1, since without the content key there is nothing
  // meaningful to read.
  if (o.decrypt == 1) o.content = qtest::read_through(ci, &o.status);
  return o;
}

const Padding kV15 = {"PKCS #1 v1.5", nullptr, nullptr, nullptr};
// Other tests pick rows by index, such as kOaeps[2] for the label, so new rows belong at the end.
const Padding kOaeps[] = {
    {"OAEP SHA-1", EVP_sha1, EVP_sha1, nullptr},
    {"OAEP SHA-256", EVP_sha256, EVP_sha256, nullptr},
    {"OAEP SHA-256 with a label", EVP_sha256, EVP_sha256, "label"},
    {"OAEP SHA-384, MGF1 over SHA-1", EVP_sha384, EVP_sha1, nullptr},
};

// Gives a newly decoded structure that the caller must free, or null if the parameter is not a
// SEQUENCE that fits.
RSA_OAEP_PARAMS *oaep_params(const X509_ALGOR *alg) {
  return static_cast<RSA_OAEP_PARAMS *>(ASN1_TYPE_unpack_sequence(RSA_OAEP_PARAMS_it(), alg->parameter));
}
using OaepPtr = std::unique_ptr<RSA_OAEP_PARAMS, decltype(&RSA_OAEP_PARAMS_free)>;

TEST(CmsKtri, EachPaddingWritesItsIdentifierAndOpens) {
  const Holder me = holder("signer");
  {
    SCOPED_TRACE(kV15.what);
    CiPtr ci = message_for(me, kV15);
    ASSERT_NE(ci, nullptr);
    X509_ALGOR *alg = nullptr;
    ASSERT_EQ(CMS_RecipientInfo_ktri_get0_algs(first_ri(ci.get()), nullptr, nullptr, &alg), 1);
    EXPECT_EQ(OBJ_obj2nid(alg->algorithm), kNidRsaEncryption);
    ASSERT_NE(alg->parameter, nullptr);
    // For PKCS #1 v1.5 the parameter is present as an explicit NULL, unlike one left out.
    EXPECT_EQ(alg->parameter->type, V_ASN1_NULL);
    const Opened o = open_with(ci.get(), me.key.get());
    EXPECT_EQ(o.decrypt, 1);
    EXPECT_EQ(o.content, content());
  }
  for (const Padding &pad : kOaeps) {
    SCOPED_TRACE(pad.what);
    CiPtr ci = message_for(me, pad);
    ASSERT_NE(ci, nullptr);
    X509_ALGOR *alg = nullptr;
    ASSERT_EQ(CMS_RecipientInfo_ktri_get0_algs(first_ri(ci.get()), nullptr, nullptr, &alg), 1);
    EXPECT_EQ(OBJ_obj2nid(alg->algorithm), kNidRsaesOaep);
    ASSERT_NE(alg->parameter, nullptr);
    ASSERT_EQ(alg->parameter->type, V_ASN1_SEQUENCE);
    // Decoded separately from the message, so changing or freeing it leaves the recipient's
    // identifier alone.
    OaepPtr params(oaep_params(alg), RSA_OAEP_PARAMS_free);
    ASSERT_NE(params, nullptr);
    // SHA-1 is the default each field leaves out.
    const bool sha1 = pad.md == EVP_sha1, mgf_sha1 = pad.mgf1 == EVP_sha1;
    // Each check compares two truths, so a field must be absent for the default and present
    // otherwise. With SHA-384 and MGF1 over SHA-1, hashFunc is present while maskGenFunc is
    // absent.
    EXPECT_EQ(params->hashFunc == nullptr, sha1);
    EXPECT_EQ(params->maskGenFunc == nullptr, mgf_sha1);
    EXPECT_EQ(params->pSourceFunc == nullptr, pad.label == nullptr);
    // With every field at its default nothing is left to encode, so the parameters are an empty
    // SEQUENCE: tag 30 and length 00. Of the rows, just the first gets here.
    if (sha1 && mgf_sha1 && pad.label == nullptr) {
      EXPECT_EQ(qtest::octets(alg->parameter->value.sequence), Bytes({0x30, 0x00}));
    }
    if (!sha1) {
      EXPECT_EQ(OBJ_obj2nid(params->hashFunc->algorithm), EVP_MD_get_type(pad.md()));
    }
    if (pad.label != nullptr) {
      EXPECT_EQ(OBJ_obj2nid(params->pSourceFunc->algorithm), OBJ_sn2nid("PSPECIFIED"));
      ASSERT_EQ(params->pSourceFunc->parameter->type, V_ASN1_OCTET_STRING);
      EXPECT_EQ(qtest::octets(params->pSourceFunc->parameter->value.octet_string), qtest::text_bytes(pad.label));
    }
    // The opener sets no padding or digest, so success means that they were recovered from the
    // identifier alone.
    const Opened o = open_with(ci.get(), me.key.get());
    EXPECT_EQ(o.decrypt, 1);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.content, content());
  }
}

TEST(CmsKtri, IdentifiersAndAccessors) {
  const Holder me = holder("signer"), other = holder("other");
  // Without flags the recipient is named by issuer and serial number and both versions are 0. With
  // CMS_USE_KEYID it is named by subject key identifier and both versions are 2.
  for (const unsigned int flags : {0u, static_cast<unsigned int>(CMS_USE_KEYID)}) {
    SCOPED_TRACE(flags);
    CiPtr ci = message_for(me, kV15, flags);
    ASSERT_NE(ci, nullptr);
    CMS_RecipientInfo *ri = first_ri(ci.get());
    const bool by_keyid = flags != 0;
    EXPECT_EQ(ri->d.ktri->version, by_keyid ? 2 : 0);
    EXPECT_EQ(ci->d.envelopedData->version, by_keyid ? 2 : 0);
    ASN1_OCTET_STRING *keyid = nullptr;
    X509_NAME *issuer = nullptr;
    ASN1_INTEGER *serial = nullptr;
    ASSERT_EQ(CMS_RecipientInfo_ktri_get0_signer_id(ri, &keyid, &issuer, &serial), 1);
    // The two forms exclude each other, and the accessor leaves the outputs of the unused one
    // null.
    EXPECT_EQ(keyid != nullptr, by_keyid);
    EXPECT_EQ(issuer != nullptr, !by_keyid);
    if (!by_keyid) {
      EXPECT_EQ(ASN1_INTEGER_get(serial), 4660);
    }
    // The certificate comparison has to work for both forms, so it runs inside the loop.
    EXPECT_EQ(CMS_RecipientInfo_ktri_cert_cmp(ri, me.cert.get()), 0);
    EXPECT_NE(CMS_RecipientInfo_ktri_cert_cmp(ri, other.cert.get()), 0);
  }
  // Made for a certificate, the recipient holds it and its key.
  CiPtr ci(CMS_EnvelopedData_create(EVP_aes_128_cbc()));
  CMS_RecipientInfo *ri = CMS_add1_recipient_cert(ci.get(), me.cert.get(), 0);
  ASSERT_NE(ri, nullptr);
  EVP_PKEY *pk = nullptr;
  X509 *recip = nullptr;
  ASSERT_EQ(CMS_RecipientInfo_ktri_get0_algs(ri, &pk, &recip, nullptr), 1);
  // The same pointer is expected, showing that the recipient shares the certificate by reference
  // and did not duplicate it.
  EXPECT_EQ(recip, me.cert.get());
  EXPECT_EQ(EVP_PKEY_eq(pk, me.key.get()), 1);
  // No context exists here because CMS_KEY_PARAM was not given.
  EXPECT_EQ(CMS_RecipientInfo_get0_pkey_ctx(ri), nullptr);
}

// A padding the identifiers cannot name fails the content stream.
TEST(CmsKtri, UnnamedPaddingFailsTheStream) {
  const Holder me = holder("signer");
  CiPtr ci(CMS_EnvelopedData_create(EVP_aes_128_cbc()));
  CMS_RecipientInfo *ri = CMS_add1_recipient_cert(ci.get(), me.cert.get(), CMS_KEY_PARAM);
  ASSERT_NE(ri, nullptr);
  // The key context itself accepts this mode. The failure comes later, when the stream is opened
  // and an identifier has to be written for it.
  ASSERT_GT(EVP_PKEY_CTX_set_rsa_pad_mode(CMS_RecipientInfo_get0_pkey_ctx(ri), RSA_NO_PADDING), 0);
  ERR_clear_error();
  EXPECT_EQ(CMS_dataInit(ci.get(), nullptr), nullptr);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_ERROR_SETTING_RECIPIENTINFO);
  // The context is released on the failing path too, so a pointer fetched earlier must not be used
  // after this.
  EXPECT_EQ(CMS_RecipientInfo_get0_pkey_ctx(ri), nullptr);
}

// The OAEP parameters of an identifier, as DER, in place of those a
// message carries.
void set_oaep_parameter(CMS_ContentInfo *ci, int nid, const Bytes &der) {
  X509_ALGOR *alg = nullptr;
  // The returned identifier is a pointer into the recipient, so changing it changes the message
  // itself.
  CMS_RecipientInfo_ktri_get0_algs(first_ri(ci), nullptr, nullptr, &alg);
  ASN1_STRING *seq = ASN1_STRING_new();
  // A SEQUENCE value is stored as its whole encoding, tag and length included, so der goes in
  // unparsed. That lets malformed parameters reach the opener.
  ASN1_STRING_set(seq, der.data(), static_cast<int>(der.size()));
  // On success the identifier owns seq. For empty der the undefined type removes the parameter
  // instead and seq is not handed over, so the next line frees it.
  X509_ALGOR_set0(alg, OBJ_nid2obj(nid), der.empty() ? V_ASN1_UNDEF : V_ASN1_SEQUENCE, der.empty() ? nullptr : seq);
  if (der.empty()) ASN1_STRING_free(seq);
}

TEST(CmsKtri, HostileInputLeavesTheContentKey) {
  const Holder me = holder("signer"), other = holder("other");
  const Bytes before(16, 0x77);
  // [2] pSourceFunc over { id-sha1, OCTET STRING "x" } and over
  // { PSPECIFIED, INTEGER 1 }.
  const Bytes other_source = qtest::unhex("3010a20e300c06052b0e03021a040378797a");
  const Bytes integer_label = qtest::unhex("3012a210300e06092a864886f70d010109020101");
  const struct {
    const char *what;
    // The padding the message is really made with, before its identifier is replaced.
    const Padding *pad;
    int nid;             // 0: the identifier as written
    Bytes parameter;     // with nid: the SEQUENCE's DER, empty for none
    int cut;             // bytes cut from the encrypted key
    bool other_key;
    // Consulted only when reason is not 0.
    int lib;
    int reason;          // 0: whichever the key's library gives
  } kCases[] = {
      {"label source of another object", &kOaeps[0], kNidRsaesOaep, other_source, 0, false, ERR_LIB_CMS,
       CMS_R_UNSUPPORTED_LABEL_SOURCE},
      {"label not an OCTET STRING", &kOaeps[0], kNidRsaesOaep, integer_label, 0, false, ERR_LIB_CMS,
       CMS_R_INVALID_LABEL},
      {"parameters not OAEP's", &kOaeps[0], kNidRsaesOaep, qtest::unhex("3003020101"), 0, false, ERR_LIB_CMS,
       CMS_R_INVALID_OAEP_PARAMETERS},
      {"truncated parameters", &kOaeps[1], kNidRsaesOaep, qtest::unhex("3011a00f300d0609608648016503040201"), 0,
       false, ERR_LIB_CMS, CMS_R_INVALID_OAEP_PARAMETERS},
      {"no parameters", &kOaeps[1], kNidRsaesOaep, Bytes{}, 0, false, ERR_LIB_CMS, CMS_R_INVALID_OAEP_PARAMETERS},
      {"unknown encryption", &kV15, OBJ_sn2nid("RSASSA-PSS"), Bytes{}, 0, false, ERR_LIB_CMS,
       CMS_R_UNSUPPORTED_ENCRYPTION_TYPE},
      {"encrypted key one byte short", &kV15, 0, Bytes{}, 1, false, 0, 0},
      {"v1.5 key of another holder", &kV15, 0, Bytes{}, 0, true, 0, 0},
      {"OAEP key of another holder", &kOaeps[2], 0, Bytes{}, 0, true, 0, 0},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    CiPtr ci = message_for(me, *c.pad);
    ASSERT_NE(ci, nullptr);
    // Edits are made to the decoded message before it is opened, so the encrypted key still
    // matches the original padding and just the identifier misleads.
    if (c.nid != 0) set_oaep_parameter(ci.get(), c.nid, c.parameter);
    // Shortens the recorded length and leaves the buffer as it is.
    if (c.cut != 0) first_ri(ci.get())->d.ktri->encryptedKey->length -= c.cut;
    CMS_EncryptedContentInfo *ec = krvn_cms_get0_env_enc_content(ci.get());
    // A known content key is planted after the edits, so that the check below can tell whether a
    // failed opening touched it.
    ASSERT_EQ(krvn_cms_EncryptedContent_init(ec, nullptr, before.data(), before.size()), 1);
    ERR_clear_error();
    const Opened o = open_with(ci.get(), (c.other_key ? other : me).key.get());
    EXPECT_EQ(o.decrypt, 0);
    // Rows without a fixed reason must still leave some error in the queue.
    EXPECT_NE(ERR_peek_last_error(), 0u);
    if (c.reason != 0) {
      EXPECT_EQ(qtest::last_reason_of(c.lib), c.reason);
    }
    EXPECT_EQ(Bytes(ec->key, ec->key + ec->keylen), before);
    // Opening makes a key context of its own, which must be gone after a failure as well.
    EXPECT_EQ(CMS_RecipientInfo_get0_pkey_ctx(first_ri(ci.get())), nullptr);
  }
}

// Without a certificate to pick the recipient, a key of the wrong length
// for the content cipher is a failure of its own.
TEST(CmsKtri, WrongKeyLengthWithoutCertificate) {
  const Holder me = holder("signer");
  // With debug 0 the length mismatch ends the opening. With debug 1 it is let through, and the
  // 16-byte key is installed although the cipher asks for 32.
  for (const int debug : {0, 1}) {
    SCOPED_TRACE(debug);
    CiPtr ci = message_for(me, kV15);
    ASSERT_NE(ci, nullptr);
    CMS_EncryptedContentInfo *ec = krvn_cms_get0_env_enc_content(ci.get());
    // The content cipher now claims 32-byte keys; the sent key has 16.
    ASN1_OBJECT_free(ec->contentEncryptionAlgorithm->algorithm);
    // The previous object is freed first because the identifier owned it. The replacement comes
    // from the toolkit's built-in table.
    ec->contentEncryptionAlgorithm->algorithm = OBJ_nid2obj(EVP_CIPHER_get_type(EVP_aes_256_cbc()));
    // Marks that no certificate chose this recipient, which is what turns on the length check.
    ec->havenocert = 1;
    ec->debug = debug;
    // The content is not compared, since the cipher now named is not the one that encrypted it.
    const Opened o = open_with(ci.get(), me.key.get());
    EXPECT_EQ(o.decrypt, debug != 0 ? 1 : 0);
    if (debug != 0) {
      EXPECT_EQ(ec->keylen, 16u);
    }
  }
  CiPtr ci = message_for(me, kV15);
  CMS_EncryptedContentInfo *ec = krvn_cms_get0_env_enc_content(ci.get());
  ASN1_OBJECT_free(ec->contentEncryptionAlgorithm->algorithm);
  // An object that names no cipher gives no key length to check against, so opening stops with a
  // reason of its own.
  ec->contentEncryptionAlgorithm->algorithm = OBJ_txt2obj("1.2.3.4.5", 1);
  ec->havenocert = 1;
  ERR_clear_error();
  EXPECT_EQ(open_with(ci.get(), me.key.get()).decrypt, 0);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_UNKNOWN_CIPHER);
}

TEST(CmsKtri, OpeningNeedsAPrivateKey) {
  const Holder me = holder("signer");
  CiPtr ci = message_for(me, kV15);
  ASSERT_NE(ci, nullptr);
  ERR_clear_error();
  // Calls decrypt directly and not through open_with, because that helper would set a private key
  // first.
  EXPECT_EQ(CMS_RecipientInfo_decrypt(ci.get(), first_ri(ci.get())), 0);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_NO_PRIVATE_KEY);
}

// ---- the independent peer ----

#ifdef QUORIX_SYSTEM_PYTHON3
std::string peer(const std::string &args) {
  return std::string(QUORIX_SYSTEM_PYTHON3) + " " + QUORIX_VECTORS_DIR + "/pkcs7/make_enveloped.py " + args;
}

TEST(CmsKtri, PeerOpensOurs) {
  const Holder me = holder("signer");
  const std::string key = std::string(QUORIX_VECTORS_DIR) + "/pkcs7/signer_key.der";
  const struct {
    const Padding *pad;
    // Null when the peer should print nothing after the content. The third item in the label row
    // is the hex of the five letters in "label".
    const char *oaep_line;  // what the peer reads the identifier as
  } kCases[] = {
      {&kV15, nullptr},
      {&kOaeps[0], "oaep=sha1,sha1,\n"},
      {&kOaeps[1], "oaep=sha256,sha256,\n"},
      {&kOaeps[2], "oaep=sha256,sha256,6c6162656c\n"},
      {&kOaeps[3], "oaep=sha384,sha1,\n"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.pad->what);
    CiPtr ci = message_for(me, *c.pad);
    ASSERT_NE(ci, nullptr);
    qtest::TempFolder dir("cms_ktri");
    const qtest::Run r =
        qtest::run(peer("decrypt " + key + " " + qtest::write_file(dir, "msg.der", qtest::message_der(ci.get()))));
    // Checked ahead of the exit code, so a missing module skips the test instead of failing it.
    if (r.out.find("No module named") != std::string::npos) GTEST_SKIP() << "python3-asn1crypto missing";
    ASSERT_EQ(r.rc, 0) << r.out;
    // The peer prints the content in hex on one line, then the OAEP line if there is one. Cutting
    // at the length of want checks the two parts separately, and for v1.5 the rest must be empty.
    const std::string want = qtest::hex(content().data(), content().size()) + "\n";
    EXPECT_EQ(r.out.substr(0, want.size()), want);
    EXPECT_EQ(r.out.substr(want.size()), c.oaep_line != nullptr ? c.oaep_line : "");
  }
}
#endif

// Works from stored messages, so it needs no Python and stands outside the conditional block.
TEST(CmsKtri, WeOpenThePeersMessages) {
  const Holder me = holder("signer");
  for (const char *name : {"python_enveloped.der", "python_oaep.der"}) {
    SCOPED_TRACE(name);
    CiPtr ci = qtest::decode_ci(qtest::read_vector(std::string("pkcs7/") + name));
    ASSERT_NE(ci, nullptr);
    // Confirms that the first recipient is meant for this certificate, so a later failure points
    // at decryption and not at a wrong recipient.
    ASSERT_EQ(CMS_RecipientInfo_ktri_cert_cmp(first_ri(ci.get()), me.cert.get()), 0);
    const Opened o = open_with(ci.get(), me.key.get());
    EXPECT_EQ(o.decrypt, 1);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.content, content());
  }
}

}  // namespace
