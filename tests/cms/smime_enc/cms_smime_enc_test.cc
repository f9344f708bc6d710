// The one-call encryption and decryption: messages for every kind of
// recipient opened by each, the flags CMS_decrypt leaves for later calls,
// the masking that makes a wrong key look like bad content, the refusals,
// encrypted data under a key, and signing and encrypting through S/MIME.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"
#include "tests/cms/cms_fixture.h"
#include "tests/support/pkey_owners.h"

namespace {

using qtest::Bytes;
using qtest::CiPtr;
using qtest::Signer;

// The outer type of a message follows from its content cipher: GCM gives authenticated enveloped
// data and CBC plain enveloped data. The first test compares these numbers with the type read
// back.
constexpr int kNidEnveloped = 23;
constexpr int kNidAuthEnveloped = 1059;
constexpr char kPassword[] = "correct horse battery staple";
// The text is exactly 16 bytes long, an AES-128 key size. That matters because mixed_message
// passes 0 as the wrap algorithm, which leaves it to be chosen from the key's length.
const Bytes kKek = qtest::text_bytes("sixteen byte kek");
const Bytes kKekId = qtest::text_bytes("kek-1");

// Memory BIOs over it read it in place, so it outlives them.
const Bytes &content() {
  static const Bytes text = qtest::text_bytes("One message, every kind of recipient, longer than a block.\n");
  return text;
}

Signer rsa() { return qtest::signer("rsa"); }
// Besides being the OAEP recipient, this holder supplies the wrong RSA key in the tests whose
// message is for the rsa holder alone.
Signer oaep_holder() { return qtest::holder_at("pkcs7/other"); }
Signer ec() { return qtest::holder_at("cms/kari/p256"); }
Signer dh() { return qtest::holder_at("cms/kari/dh"); }

// Frees the list and not the certificates in it, which stay with their Signer objects.
struct CertListFree {
  void operator()(KORVANE_STACK_OF(X509) * sk) const { sk_X509_free(sk); }
};
using CertList = std::unique_ptr<KORVANE_STACK_OF(X509), CertListFree>;

// The pointers are pushed without a reference, so the owners of the certificates must outlive the
// list.
CertList certs_of(std::initializer_list<X509 *> certs) {
  CertList sk(sk_X509_new_null());
  for (X509 *c : certs) sk_X509_push(sk.get(), c);
  return sk;
}

// A message for the RSA, OAEP, EC and DH holders (in that order), a key
// recipient and a password recipient, read back from its DER.
CiPtr mixed_message(const EVP_CIPHER *cipher, const Signer &r, const Signer &o, const Signer &e, const Signer &d) {
  CertList certs = certs_of({r.cert.get(), o.cert.get(), e.cert.get(), d.cert.get()});
  // CMS_PARTIAL holds back the encryption so that recipients can still be added. CMS_KEY_PARAM
  // creates each recipient's key context early, which the OAEP settings below need.
  CiPtr ci(CMS_encrypt(certs.get(), nullptr, cipher, CMS_PARTIAL | CMS_KEY_PARAM));
  if (ci == nullptr) return nullptr;
  // Recipients are added in the order of the certificates, so index 1 is the OAEP holder. This is
  // true of the message under construction; encoding may sort the set of recipients.
  EVP_PKEY_CTX *pctx = CMS_RecipientInfo_get0_pkey_ctx(sk_CMS_RecipientInfo_value(CMS_get0_RecipientInfos(ci.get()), 1));
  if (EVP_PKEY_CTX_set_rsa_pad_mode(pctx, RSA_PKCS1_OAEP_PADDING) <= 0 ||
      EVP_PKEY_CTX_set_rsa_oaep_md(pctx, EVP_sha256()) <= 0)
    return nullptr;
  // The message takes over both buffers and frees them later, so it gets copies from the toolkit's
  // allocator and never the shared constants.
  if (CMS_add0_recipient_key(ci.get(), 0, qtest::toolkit_bytes(kKek), kKek.size(), qtest::toolkit_bytes(kKekId),
                             kKekId.size(), nullptr, nullptr, nullptr) == nullptr)
    return nullptr;
  const Bytes pass = qtest::text_bytes(kPassword);
  // The password wraps with CBC: a GCM content cipher has no wrap form.
  unsigned char *owned_pass = qtest::toolkit_bytes(pass);
  if (CMS_add0_recipient_password(ci.get(), 0, 0, 0, owned_pass, static_cast<long>(pass.size()),
                                  EVP_aes_128_cbc()) == nullptr) {
    // The password buffer passes to the message only on success, so it must be freed here when
    // adding the recipient fails.
    KRVN_free(owned_pass);
    return nullptr;
  }
  qtest::BioPtr in = qtest::mem_of(content());
  // This encrypts the content and wraps its key for every recipient, so it has to come after the
  // last one is added and after the OAEP settings.
  if (CMS_final(ci.get(), in.get(), nullptr, CMS_BINARY) != 1) return nullptr;
  return qtest::decode_ci(qtest::message_der(ci.get()));
}

struct Opened {
  int rc = 0;
  Bytes content;
};
// With a null key and certificate this reads the content under a key that an earlier set1 call
// recovered. CMS_BINARY is always added so that the output is compared byte for byte, and the
// output is kept even if the call fails.
Opened decrypt(CMS_ContentInfo *ci, EVP_PKEY *pk, X509 *cert, unsigned int flags = 0) {
  Opened o;
  qtest::BioPtr out = qtest::new_mem();
  o.rc = CMS_decrypt(ci, pk, cert, nullptr, out.get(), flags | CMS_BINARY);
  o.content = qtest::mem_bytes(out.get());
  return o;
}

// The key or password is set first, then the content is read.
Opened with_kek(CMS_ContentInfo *ci, const Bytes &id) {
  // A copy, because the call takes a pointer to non-const bytes.
  Bytes key = kKek;
  Opened o;
  // An empty identifier is passed as null, which tries the key on any key recipient instead of on
  // a named one.
  o.rc = CMS_decrypt_set1_key(ci, key.data(), key.size(), id.empty() ? nullptr : id.data(), id.size());
  if (o.rc == 1) o = decrypt(ci, nullptr, nullptr);
  return o;
}
Opened with_password(CMS_ContentInfo *ci, const char *password) {
  // The terminating zero is copied too: the length of -1 below tells the library to measure the
  // password itself.
  std::vector<unsigned char> pass(password, password + std::strlen(password) + 1);
  Opened o;
  o.rc = CMS_decrypt_set1_password(ci, pass.data(), -1);
  if (o.rc == 1) o = decrypt(ci, nullptr, nullptr);
  return o;
}

// The CMS reasons queued, oldest first; the queue is emptied.
std::vector<int> cms_reasons() {
  std::vector<int> out;
  // Errors of other libraries are taken off the queue as well and dropped, so the reasons of a
  // failure can be collected just once.
  for (unsigned long e; (e = ERR_get_error()) != 0;)
    if (ERR_GET_LIB(e) == ERR_LIB_CMS) out.push_back(ERR_GET_REASON(e));
  return out;
}
bool queued(const std::vector<int> &r, int reason) { return std::find(r.begin(), r.end(), reason) != r.end(); }

TEST(CmsSmimeEnc, EveryRecipientOpensItsOwn) {
  const Signer r = rsa(), o = oaep_holder(), e = ec(), d = dh();
  const struct {
    const EVP_CIPHER *(*cipher)();
    int type;
  } kCiphers[] = {{EVP_aes_256_gcm, kNidAuthEnveloped}, {EVP_aes_128_cbc, kNidEnveloped}};
  // All openers work on the same decoded message one after the other, so this also shows that
  // opening it for one recipient doesn't spoil it for the next.
  for (const auto &c : kCiphers) {
    SCOPED_TRACE(EVP_CIPHER_get0_name(c.cipher()));
    CiPtr ci = mixed_message(c.cipher(), r, o, e, d);
    ASSERT_NE(ci, nullptr);
    EXPECT_EQ(OBJ_obj2nid(CMS_get0_type(ci.get())), c.type);
    // Four certificates, one key and one password.
    ASSERT_EQ(sk_CMS_RecipientInfo_num(CMS_get0_RecipientInfos(ci.get())), 6);
    // Without a certificate the key has to be tried on the recipients of its kind. For the RSA key
    // those are two, its own and the OAEP holder's, and the one that isn't its own must not stop
    // the search. The lambdas hold references to ci and the signers, so they may be used just
    // within this pass of the loop.
    const struct {
      const char *who;
      std::function<Opened()> open;
    } kOpeners[] = {
        {"RSA with certificate", [&] { return decrypt(ci.get(), r.key.get(), r.cert.get()); }},
        {"RSA without certificate", [&] { return decrypt(ci.get(), r.key.get(), nullptr); }},
        {"RSA-OAEP", [&] { return decrypt(ci.get(), o.key.get(), o.cert.get()); }},
        {"EC with certificate", [&] { return decrypt(ci.get(), e.key.get(), e.cert.get()); }},
        {"EC without certificate", [&] { return decrypt(ci.get(), e.key.get(), nullptr); }},
        {"DH", [&] { return decrypt(ci.get(), d.key.get(), d.cert.get()); }},
        {"key by identifier", [&] { return with_kek(ci.get(), kKekId); }},
        {"key without identifier", [&] { return with_kek(ci.get(), {}); }},
        {"password, zero-terminated", [&] { return with_password(ci.get(), kPassword); }},
    };
    for (const auto &op : kOpeners) {
      SCOPED_TRACE(op.who);
      const Opened got = op.open();
      EXPECT_EQ(got.rc, 1);
      EXPECT_EQ(got.content, content());
    }
  }
}

TEST(CmsSmimeEnc, DecryptWithOnlyTheMessageKeepsItsFlagsForLater) {
  const Signer r = rsa(), other = oaep_holder();
  CertList certs = certs_of({r.cert.get()});
  qtest::BioPtr in = qtest::mem_of(content());
  // An authenticated cipher: under the masking's random key a CBC message's
  // padding still comes out valid about once in 256 runs.
  CiPtr ci(CMS_encrypt(certs.get(), in.get(), EVP_aes_128_gcm(), CMS_BINARY));
  ASSERT_NE(ci, nullptr);
  // Borrowed from the message, so the flags that each CMS_decrypt call leaves there can be read
  // directly.
  const CMS_EncryptedContentInfo *ec = krvn_cms_get0_env_enc_content(ci.get());

  // With no key, certificate or output the call decrypts nothing: it records its flags in the
  // message and succeeds.
  EXPECT_EQ(CMS_decrypt(ci.get(), nullptr, nullptr, nullptr, nullptr, CMS_DEBUG_DECRYPT), 1);
  EXPECT_EQ(ec->debug, 1);
  EXPECT_EQ(ec->havenocert, 1);
  // The wrong key for the named recipient, debugging on from the call
  // before: the failure is reported.
  ERR_clear_error();
  // The certificate names the recipient, so the wrong key is tried on that one alone.
  EXPECT_EQ(CMS_decrypt_set1_pkey(ci.get(), other.key.get(), r.cert.get()), 0);
  EXPECT_TRUE(queued(cms_reasons(), CMS_R_DECRYPT_ERROR));

  // Without debugging the same key passes this step and the content fails.
  EXPECT_EQ(CMS_decrypt(ci.get(), nullptr, nullptr, nullptr, nullptr, 0), 1);
  // Every CMS_decrypt call sets the flag anew, so debugging doesn't stay on from the earlier call.
  EXPECT_EQ(ec->debug, 0);
  // The failed unwrapping is hidden: a random content key takes the place of the real one, the
  // step reports success and the queue stays empty. The failure comes out only when the content is
  // authenticated.
  EXPECT_EQ(CMS_decrypt_set1_pkey(ci.get(), other.key.get(), r.cert.get()), 1);
  EXPECT_EQ(ERR_peek_error(), 0UL);
  const Opened masked = decrypt(ci.get(), other.key.get(), r.cert.get());
  EXPECT_EQ(masked.rc, 0);
  // Bytes may be written before the tag is checked, so the output need not be empty; it just must
  // not be the plaintext.
  EXPECT_NE(masked.content, content());
  ERR_clear_error();
  const Opened debugged = decrypt(ci.get(), other.key.get(), r.cert.get(), CMS_DEBUG_DECRYPT);
  EXPECT_EQ(debugged.rc, 0);
  EXPECT_TRUE(queued(cms_reasons(), CMS_R_DECRYPT_ERROR));
}

// A wrong key without a certificate and a right key over damaged content
// end the same way: nothing in the result or the error queue tells which.
TEST(CmsSmimeEnc, WrongKeyLooksLikeBadContent) {
  const Signer r = rsa(), other = oaep_holder();
  CertList certs = certs_of({r.cert.get()});
  qtest::BioPtr in = qtest::mem_of(content());
  CiPtr made(CMS_encrypt(certs.get(), in.get(), EVP_aes_128_gcm(), CMS_BINARY));
  ASSERT_NE(made, nullptr);
  const Bytes der = qtest::message_der(made.get());

  // Collects the full error codes in order, not just the CMS reasons, so that one extra or
  // different entry from any library would tell the two cases apart.
  auto outcome = [](CMS_ContentInfo *ci, EVP_PKEY *key) {
    ERR_clear_error();
    const Opened o = decrypt(ci, key, nullptr);
    std::vector<unsigned long> errs;
    for (unsigned long e; (e = ERR_get_error()) != 0;) errs.push_back(e);
    return std::make_pair(o.rc, errs);
  };
  CiPtr wrong_key = qtest::decode_ci(der);
  CiPtr damaged = qtest::decode_ci(der);
  // Points into the damaged message itself. Changing one byte of the ciphertext keeps its length,
  // so the message still reads normally and fails when the GCM tag is checked.
  ASN1_OCTET_STRING *enc = krvn_cms_get0_env_enc_content(damaged.get())->encryptedContent;
  enc->data[enc->length - 1] ^= 0x01;

  const auto a = outcome(wrong_key.get(), other.key.get());
  const auto b = outcome(damaged.get(), r.key.get());
  // Without this the comparison below would also hold if both calls had succeeded.
  EXPECT_EQ(a.first, 0);
  EXPECT_EQ(a, b);
  // The wrong key went on to the content with a key of its own.
  CiPtr intact = qtest::decode_ci(der);
  // The right key opens an unchanged copy, so the failures above come from the key and the damage
  // and not from the message.
  EXPECT_EQ(decrypt(intact.get(), r.key.get(), nullptr).content, content());
}

TEST(CmsSmimeEnc, Refusals) {
  const Signer r = rsa(), e = ec();
  const Signer dsa = qtest::signer("dsa");
  CertList certs = certs_of({r.cert.get()});
  qtest::BioPtr in = qtest::mem_of(content());
  // This message has a single RSA recipient, so keys and passwords of other kinds find no
  // recipient at all. The wrong key and the wrong password are tried on kekmsg, which does have
  // recipients for them.
  CiPtr ci(CMS_encrypt(certs.get(), in.get(), EVP_aes_128_cbc(), CMS_BINARY));
  ASSERT_NE(ci, nullptr);
  Bytes key = kKek;
  // Ends in a zero because the calls below pass -1 as its length.
  std::vector<unsigned char> wrong_pass = {'n', 'o', 0};
  qtest::BioPtr signed_in = qtest::mem_of(content());
  CiPtr sd(CMS_sign(r.cert.get(), r.key.get(), nullptr, signed_in.get(), CMS_BINARY));
  ASSERT_NE(sd, nullptr);
  CiPtr kekmsg = mixed_message(EVP_aes_128_cbc(), r, oaep_holder(), e, dh());
  ASSERT_NE(kekmsg, nullptr);
  // As long as the real key, so it fits the same wrap algorithm and is refused by the unwrapping,
  // not for its size.
  Bytes wrong_kek = qtest::text_bytes("SIXTEEN BYTE KEK");

  const struct {
    const char *what;
    std::function<int()> call;
    int reason;  // 0: fails with no reason of its own
  } kCases[] = {
      {"DSA key", [&] { return CMS_decrypt_set1_pkey(ci.get(), dsa.key.get(), nullptr); },
       CMS_R_NOT_SUPPORTED_FOR_THIS_KEY_TYPE},
      {"EC key, only RSA recipients", [&] { return CMS_decrypt_set1_pkey(ci.get(), e.key.get(), nullptr); },
       CMS_R_NO_MATCHING_RECIPIENT},
      {"no key recipient", [&] { return CMS_decrypt_set1_key(ci.get(), key.data(), key.size(), nullptr, 0); },
       CMS_R_NO_MATCHING_RECIPIENT},
      {"no password recipient", [&] { return CMS_decrypt_set1_password(ci.get(), wrong_pass.data(), -1); },
       CMS_R_NO_MATCHING_RECIPIENT},
      {"wrong key by identifier",
       [&] {
         // With an identifier one recipient is meant, and its failure is reported. Without one, as
         // in the next case, a failed try only moves on to the next recipient and no such reason
         // is expected.
         return CMS_decrypt_set1_key(kekmsg.get(), wrong_kek.data(), wrong_kek.size(), kKekId.data(), kKekId.size());
       },
       CMS_R_DECRYPT_ERROR},
      {"wrong key without identifier",
       [&] { return CMS_decrypt_set1_key(kekmsg.get(), wrong_kek.data(), wrong_kek.size(), nullptr, 0); }, 0},
      {"wrong password", [&] { return CMS_decrypt_set1_password(kekmsg.get(), wrong_pass.data(), -1); }, 0},
      {"signed data", [&] { return CMS_decrypt(sd.get(), r.key.get(), r.cert.get(), nullptr, nullptr, 0); },
       CMS_R_TYPE_NOT_ENVELOPED_DATA},
      {"enveloped data as encrypted data",
       [&] { return CMS_EncryptedData_decrypt(ci.get(), key.data(), key.size(), nullptr, nullptr, 0); },
       CMS_R_TYPE_NOT_ENCRYPTED_DATA},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    ERR_clear_error();
    EXPECT_EQ(c.call(), 0);
    const std::vector<int> reasons = cms_reasons();
    if (c.reason != 0) {
      EXPECT_TRUE(queued(reasons, c.reason));
    } else {
      // A recipient of the right kind was found and tried, so the failure must not claim that none
      // matched.
      EXPECT_FALSE(queued(reasons, CMS_R_NO_MATCHING_RECIPIENT));
    }
  }
  ERR_clear_error();
  // The missing cipher is refused before the content matters, so reusing a BIO that was read above
  // does no harm.
  EXPECT_EQ(CMS_EncryptedData_encrypt(in.get(), nullptr, key.data(), key.size(), 0), nullptr);
  EXPECT_TRUE(queued(cms_reasons(), CMS_R_NO_CIPHER));
  // A DSA certificate cannot be a recipient.
  CertList dsa_certs = certs_of({dsa.cert.get()});
  EXPECT_EQ(CMS_encrypt(dsa_certs.get(), in.get(), EVP_aes_128_cbc(), 0), nullptr);
  EXPECT_TRUE(queued(cms_reasons(), CMS_R_RECIPIENT_ERROR));
}

TEST(CmsSmimeEnc, EncryptedDataUnderAKey) {
  // 16 bytes, the key size of the AES-128 cipher used below.
  Bytes key = qtest::text_bytes("0123456789abcdef");
  for (const unsigned int flags : {0U, static_cast<unsigned int>(CMS_STREAM)}) {
    SCOPED_TRACE(flags);
    qtest::BioPtr in = qtest::mem_of(content());
    // With CMS_STREAM this returns before any content is read, and write_through supplies it
    // afterwards. Without the flag the message is complete on return.
    CiPtr made(CMS_EncryptedData_encrypt(in.get(), EVP_aes_128_cbc(), key.data(), key.size(), flags | CMS_BINARY));
    ASSERT_NE(made, nullptr);
    if ((flags & CMS_STREAM) != 0) {
      // A streamed message is finished by its writer.
      ASSERT_TRUE(qtest::write_through(made.get(), content()));
    }
    CiPtr ci = qtest::decode_ci(qtest::message_der(made.get()));
    ASSERT_NE(ci, nullptr);
    qtest::BioPtr out = qtest::new_mem();
    // Encrypted data has no recipients, so the reader has to bring the same key.
    EXPECT_EQ(CMS_EncryptedData_decrypt(ci.get(), key.data(), key.size(), nullptr, out.get(), CMS_BINARY), 1);
    EXPECT_EQ(qtest::mem_bytes(out.get()), content());
  }
}

TEST(CmsSmimeEnc, EnvelopedBodyOpensWithASecretAndStaysTheCallers) {
  const Signer r = rsa();
  CiPtr ci = mixed_message(EVP_aes_128_cbc(), r, oaep_holder(), ec(), dh());
  ASSERT_NE(ci, nullptr);
  // Borrowed: ci keeps the body while it is opened several times below.
  CMS_EnvelopedData *env = ci->d.envelopedData;
  ERR_clear_error();
  EXPECT_EQ(CMS_EnvelopedData_decrypt(nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));

  ASN1_OCTET_STRING *secret = ASN1_OCTET_STRING_new();
  // The length is given without a terminating zero, since an octet string carries its own length.
  ASN1_OCTET_STRING_set(secret, reinterpret_cast<const unsigned char *>(kPassword), std::strlen(kPassword));
  // With no private key given, the secret is used as the password for the password recipient.
  qtest::BioPtr out(CMS_EnvelopedData_decrypt(env, nullptr, nullptr, nullptr, secret, CMS_BINARY, nullptr, nullptr));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(qtest::mem_bytes(out.get()), content());
  ASN1_OCTET_STRING_set(secret, reinterpret_cast<const unsigned char *>("nope"), 4);
  // A wrong secret gives null, and the body has to survive that, as the next call opens it again
  // with the RSA key.
  EXPECT_EQ(CMS_EnvelopedData_decrypt(env, nullptr, nullptr, nullptr, secret, 0, nullptr, nullptr), nullptr);
  ASN1_OCTET_STRING_free(secret);
  qtest::BioPtr by_key(CMS_EnvelopedData_decrypt(env, nullptr, r.key.get(), r.cert.get(), nullptr, CMS_BINARY,
                                                 nullptr, nullptr));
  ASSERT_NE(by_key, nullptr);
  EXPECT_EQ(qtest::mem_bytes(by_key.get()), content());
  // The body is still whole and freed with its message.
  EXPECT_EQ(ci->d.envelopedData, env);
  EXPECT_EQ(sk_CMS_RecipientInfo_num(env->recipientInfos), 6);
}

TEST(CmsSmimeEnc, SignThenEncryptThroughSmime) {
  const Signer s = rsa(), e = ec();
  qtest::BioPtr data = qtest::mem_of(content());
  CiPtr sd(CMS_sign(s.cert.get(), s.key.get(), nullptr, data.get(), CMS_BINARY));
  ASSERT_NE(sd, nullptr);
  qtest::BioPtr signed_mail = qtest::new_mem();
  // No separate data is passed because the signed message has its content inside.
  ASSERT_EQ(SMIME_write_CMS(signed_mail.get(), sd.get(), nullptr, CMS_BINARY), 1);

  CertList certs = certs_of({e.cert.get()});
  // The whole signed mail, headers included, becomes the content. The flags are 0, so it is
  // treated as text with CRLF line ends, which its base64 body tolerates.
  CiPtr env(CMS_encrypt(certs.get(), signed_mail.get(), EVP_aes_256_gcm(), 0));
  ASSERT_NE(env, nullptr);
  qtest::BioPtr mail = qtest::new_mem();
  ASSERT_EQ(SMIME_write_CMS(mail.get(), env.get(), nullptr, 0), 1);

  CiPtr read(SMIME_read_CMS(mail.get(), nullptr));
  ASSERT_NE(read, nullptr);
  qtest::BioPtr inner = qtest::new_mem();
  // The decrypted output is again an S/MIME mail, which the next call parses to reach the signed
  // message.
  ASSERT_EQ(CMS_decrypt(read.get(), e.key.get(), e.cert.get(), nullptr, inner.get(), 0), 1);
  CiPtr inner_sd(SMIME_read_CMS(inner.get(), nullptr));
  ASSERT_NE(inner_sd, nullptr);
  qtest::StorePtr store = qtest::store_of(s.cert.get());
  qtest::BioPtr out = qtest::new_mem();
  EXPECT_EQ(CMS_verify(inner_sd.get(), nullptr, store.get(), nullptr, out.get(), CMS_BINARY), 1);
  // The original line ends come back unchanged: the signature was made in binary mode and the
  // content travelled inside the encoded message, out of reach of the outer text conversion.
  EXPECT_EQ(qtest::mem_bytes(out.get()), content());
}

}  // namespace
