// Request-message operations: proof of possession with an independent
// peer both ways, certificates delivered encrypted, and the field,
// control, publication and identifier operations.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "include/internal/crmf.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crmf.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/objects.h"
#include "include/korvane/provider.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "tests/crmf/crmf_fixture.h"
#include "tests/support/err_records.h"
#include "tests/support/freed_secrets.h"
#include "tests/support/fresh_opener.h"
#include "tests/support/temp_folder.h"

namespace {

using qtest::crmf::Bytes;
using qtest::crmf::der_of;
using qtest::crmf::Msg;
using qtest::crmf::Msgs;

constexpr int kNidEd25519 = 1087;
constexpr int kNidCommonName = 13;
constexpr int kNidBasicConstraints = 87;

// Looks at the library of each drained record, so a CRMF error counts wherever it stands among
// errors of other libraries.
bool any_crmf_error() {
  bool found = false;
  for (const auto &e : qtest::drain_errors()) found = found || ERR_GET_LIB(e.code) == ERR_LIB_CRMF;
  return found;
}

// A list holding one message, which it owns.
Msgs one_of(KRVN_CRMF_MSG *m) {
  // The list takes over the pointer itself, not a copy. A caller holding the message in a Msg has
  // to release() it first, or two owners would free it.
  Msgs list(sk_KRVN_CRMF_MSG_new_null());
  sk_KRVN_CRMF_MSG_push(list.get(), m);
  return list;
}

// The first -1 has the length taken from the terminated string; the second -1 and the 0 append the
// entry as a name component of its own. The caller frees the result.
X509_NAME *subject_name(const char *cn) {
  X509_NAME *name = X509_NAME_new();
  X509_NAME_add_entry_by_NID(name, kNidCommonName, MBSTRING_ASC, reinterpret_cast<const unsigned char *>(cn), -1,
                             -1, 0);
  return name;
}

// A request for key with a subject, certReqId 0.
Msg request_for(EVP_PKEY *key) {
  // The subject is freed straight after the fill, so this relies on the template keeping its own
  // copy. Failures here are recorded without stopping, and the message is returned in either case.
  Msg m(KRVN_CRMF_MSG_new());
  X509_NAME *subject = subject_name("Request Test Subject");
  EXPECT_EQ(KRVN_CRMF_CERTTEMPLATE_fill(KRVN_CRMF_MSG_get0_tmpl(m.get()), key, subject, nullptr, nullptr), 1);
  X509_NAME_free(subject);
  EXPECT_EQ(KRVN_CRMF_MSG_set_certReqId(m.get(), 0), 1);
  return m;
}

TEST(CrmfPopo, RequestsMadeInPythonVerifyOrFailAsTheyShould) {
  for (const auto &c : qtest::crmf::vectors("popo.txt")) {
    SCOPED_TRACE(c["Name"]);
    Msgs msgs(qtest::crmf::decoded(d2i_KRVN_CRMF_MSGS, qtest::unhex(c["Msgs"])));
    ASSERT_NE(msgs, nullptr);
    // Drops whatever decoding left in the queue, so that the checks below see the errors of the
    // verification alone.
    ERR_clear_error();
    const int ok = KRVN_CRMF_MSGS_verify_popo(msgs.get(), 0, std::stoi(c["Accept"]), nullptr, nullptr);
    // A vector either carries Verified, and must give 1 with an empty queue, or carries Fails. A
    // nonzero Fails is the reason of the one CRMF error expected; 0 means that verification fails
    // without a CRMF record.
    if (c.has("Verified")) {
      EXPECT_EQ(ok, 1);
      EXPECT_EQ(ERR_peek_error(), 0u);
      continue;
    }
    EXPECT_EQ(ok, 0);
    const int reason = std::stoi(c["Fails"]);
    if (reason == 0) {
      // A bad signature is the verifier's to report, not a request fault.
      EXPECT_FALSE(any_crmf_error());
    } else {
      EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_CRMF, reason, ""}));
    }
  }
  ERR_clear_error();
  // With no list to look in, the call must report a null argument and not read index 0.
  EXPECT_EQ(KRVN_CRMF_MSGS_verify_popo(nullptr, 0, 1, nullptr, nullptr), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_CRMF, CRMF_R_NULL_ARGUMENT, ""}));
}

TEST(CrmfPopo, SignatureProofsMadeHereVerify) {
  struct Row {
    const char *key;
    bool python;  // python3-ecdsa or the Python RSA checks it too
  };
  const Row rows[] = {{"rsa_key.der", true}, {"p256_key.der", true}, {"ed25519_key.der", false}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.key);
    qtest::crmf::Key key = qtest::crmf::key(r.key);
    ASSERT_NE(key, nullptr);
    Msg m = request_for(key.get());
    // The same digest name is passed for the three keys. For the Ed25519 row it must leave no
    // trace in the proof, which the algorithm check below confirms.
    ASSERT_EQ(KRVN_CRMF_MSG_create_popo(KRVN_CRMF_POPO_SIGNATURE, m.get(), key.get(), "SHA256", nullptr, nullptr),
              1);
    // Encoded before the message is released into the list, because m is empty afterwards and the
    // script needs these bytes.
    const Bytes der = der_of(m.get(), i2d_KRVN_CRMF_MSG);
    Msgs list = one_of(m.release());
    EXPECT_EQ(KRVN_CRMF_MSGS_verify_popo(list.get(), 0, 0, nullptr, nullptr), 1);
    if (!r.python) {
      // A key that hashes for itself signs with no digest named.
      const KRVN_CRMF_MSG *made = sk_KRVN_CRMF_MSG_value(list.get(), 0);
      EXPECT_EQ(OBJ_obj2nid(made->popo->value.signature->algorithmIdentifier->algorithm), kNidEd25519);
      EXPECT_EQ(made->popo->value.signature->algorithmIdentifier->parameter, nullptr);
    }
#ifdef QUORIX_SYSTEM_PYTHON3
    // The outside check is built in where a Python interpreter was configured; rows it cannot
    // check end here, after the library's own verification.
    if (!r.python) continue;
    qtest::TempFolder folder("crmf_popo");
    const std::string path = (folder.path() / "request.der").string();
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(der.data(), 1, der.size(), f);
    // Closing writes out the buffered bytes, so it has to come before the script opens the file.
    // The folder object lives until the end of this round and so outlasts the command.
    std::fclose(f);
    const std::string cmd = std::string(QUORIX_SYSTEM_PYTHON3) + " " + qtest::crmf::vector_path("make_popo.py") +
                            " verify " + path;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
#endif
  }
}

TEST(CrmfPopo, CreatingByMethod) {
  qtest::crmf::Key key = qtest::crmf::key("p256_key.der");
  qtest::crmf::Key other = qtest::crmf::key("rsa_key.der");
  ASSERT_NE(key, nullptr);
  // One call to create a proof and the state expected after it. The key is borrowed from the
  // owners above, which outlive the table.
  struct Row {
    const char *name;
    int method;
    EVP_PKEY *key;
    int result;
    int type;    // of the proof held afterwards, -1 none, -2 the earlier one
    int reason;  // CRMF reason, 0 none, -1 another library's
  };
  const Row rows[] = {
      {"none", KRVN_CRMF_POPO_NONE, nullptr, 1, -1, 0},
      {"ra verified", KRVN_CRMF_POPO_RAVERIFIED, nullptr, 1, 0, 0},
      {"signature", KRVN_CRMF_POPO_SIGNATURE, key.get(), 1, 1, 0},
      {"signature without key", KRVN_CRMF_POPO_SIGNATURE, nullptr, 0, -2, CRMF_R_NULL_ARGUMENT},
      {"signature by another key", KRVN_CRMF_POPO_SIGNATURE, other.get(), 0, -2, -1},
      {"key encipherment", KRVN_CRMF_POPO_KEYENC, nullptr, 1, 2, 0},
      {"key agreement", KRVN_CRMF_POPO_KEYAGREE, nullptr, 0, -2, CRMF_R_UNSUPPORTED_METHOD_FOR_CREATING_POPO},
      {"no such method", 4, nullptr, 0, -2, CRMF_R_UNSUPPORTED_METHOD_FOR_CREATING_POPO},
  };
  // Each row runs on a fresh message, first without a proof and then with an "RA verified" one in
  // place. That shows both that success replaces an earlier proof and that failure leaves it
  // alone.
  for (const bool had_proof : {false, true}) {
    for (const Row &r : rows) {
      SCOPED_TRACE(std::string(r.name) + (had_proof ? ", replacing a proof" : ""));
      Msg m = request_for(key.get());
      if (had_proof) {
        ASSERT_EQ(
            KRVN_CRMF_MSG_create_popo(KRVN_CRMF_POPO_RAVERIFIED, m.get(), nullptr, nullptr, nullptr, nullptr), 1);
      }
      // Null in the first pass and the earlier proof in the second. For type -2 the pointer must
      // be unchanged, so a failed call may neither drop the old proof nor attach a half-made one.
      // The "none" row differs: it succeeds and must clear the proof, even one that was there
      // before.
      const KRVN_CRMF_POPO *before = m->popo;
      ERR_clear_error();
      // The request holds the P-256 key, so signing with the RSA key in r.key must fail, and the
      // error is expected from elsewhere than a fixed CRMF reason. The digest name is passed for
      // methods that sign nothing as well.
      EXPECT_EQ(KRVN_CRMF_MSG_create_popo(r.method, m.get(), r.key, "SHA256", nullptr, nullptr), r.result);
      if (r.type == -2) {
        EXPECT_EQ(m->popo, before);
      } else if (r.type == -1) {
        EXPECT_EQ(m->popo, nullptr);
      } else {
        ASSERT_NE(m->popo, nullptr);
        EXPECT_EQ(m->popo->type, r.type);
      }
      if (r.reason > 0) {
        EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_CRMF, r.reason, ""}));
      }
      if (r.reason < 0) {
        EXPECT_NE(ERR_peek_error(), 0u);
      }
      if (r.reason == 0) {
        EXPECT_EQ(ERR_peek_error(), 0u);
      }
      ERR_clear_error();
      // Reached by the key encipherment row alone. That proof has nested choices, so its inner
      // fields are checked and the whole message is encoded, which would fail if a part had been
      // left unset.
      if (r.result == 1 && r.type == 2) {
        // encrCert: the certificate is to come back encrypted.
        const KRVN_CRMF_POPOPRIVKEY *pk = m->popo->value.keyEncipherment;
        EXPECT_EQ(pk->type, 1);
        EXPECT_EQ(ASN1_INTEGER_get(pk->value.subsequentMessage), 0);
        EXPECT_FALSE(der_of(m.get(), i2d_KRVN_CRMF_MSG).empty());
      }
    }
  }
}

// The certificate, or null with the error queue left as the call left it.
qtest::crmf::Cert open_value(const qtest::KatCase &c) {
  // The value and the key are freed on return, so the certificate handed back must not depend on
  // either of them.
  qtest::crmf::Own<KRVN_CRMF_ENCRYPTEDVALUE, KRVN_CRMF_ENCRYPTEDVALUE_free> ev(
      qtest::crmf::decoded(d2i_KRVN_CRMF_ENCRYPTEDVALUE, qtest::unhex(c["Value"])));
  EXPECT_NE(ev, nullptr);
  qtest::crmf::Key key = qtest::crmf::key(c["Key"]);
  EXPECT_NE(key, nullptr);
  return qtest::crmf::Cert(KRVN_CRMF_ENCRYPTEDVALUE_get1_encCert(ev.get(), nullptr, nullptr, key.get()));
}

TEST(CrmfEncryptedValue, OpensForItsRecipientOnly) {
  for (const auto &c : qtest::crmf::vectors("encval.txt")) {
    SCOPED_TRACE(c["Name"]);
    ERR_clear_error();
    qtest::crmf::Cert cert = open_value(c);
    // Vectors come in three kinds. With Cert, the value opens to exactly those bytes and leaves no
    // error. With Fails set to "any", an error of whatever origin will do. Otherwise Fails is a
    // number, and the newest error must be a CRMF one with that reason; older records from lower
    // layers may lie beneath it, which is why the last error is read and not the first.
    if (c.has("Cert")) {
      ASSERT_NE(cert, nullptr);
      EXPECT_EQ(der_of(cert.get(), i2d_X509), qtest::unhex(c["Cert"]));
      EXPECT_EQ(ERR_peek_error(), 0u);
    } else if (c["Fails"] == "any") {
      EXPECT_EQ(cert, nullptr);
      EXPECT_NE(ERR_peek_error(), 0u);
    } else {
      EXPECT_EQ(cert, nullptr);
      EXPECT_EQ(ERR_GET_LIB(ERR_peek_last_error()), ERR_LIB_CRMF);
      EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), std::stoi(c["Fails"]));
    }
  }
  ERR_clear_error();
  qtest::crmf::Key key = qtest::crmf::key("rsa_key.der");
  EXPECT_EQ(KRVN_CRMF_ENCRYPTEDVALUE_get1_encCert(nullptr, nullptr, nullptr, key.get()), nullptr);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_CRMF, CRMF_R_NULL_ARGUMENT, ""}));
}

TEST(CrmfEncryptedValue, TheSymmetricKeyIsWiped) {
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::freed::install(), 1);
  for (const auto &c : qtest::crmf::vectors("encval.txt")) {
    SCOPED_TRACE(c["Name"]);
    // Set before the value is opened, so that memory freed during decryption can be compared with
    // this vector's key. The vectors that fail to open are run too, since a key may already have
    // been recovered when a later step fails.
    qtest::freed::secret = qtest::unhex(c["SymmKey"]);
    // The returned certificate is dropped at once, so its memory is freed while the secret is
    // still set.
    open_value(c);
    ERR_clear_error();
  }
  EXPECT_EQ(qtest::freed::leaks, 0) << "the certificate's key was left in freed memory";
  // Cleared so that the key of the last vector is not looked for in memory freed after this test.
  qtest::freed::secret.clear();
}

// The cipher comes from the caller's context too: here only it has a
// provider with ciphers, the default context only the null provider.
TEST(CrmfEncryptedValue, OpensInTheCallersContext) {
  qtest::FreshOpener opener;
  KRVN_PROVIDER *none = KRVN_PROVIDER_load(nullptr, "null");
  ASSERT_NE(none, nullptr);
  // Declared before the value, key and certificate. Locals are destroyed in reverse order, so the
  // context is freed after the objects made with it.
  std::unique_ptr<KRVN_LIB_CTX, void (*)(KRVN_LIB_CTX *)> libctx(KRVN_LIB_CTX_new(), KRVN_LIB_CTX_free);
  ASSERT_NE(libctx, nullptr);
  KRVN_PROVIDER *dflt = KRVN_PROVIDER_load(libctx.get(), "default");
  ASSERT_NE(dflt, nullptr);
  // The test needs a vector that opens. The check for Cert below stops it if the first entry of
  // the file is ever one that is meant to fail.
  const qtest::KatCase c = qtest::crmf::vectors("encval.txt")[0];
  ASSERT_TRUE(c.has("Cert"));
  qtest::crmf::Own<KRVN_CRMF_ENCRYPTEDVALUE, KRVN_CRMF_ENCRYPTEDVALUE_free> ev(
      qtest::crmf::decoded(d2i_KRVN_CRMF_ENCRYPTEDVALUE, qtest::unhex(c["Value"])));
  ASSERT_NE(ev, nullptr);
  const Bytes der = qtest::crmf::fixture(c["Key"]);
  const unsigned char *p = der.data();
  // The key is decoded into the caller's context as well, so that its private operation finds a
  // provider there.
  qtest::crmf::Key key(d2i_AutoPrivateKey_ex(nullptr, &p, static_cast<long>(der.size()), libctx.get(), nullptr));
  ASSERT_NE(key, nullptr);
  qtest::crmf::Cert cert(KRVN_CRMF_ENCRYPTEDVALUE_get1_encCert(ev.get(), libctx.get(), nullptr, key.get()));
  ASSERT_NE(cert, nullptr);
  EXPECT_EQ(der_of(cert.get(), i2d_X509), qtest::unhex(c["Cert"]));
  ERR_clear_error();
  // The same value and key, with just the context argument changed to the default one. The key
  // still belongs to the context that works, so this failure shows that the argument decides where
  // the cipher is looked up.
  EXPECT_EQ(KRVN_CRMF_ENCRYPTEDVALUE_get1_encCert(ev.get(), nullptr, nullptr, key.get()), nullptr);
  ERR_clear_error();
  // The key was made in this context, so it is let go before the provider is unloaded.
  key.reset();
  EXPECT_EQ(KRVN_PROVIDER_unload(dflt), 1);
  EXPECT_EQ(KRVN_PROVIDER_unload(none), 1);
}

// The result -1 stands for failure but is also a number an id could hold, so the failing rows
// check the error queue as well. The rows sit on both sides of the 32-bit limits: 2147483647 is
// returned as it is, while 2147483648 gives -1 and "too large".
TEST(CrmfFields, CertReqIdReadsAsAnIntOrMinusOne) {
  struct Row {
    int64_t id;
    int expected;
    int asn1_reason;
  };
  const Row rows[] = {
      {0, 0, 0},
      {2147483647, 2147483647, 0},
      {-2147483648LL, INT32_MIN, 0},
      {2147483648LL, -1, ASN1_R_TOO_LARGE},
      {-2147483649LL, -1, ASN1_R_TOO_SMALL},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.id);
    Msg m(KRVN_CRMF_MSG_new());
    ASSERT_EQ(ASN1_INTEGER_set_int64(m->certReq->certReqId, r.id), 1);
    ERR_clear_error();
    EXPECT_EQ(KRVN_CRMF_MSG_get_certReqId(m.get()), r.expected);
    if (r.asn1_reason != 0) {
      // Under the codec's library, whose text the reason has.
      EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_ASN1, r.asn1_reason, ""}));
      EXPECT_NE(std::string(ERR_reason_error_string(ERR_PACK(ERR_LIB_ASN1, 0, r.asn1_reason))), "");
    }
    ERR_clear_error();
  }
  // Beyond 64 bits the value is no number an int can hold at all.
  Msg m(KRVN_CRMF_MSG_new());
  const unsigned char wide[] = {0x02, 0x09, 0x01, 0, 0, 0, 0, 0, 0, 0, 0};
  const unsigned char *p = wide;
  // The message owns its id, so the old one is freed before the field is overwritten. The new one
  // is decoded from bytes because ASN1_INTEGER_set_int64 cannot take a value this wide; the
  // message then frees it.
  ASN1_INTEGER_free(m->certReq->certReqId);
  m->certReq->certReqId = d2i_ASN1_INTEGER(nullptr, &p, sizeof wide);
  ASSERT_NE(m->certReq->certReqId, nullptr);
  ERR_clear_error();
  EXPECT_EQ(KRVN_CRMF_MSG_get_certReqId(m.get()), -1);
  EXPECT_EQ(ERR_GET_LIB(ERR_peek_last_error()), ERR_LIB_ASN1);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ASN1_R_INVALID_NUMBER);
  ERR_clear_error();
  // Setting an ordinary id must work even over the oversized one, and the getter must then read 42
  // with nothing left of the earlier failure.
  EXPECT_EQ(KRVN_CRMF_MSG_set_certReqId(m.get(), 42), 1);
  EXPECT_EQ(KRVN_CRMF_MSG_get_certReqId(m.get()), 42);
  EXPECT_EQ(KRVN_CRMF_MSG_get_certReqId(nullptr), -1);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_CRMF, CRMF_R_NULL_ARGUMENT, ""}));
}

// A missing name gives empty bytes, so comparing it with a real name fails the check instead of
// crashing the test.
Bytes name_der(const X509_NAME *name) { return name != nullptr ? der_of(name, i2d_X509_NAME) : Bytes{}; }

ASN1_UTF8STRING *utf8(const char *text) {
  ASN1_UTF8STRING *s = ASN1_UTF8STRING_new();
  ASN1_STRING_set(s, text, -1);
  return s;
}

template <class T>
Bytes item_der(const T *v, const ASN1_ITEM *it) {
  // Starting from null makes the encoder allocate the buffer itself. The bytes are copied into b,
  // and the buffer then goes back through KRVN_free, the library's own release function. A failed
  // encoding leaves b empty.
  unsigned char *out = nullptr;
  const int n = ASN1_item_i2d(reinterpret_cast<const ASN1_VALUE *>(v), &out, it);
  Bytes b;
  if (n > 0) b.assign(out, out + n);
  KRVN_free(out);
  return b;
}

// Every row's setter adds a pair its getter finds again, in the message
// and in a copy decoded from its encoding; the other rows find nothing.
TEST(CrmfFields, ControlsAndRegistrationInformationRoundTrip) {
  qtest::crmf::Key key = qtest::crmf::key("p256_key.der");
  qtest::crmf::Own<ASN1_UTF8STRING, ASN1_UTF8STRING_free> token(utf8("token")), auth(utf8("authenticator")),
      pairs(utf8("name?value%"));
  qtest::crmf::Own<KRVN_CRMF_PKIPUBLICATIONINFO, KRVN_CRMF_PKIPUBLICATIONINFO_free> pub(
      KRVN_CRMF_PKIPUBLICATIONINFO_new());
  ASSERT_EQ(KRVN_CRMF_MSG_set_PKIPublicationInfo_action(pub.get(), 1), 1);
  X509_NAME *issuer = subject_name("Old Issuer");
  qtest::crmf::Own<ASN1_INTEGER, ASN1_INTEGER_free> serial(ASN1_INTEGER_new());
  ASN1_INTEGER_set(serial.get(), 99);
  qtest::crmf::Own<KRVN_CRMF_CERTID, KRVN_CRMF_CERTID_free> cid(KRVN_CRMF_CERTID_gen(issuer, serial.get()));
  X509_NAME_free(issuer);
  ASSERT_NE(cid, nullptr);
  qtest::crmf::Own<X509_PUBKEY, X509_PUBKEY_free> encr_key(nullptr);
  {
    // X509_PUBKEY_set stores a new object through the address it is given. A smart pointer has no
    // such address to offer, so a plain pointer receives the object and the owner takes it over.
    X509_PUBKEY *k = nullptr;
    ASSERT_EQ(X509_PUBKEY_set(&k, key.get()), 1);
    encr_key.reset(k);
  }
  // The certReq row borrows a part of this message, so it has to stay alive as long as the table
  // is used.
  Msg inner = request_for(key.get());

  // Value, setter and getter with their types reduced to void pointers, so that one loop can
  // handle different structures. The item tells item_der how to encode the value.
  struct Row {
    const char *name;
    const void *value;
    const ASN1_ITEM *it;
    int (*set)(KRVN_CRMF_MSG *, const void *);
    const void *(*get)(const KRVN_CRMF_MSG *);
  };
// Builds a row by joining the list and the name into function names: regCtrl with regToken gives
// KRVN_CRMF_MSG_set1_regCtrl_regToken and its get0 partner. The lambdas capture nothing, which
// lets them turn into plain function pointers, and the setter casts the value back to the type
// named in the row. That type must match the item, as the compiler cannot check it through void.
#define ROW(list, name, type, value, item)                                                                     \
  {#name, value, item,                                                                                         \
   [](KRVN_CRMF_MSG *m, const void *v) { return KRVN_CRMF_MSG_set1_##list##_##name(m, static_cast<const type *>(v)); }, \
   [](const KRVN_CRMF_MSG *m) -> const void * { return KRVN_CRMF_MSG_get0_##list##_##name(m); }}
  const Row rows[] = {
      ROW(regCtrl, regToken, ASN1_UTF8STRING, token.get(), ASN1_UTF8STRING_it()),
      ROW(regCtrl, authenticator, ASN1_UTF8STRING, auth.get(), ASN1_UTF8STRING_it()),
      ROW(regCtrl, pkiPublicationInfo, KRVN_CRMF_PKIPUBLICATIONINFO, pub.get(), KRVN_CRMF_PKIPUBLICATIONINFO_it()),
      ROW(regCtrl, oldCertID, KRVN_CRMF_CERTID, cid.get(), KRVN_CRMF_CERTID_it()),
      ROW(regCtrl, protocolEncrKey, X509_PUBKEY, encr_key.get(), X509_PUBKEY_it()),
      ROW(regInfo, utf8Pairs, ASN1_UTF8STRING, pairs.get(), ASN1_UTF8STRING_it()),
      ROW(regInfo, certReq, KRVN_CRMF_CERTREQUEST, inner->certReq, KRVN_CRMF_CERTREQUEST_it()),
  };
#undef ROW
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    const Row &r = rows[i];
    SCOPED_TRACE(r.name);
    Msg m = request_for(key.get());
    // A new message must answer null to the whole table before the one setter runs; otherwise a
    // later match could come from something already there.
    for (const Row &o : rows) {
      EXPECT_EQ(o.get(m.get()), nullptr);
    }
    ASSERT_EQ(r.set(m.get(), r.value), 1);
    EXPECT_NE(r.get(m.get()), r.value) << "the setter keeps a copy";
    EXPECT_EQ(item_der(r.get(m.get()), r.it), item_der(r.value, r.it));
    // Decoding an encoded copy shows that the pair is found by what was written, not by a pointer
    // kept in memory.
    Msg back(qtest::crmf::decoded(d2i_KRVN_CRMF_MSG, der_of(m.get(), i2d_KRVN_CRMF_MSG)));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(item_der(r.get(back.get()), r.it), item_der(r.value, r.it));
    // Pairs share their lists, so a getter that ignored the pair's identifier would return another
    // row's value here.
    for (const Row &o : rows)
      if (&o != &r) {
        EXPECT_EQ(o.get(back.get()), nullptr) << o.name;
      }
    EXPECT_EQ(r.set(nullptr, r.value), 0);
    EXPECT_EQ(r.set(m.get(), nullptr), 0);
  }
}

TEST(CrmfFields, TemplateValidityAndExtensions) {
  qtest::crmf::Key key = qtest::crmf::key("rsa_key.der");
  Msg m = request_for(key.get());
  KRVN_CRMF_CERTTEMPLATE *tmpl = KRVN_CRMF_MSG_get0_tmpl(m.get());
  ASSERT_NE(tmpl, nullptr);
  EXPECT_EQ(X509_PUBKEY_equal(KRVN_CRMF_CERTTEMPLATE_get0_publicKey(tmpl), tmpl->publicKey), 1);
  EXPECT_NE(KRVN_CRMF_CERTTEMPLATE_get0_subject(tmpl), nullptr);
  EXPECT_EQ(KRVN_CRMF_CERTTEMPLATE_get0_issuer(tmpl), nullptr);
  EXPECT_EQ(KRVN_CRMF_CERTTEMPLATE_get0_serialNumber(tmpl), nullptr);

  ASN1_TIME *after = ASN1_TIME_set(nullptr, 2000000000);
  // On success the message takes over the time, so the test does not free it, and the pointer
  // check below confirms that no copy was made. The null start must stay absent rather than get a
  // default.
  ASSERT_EQ(KRVN_CRMF_MSG_set0_validity(m.get(), nullptr, after), 1);
  EXPECT_EQ(tmpl->validity->notBefore, nullptr);
  EXPECT_EQ(tmpl->validity->notAfter, after);

  // An empty list leaves no [9] to encode.
  const Bytes without = der_of(m.get(), i2d_KRVN_CRMF_MSG);
  ASSERT_EQ(KRVN_CRMF_MSG_set0_extensions(m.get(), sk_X509_EXTENSION_new_null()), 1);
  EXPECT_EQ(KRVN_CRMF_CERTTEMPLATE_get0_extensions(tmpl), nullptr);
  EXPECT_EQ(der_of(m.get(), i2d_KRVN_CRMF_MSG), without);

  qtest::crmf::Own<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free> ca_false(ASN1_OCTET_STRING_new());
  // The length is given because the data contains a zero byte, at which a string count would stop.
  ASN1_OCTET_STRING_set(ca_false.get(), reinterpret_cast<const unsigned char *>("\x30\x00"), 2);
  // The first push finds no list and has to create one; the second adds to it, giving counts of 1
  // and 2. The extension is handed over on success, and the same kind may be pushed twice.
  for (int n = 1; n <= 2; ++n) {
    X509_EXTENSION *ext = X509_EXTENSION_create_by_NID(nullptr, kNidBasicConstraints, 1, ca_false.get());
    ASSERT_EQ(KRVN_CRMF_MSG_push0_extension(m.get(), ext), 1);
    EXPECT_EQ(sk_X509_EXTENSION_num(KRVN_CRMF_CERTTEMPLATE_get0_extensions(tmpl)), n);
  }
  ERR_clear_error();
  EXPECT_EQ(KRVN_CRMF_MSG_push0_extension(m.get(), nullptr), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_CRMF, CRMF_R_NULL_ARGUMENT, ""}));
  // Null removes the two extensions pushed above and must bring back the encoding from before
  // them.
  ASSERT_EQ(KRVN_CRMF_MSG_set0_extensions(m.get(), nullptr), 1);
  EXPECT_EQ(der_of(m.get(), i2d_KRVN_CRMF_MSG), without);

  // Without a request there is no template to set.
  Msg bare(KRVN_CRMF_MSG_new());
  KRVN_CRMF_CERTREQUEST_free(bare->certReq);
  // The request has just been freed, so the field must be null, or the owner of the message would
  // free it a second time.
  bare->certReq = nullptr;
  EXPECT_EQ(KRVN_CRMF_MSG_get0_tmpl(bare.get()), nullptr);
  ERR_clear_error();
  EXPECT_EQ(KRVN_CRMF_MSG_set0_validity(bare.get(), nullptr, nullptr), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), CRMF_R_NULL_ARGUMENT);
  ERR_clear_error();
  // Both the request and the value are missing here. Unlike the validity call above, this setter
  // and getter report it through their results alone and must leave the queue empty.
  EXPECT_EQ(KRVN_CRMF_MSG_set1_regCtrl_regToken(bare.get(), nullptr), 0);
  EXPECT_EQ(KRVN_CRMF_MSG_get0_regCtrl_regToken(bare.get()), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(CrmfFields, TemplateFillAndCertificateIds) {
  qtest::crmf::Key key = qtest::crmf::key("p256_key.der");
  qtest::crmf::Cert ca = qtest::crmf::cert("ca_cert.der");
  ASSERT_NE(ca, nullptr);
  // Borrowed from the certificate, which has to stay alive while the name is used. The one name
  // serves as both subject and issuer.
  const X509_NAME *issuer = X509_get0_issuer_name(ca.get());
  qtest::crmf::Own<ASN1_INTEGER, ASN1_INTEGER_free> serial(ASN1_INTEGER_new());
  ASN1_INTEGER_set(serial.get(), 4660);
  qtest::crmf::Own<KRVN_CRMF_CERTTEMPLATE, KRVN_CRMF_CERTTEMPLATE_free> tmpl(KRVN_CRMF_CERTTEMPLATE_new());
  ASSERT_EQ(KRVN_CRMF_CERTTEMPLATE_fill(tmpl.get(), key.get(), issuer, issuer, serial.get()), 1);
  EXPECT_EQ(name_der(KRVN_CRMF_CERTTEMPLATE_get0_subject(tmpl.get())), name_der(issuer));
  EXPECT_EQ(name_der(KRVN_CRMF_CERTTEMPLATE_get0_issuer(tmpl.get())), name_der(issuer));
  // Equal encoding but another address: the template holds its own copy and does not share the
  // certificate's name.
  EXPECT_NE(KRVN_CRMF_CERTTEMPLATE_get0_issuer(tmpl.get()), issuer);
  EXPECT_EQ(ASN1_INTEGER_cmp(KRVN_CRMF_CERTTEMPLATE_get0_serialNumber(tmpl.get()), serial.get()), 0);
  EXPECT_EQ(EVP_PKEY_eq(X509_PUBKEY_get0(KRVN_CRMF_CERTTEMPLATE_get0_publicKey(tmpl.get())), key.get()), 1);
  ERR_clear_error();
  EXPECT_EQ(KRVN_CRMF_CERTTEMPLATE_fill(nullptr, key.get(), nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_CRMF, CRMF_R_NULL_ARGUMENT, ""}));
  EXPECT_EQ(KRVN_CRMF_CERTTEMPLATE_get0_publicKey(nullptr), nullptr);

  qtest::crmf::Own<KRVN_CRMF_CERTID, KRVN_CRMF_CERTID_free> cid(KRVN_CRMF_CERTID_gen(issuer, serial.get()));
  ASSERT_NE(cid, nullptr);
  EXPECT_EQ(name_der(KRVN_CRMF_CERTID_get0_issuer(cid.get())), name_der(issuer));
  EXPECT_EQ(ASN1_INTEGER_cmp(KRVN_CRMF_CERTID_get0_serialNumber(cid.get()), serial.get()), 0);
  qtest::crmf::Own<KRVN_CRMF_CERTID, KRVN_CRMF_CERTID_free> back(
      qtest::crmf::decoded(d2i_KRVN_CRMF_CERTID, der_of(cid.get(), i2d_KRVN_CRMF_CERTID)));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(name_der(KRVN_CRMF_CERTID_get0_issuer(back.get())), name_der(issuer));
  // An issuer told by another kind of name has no directory name to lend.
  GENERAL_NAME *dns = GENERAL_NAME_new();
  ASN1_IA5STRING *text = ASN1_IA5STRING_new();
  ASN1_STRING_set(text, "ca.example.org", -1);
  // The name takes over the text, and the certificate id then takes over the name, so neither is
  // freed here. The old issuer is released first because the assignment would otherwise lose it.
  GENERAL_NAME_set0_value(dns, GEN_DNS, text);
  GENERAL_NAME_free(back->issuer);
  back->issuer = dns;
  EXPECT_EQ(KRVN_CRMF_CERTID_get0_issuer(back.get()), nullptr);
  ERR_clear_error();
  EXPECT_EQ(KRVN_CRMF_CERTID_gen(nullptr, serial.get()), nullptr);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_CRMF, CRMF_R_NULL_ARGUMENT, ""}));
}

TEST(CrmfFields, PublicationInformation) {
  qtest::crmf::Own<KRVN_CRMF_PKIPUBLICATIONINFO, KRVN_CRMF_PKIPUBLICATIONINFO_free> pi(
      KRVN_CRMF_PKIPUBLICATIONINFO_new());
  struct Row {
    int value;
    int ok;
  };
  // The limits of the action from both sides: 0 and 1 are accepted, 2 and -1 refused.
  for (const Row r : {Row{0, 1}, Row{1, 1}, Row{2, 0}, Row{-1, 0}}) {
    SCOPED_TRACE(r.value);
    ERR_clear_error();
    EXPECT_EQ(KRVN_CRMF_MSG_set_PKIPublicationInfo_action(pi.get(), r.value), r.ok);
    if (r.ok == 0) {
      EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_CRMF, ERR_R_PASSED_INVALID_ARGUMENT, ""}));
    }
  }
  // The refused values came last, so reading 1 shows that they did not overwrite the last accepted
  // action.
  EXPECT_EQ(ASN1_INTEGER_get(pi->action), 1);
  for (const Row r : {Row{0, 1}, Row{3, 1}, Row{4, 0}, Row{-1, 0}}) {
    SCOPED_TRACE(r.value);
    KRVN_CRMF_SINGLEPUBINFO *spi = KRVN_CRMF_SINGLEPUBINFO_new();
    GENERAL_NAME *where = GENERAL_NAME_new();
    ASN1_IA5STRING *uri = ASN1_IA5STRING_new();
    ASN1_STRING_set(uri, "ldap://ldap.example.org", -1);
    GENERAL_NAME_set0_value(where, GEN_URI, uri);
    ERR_clear_error();
    EXPECT_EQ(KRVN_CRMF_MSG_set0_SinglePubInfo(spi, r.value, where), r.ok);
    // A refused call takes nothing over, so the location and the entry are still the test's and
    // are freed one by one. After success the entry owns the location, and freeing both would
    // release it twice.
    if (r.ok == 0) {
      EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_CRMF, ERR_R_PASSED_INVALID_ARGUMENT, ""}));
      GENERAL_NAME_free(where);
      KRVN_CRMF_SINGLEPUBINFO_free(spi);
      continue;
    }
    EXPECT_EQ(spi->pubLocation, where);
    // The list does not exist until the first push, so a missing one counts as 0. The push returns
    // the new length: 1 for the row with 0, then 2 for the row with 3. It also takes over the
    // entry.
    const int before = pi->pubInfos != nullptr ? sk_KRVN_CRMF_SINGLEPUBINFO_num(pi->pubInfos) : 0;
    EXPECT_EQ(KRVN_CRMF_MSG_PKIPublicationInfo_push0_SinglePubInfo(pi.get(), spi), before + 1);
  }
  EXPECT_FALSE(der_of(pi.get(), i2d_KRVN_CRMF_PKIPUBLICATIONINFO).empty());
  ERR_clear_error();
  // The two functions name a null differently: the setter reports an invalid argument, as for a
  // number out of range, while the push reports a null argument.
  EXPECT_EQ(KRVN_CRMF_MSG_set0_SinglePubInfo(nullptr, 0, nullptr), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_CRMF, ERR_R_PASSED_INVALID_ARGUMENT, ""}));
  EXPECT_EQ(KRVN_CRMF_MSG_PKIPublicationInfo_push0_SinglePubInfo(pi.get(), nullptr), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_CRMF, CRMF_R_NULL_ARGUMENT, ""}));
}

}  // namespace
