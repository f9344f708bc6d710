/*
 * Supplies the keys and signature operations that the signing tests run against, with a
 * deterministic byte mix in place of real cryptography. The provider's operation and the legacy
 * key's methods both end in write_signature and check_signature, so a signature depends on the key
 * value and input alone, whichever route led there. The global seen records the input and digest
 * name that last arrived, and the global hooks sets what the legacy item callbacks answer.
 * Provider keys need load_provider to have run, which provider_key sees to; legacy types are
 * registered when legacy_type is first called.
 */
#include "mock_signer_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "include/internal/dispatch_fn.h"
#include "include/korvane/asn1.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"
#include "include/korvane/x509.h"
#include "tests/support/pkey_mock.h"

namespace signmock {

// Compared byte for byte by the tests: op_get_params returns it unchanged for key values other
// than the two special ones.
const Bytes kSigAlgorDer = {0x30, 0x0c, 0x06, 0x0a, 0x2b, 0x06, 0x01, 0x04, 0x01, 0x83, 0xb2, 0x03, 0x01, 0x02};
Seen seen;
ItemHooks hooks;

// Each byte starts from the key and its index, then takes in the input bytes that fall on it in
// turn. With key 5, byte 0 starts at 185; an input byte of 4 makes it 185 * 31 + 4 = 5739, which
// is 107 modulo 256. As 37 and 31 are odd, keys that differ modulo 256 give different signatures
// for the same input, and so does a single changed input byte.
Bytes signature_of(int key, const unsigned char *data, size_t len) {
  Bytes sig(kSigLen);
  for (size_t i = 0; i < kSigLen; ++i) sig[i] = static_cast<unsigned char>(key * 37 + static_cast<int>(i));
  for (size_t j = 0; j < len; ++j) sig[j % kSigLen] = static_cast<unsigned char>(sig[j % kSigLen] * 31 + data[j]);
  return sig;
}

namespace {

constexpr int kNidSha256 = 672;

// Writes the signature of tbs into sig as a provider or a key-operation
// record does: the length alone without a buffer.
int write_signature(int key, unsigned char *sig, size_t *siglen, size_t sigsize, const unsigned char *tbs,
                    size_t tbslen) {
  // Recorded before the buffer is looked at, so a call that merely asks for the length, or one
  // refused for a short buffer, also replaces the record.
  seen.signed_input.assign(tbs, tbs + tbslen);
  if (sig == nullptr) {
    *siglen = kSigLen;
    return 1;
  }
  if (sigsize < kSigLen) return 0;
  const Bytes s = signature_of(key, tbs, tbslen);
  std::memcpy(sig, s.data(), kSigLen);
  *siglen = kSigLen;
  return 1;
}

int check_signature(int key, const unsigned char *sig, size_t siglen, const unsigned char *tbs, size_t tbslen) {
  seen.signed_input.assign(tbs, tbs + tbslen);
  // The length is tested first, so a signature of the wrong size is rejected without building a
  // copy of it.
  return siglen == kSigLen && signature_of(key, tbs, tbslen) == Bytes(sig, sig + siglen) ? 1 : 0;
}

// ---- the provider's signature operation ----
struct Op {
  int key = -1;
};

// The operation object belongs to whoever called op_new or op_dup and is released through op_free.
// A duplicate has its own copy of the key value, so either one can be freed first.
void *op_new(void *, const char *) { return new Op; }
void op_free(void *op) { delete static_cast<Op *>(op); }
void *op_dup(void *op) { return new Op(*static_cast<Op *>(op)); }
int op_init(void *op, void *provkey, const KRVN_PARAM *) {
  // The number is copied out of the key, so the operation does not depend on the key object after
  // this call.
  static_cast<Op *>(op)->key = pkeymock::key_value(provkey);
  return 1;
}
int op_digest_init(void *op, const char *mdname, void *provkey, const KRVN_PARAM *) {
  // A missing digest name is recorded as an empty string, because a std::string cannot be built
  // from a null pointer.
  seen.digest = mdname != nullptr ? mdname : "";
  return op_init(op, provkey, nullptr);
}
// Serves both the plain and the digest form of signing. Nothing is hashed here: the digest form
// signs the message as it came, which is why tests can compare with a signature over the DER.
int op_sign(void *op, unsigned char *sig, size_t *siglen, size_t sigsize, const unsigned char *tbs, size_t tbslen) {
  return write_signature(static_cast<Op *>(op)->key, sig, siglen, sigsize, tbs, tbslen);
}
int op_verify(void *op, const unsigned char *sig, size_t siglen, const unsigned char *tbs, size_t tbslen) {
  return check_signature(static_cast<Op *>(op)->key, sig, siglen, tbs, tbslen);
}
int op_get_params(void *op, KRVN_PARAM *params) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, "algorithm-id");
  // A request that does not ask for the identifier is a success with nothing to fill in. The
  // special key values below also return the setter's result, so the caller has to notice the
  // unusable content itself.
  if (p == nullptr) return 1;
  if (static_cast<Op *>(op)->key == kNoAlgorithmId) return KRVN_PARAM_set_octet_string(p, "", 0);
  if (static_cast<Op *>(op)->key == kBadAlgorithmId) return KRVN_PARAM_set_octet_string(p, "\x30\x05\x06", 3);
  return KRVN_PARAM_set_octet_string(p, kSigAlgorDer.data(), kSigAlgorDer.size());
}
const KRVN_PARAM *op_gettable(void *, void *) {
  // The list is static because the caller receives a pointer to it that has to stay valid after
  // the return.
  static const KRVN_PARAM list[] = {KRVN_PARAM_construct_octet_string("algorithm-id", nullptr, 0),
                                    KRVN_PARAM_construct_end()};
  return list;
}
int op_set_params(void *, const KRVN_PARAM *params) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "digest");
  const char *name = nullptr;
  if (p != nullptr && KRVN_PARAM_get_utf8_string_ptr(p, &name) != 0) seen.digest = name;
  return 1;
}
const KRVN_PARAM *op_settable(void *, void *) {
  static const KRVN_PARAM list[] = {KRVN_PARAM_construct_utf8_string("digest", nullptr, 0),
                                    KRVN_PARAM_construct_end()};
  return list;
}

const KRVN_DISPATCH kSignature[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_NEWCTX, op_new),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_FREECTX, op_free),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DUPCTX, op_dup),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN_INIT, op_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN, op_sign),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_INIT, op_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY, op_verify),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_INIT, op_digest_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN, op_sign),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_INIT, op_digest_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY, op_verify),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GET_CTX_PARAMS, op_get_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GETTABLE_CTX_PARAMS, op_gettable),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SET_CTX_PARAMS, op_set_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SETTABLE_CTX_PARAMS, op_settable),
    KRVN_DISPATCH_END};

// ---- the key manager: the shared integer keys, with their size ----
int km_get_params(void *, KRVN_PARAM *params) {
  // Not being asked for the size counts as success. The reported size has to agree with kSigLen,
  // since write_signature refuses a smaller buffer.
  KRVN_PARAM *p = KRVN_PARAM_locate(params, "max-size");
  return p == nullptr || KRVN_PARAM_set_int(p, static_cast<int>(kSigLen));
}
const KRVN_PARAM *km_gettable(void *) {
  static const KRVN_PARAM list[] = {KRVN_PARAM_construct_int("max-size", nullptr), KRVN_PARAM_construct_end()};
  return list;
}

const KRVN_DISPATCH kKeymgmt[] = {PKEYMOCK_KEYMGMT_ENTRIES,
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GET_PARAMS, km_get_params),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GETTABLE_PARAMS, km_gettable),
                                  KRVN_DISPATCH_END};

// The provider's rows carry this property and provider_key passes it along when making a key, so
// the two must stay identical.
constexpr const char *kProps = "provider=asn1signprov";
const KRVN_ALGORITHM kKeymgmtRows[] = {{kKeyName, kProps, kKeymgmt, nullptr},
                                       {kBareKeyName, kProps, kKeymgmt, nullptr},
                                       {nullptr, nullptr, nullptr, nullptr}};
// Just kKeyName has a row here. A key of kBareKeyName can be managed by this provider but finds no
// signature operation in it.
const KRVN_ALGORITHM kSignatureRows[] = {{kKeyName, kProps, kSignature, nullptr},
                                         {nullptr, nullptr, nullptr, nullptr}};
const pkeymock::OperationRows kOps[] = {
    {KRVN_OP_KEYMGMT, kKeymgmtRows}, {KRVN_OP_SIGNATURE, kSignatureRows}, {0, nullptr}};

int provider_init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  return pkeymock::provider_init(kOps, out, provctx);
}

// ---- the legacy key type ----
int legacy_value(const EVP_PKEY *pkey) { return *static_cast<const int *>(EVP_PKEY_get0(pkey)); }
int legacy_size(const EVP_PKEY *) { return static_cast<int>(kSigLen); }

int legacy_digestsign(EVP_MD_CTX *ctx, unsigned char *sig, size_t *siglen, const unsigned char *tbs, size_t tbslen) {
  const int key = legacy_value(EVP_PKEY_CTX_get0_pkey(EVP_MD_CTX_get_pkey_ctx(ctx)));
  // On entry *siglen is the room in the buffer, but it means nothing when sig is null. Zero is
  // passed in that case, and write_signature returns the length before it looks at the size.
  return write_signature(key, sig, siglen, sig != nullptr ? *siglen : 0, tbs, tbslen);
}
int legacy_digestverify(EVP_MD_CTX *ctx, const unsigned char *sig, size_t siglen, const unsigned char *tbs,
                        size_t tbslen) {
  const int key = legacy_value(EVP_PKEY_CTX_get0_pkey(EVP_MD_CTX_get_pkey_ctx(ctx)));
  return check_signature(key, sig, siglen, tbs, tbslen);
}

// Takes the digest it is told of; nothing else is asked of it.
int legacy_ctrl(EVP_PKEY_CTX *, int, int, void *) { return 1; }

// item_sign: 1 writes a signature of its own, 3 names another algorithm
// and leaves the signing to the caller.
int item_sign(EVP_MD_CTX *, const ASN1_ITEM *, const void *, X509_ALGOR *alg1, X509_ALGOR *alg2, ASN1_STRING *sig) {
  // Counted before the answer is considered, so failing answers count as calls too. Answers other
  // than 1 and 3 leave the identifiers and the signature alone.
  ++hooks.sign_calls;
  if (hooks.sign_result == 1) ASN1_STRING_set(sig, "done", 4);
  if (hooks.sign_result == 3)
    for (X509_ALGOR *a : {alg1, alg2})
      if (a != nullptr) X509_ALGOR_set0(a, OBJ_nid2obj(kNidSha256), V_ASN1_UNDEF, nullptr);
  return hooks.sign_result;
}
// item_verify: 2 sets up the verification and leaves it to the caller.
int item_verify(EVP_MD_CTX *ctx, const ASN1_ITEM *, const void *, const X509_ALGOR *, const ASN1_STRING *,
                EVP_PKEY *pkey) {
  ++hooks.verify_calls;
  // Answer 2 is a promise that ctx is ready for verification, so a failed initialisation has to be
  // reported as 0 instead. The SHA-256 given here fills in for the digest that the signature
  // algorithm does not name.
  if (hooks.verify_result == 2 && EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, pkey) == 0) return 0;
  return hooks.verify_result;
}

// The suffix keeps the identifiers and names of the types apart: "1" gives mockLegacy1,
// mockLegacy1WithSHA256 and mockLegacy1Plain. A new type needs an unused suffix.
Legacy add_legacy(const char *suffix, uint32_t flags) {
  const std::string base = std::string("1.3.6.1.4.1.55555.2.") + suffix;
  const std::string name = std::string("mockLegacy") + suffix;
  Legacy t{};
  t.type = OBJ_create((base + ".1").c_str(), name.c_str(), name.c_str());
  t.signid = OBJ_create((base + ".2").c_str(), (name + "WithSHA256").c_str(), nullptr);
  t.nodigest_signid = OBJ_create((base + ".3").c_str(), (name + "Plain").c_str(), nullptr);
  EXPECT_NE(t.type, 0);
  EXPECT_EQ(OBJ_add_sigid(t.signid, kNidSha256, t.type), 1);
  // A digest of 0 registers the algorithm as tied to the key type but naming no digest, which is
  // what sends verification to item_verify.
  EXPECT_EQ(OBJ_add_sigid(t.nodigest_signid, 0, t.type), 1);
  EVP_PKEY_ASN1_METHOD *ameth = EVP_PKEY_asn1_new(t.type, static_cast<int>(flags), name.c_str(), name.c_str());
  EVP_PKEY_asn1_set_public(ameth, nullptr, nullptr, nullptr, nullptr, legacy_size, nullptr);
  EVP_PKEY_asn1_set_item(ameth, item_verify, item_sign);
  // The method table is handed over to the library here and is not freed by this function; the
  // same holds for pmeth below.
  EXPECT_EQ(EVP_PKEY_asn1_add0(ameth), 1);
  EVP_PKEY_METHOD *pmeth = EVP_PKEY_meth_new(t.type, 0);
  EVP_PKEY_meth_set_digestsign(pmeth, legacy_digestsign);
  EVP_PKEY_meth_set_digestverify(pmeth, legacy_digestverify);
  EVP_PKEY_meth_set_ctrl(pmeth, legacy_ctrl, nullptr);
  EXPECT_EQ(EVP_PKEY_meth_add0(pmeth), 1);
  return t;
}

}  // namespace

int load_provider() {
  // The provider and the object names are registered for the whole process, while every fixture
  // SetUp calls this function. The stored identifier makes later calls return at once.
  static int signid = 0;
  if (signid != 0) return signid;
  // Loading a provider of one's own leaves the default one out unless it
  // is loaded too, and the digests are its.
  EXPECT_NE(KRVN_PROVIDER_load(nullptr, "default"), nullptr);
  EXPECT_TRUE(pkeymock::load("asn1signprov", provider_init));
  const int keynid = OBJ_create(kKeyOid, kKeyName, kKeyName);
  signid = OBJ_create(kSigOid, "mockWithSHA256", "mock signature with SHA-256");
  // Links the signature algorithm to its digest and key type, so that verification can work out
  // both from the identifier and compare the key's type.
  EXPECT_EQ(OBJ_add_sigid(signid, kNidSha256, keynid), 1);
  return signid;
}

EVP_PKEY *provider_key(const char *keymgmt, int value) {
  load_provider();
  return pkeymock::make_key(keymgmt, kProps, value);
}

const Legacy &legacy_type(bool sigparam_null) {
  // Both types are registered on the first call, whichever one is asked for, and last until the
  // process ends, so the returned reference can be kept.
  static const Legacy with_null = add_legacy("1", ASN1_PKEY_SIGPARAM_NULL);
  static const Legacy without = add_legacy("2", 0);
  return sigparam_null ? with_null : without;
}

// The key refers to the caller's int without owning it, and legacy_value reads it at each
// operation, so it must live as long as the key. The caller frees the returned key; null means
// that it could not be made.
EVP_PKEY *legacy_key(const Legacy &type, int *value) {
  EVP_PKEY *pkey = EVP_PKEY_new();
  if (pkey != nullptr && EVP_PKEY_assign(pkey, type.type, value) == 0) {
    EVP_PKEY_free(pkey);
    return nullptr;
  }
  return pkey;
}

}  // namespace signmock
