/*
 * Implements a provider and a legacy method whose output is plain arithmetic on key values, and
 * the fixture that builds contexts over either. The provider's init hands out kOperations, which
 * leads through the algorithm rows to dispatch tables and so to the functions here. Each operation
 * lives in a State: op_new makes it, an init stores the key, the run functions read it and op_free
 * deletes it. Both paths note what they receive in the global calls and take their scripted
 * answers from it, so a test sets those answers after SetUp and reads the records before the next
 * reset.
 */
#include "crypt_mock_support.h"

#include <gtest/gtest.h>

#include <cstring>

#include "include/internal/dispatch_fn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"
#include "tests/support/pkey_mock.h"

namespace cryptmock {

// One global for all operations, as the dispatch functions have no way to reach the test object. A
// test that handles several contexts sees their counts added up.
Calls calls;

namespace {

using pkeymock::Key;
using pkeymock::key_value;

int value_of(const void *keydata) { return static_cast<const Key *>(keydata)->value; }

int km_get_params(void *keydata, KRVN_PARAM params[]) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_PKEY_PARAM_MAX_SIZE);
  // A request without the size parameter succeeds untouched. Value 0 reports size 0, which is how
  // a test gets a key the automatic length check calls invalid; a negative value still reports 16.
  return p == nullptr || KRVN_PARAM_set_int(p, value_of(keydata) == 0 ? 0 : kKeySize);
}
const KRVN_PARAM *km_gettable(void *) {
  // Static, because the caller keeps using the list after the return. The null data pointer is
  // fine here: the entry describes a name and a type and carries no value.
  static const KRVN_PARAM list[] = {KRVN_PARAM_construct_int(KRVN_PKEY_PARAM_MAX_SIZE, nullptr),
                                    KRVN_PARAM_construct_end()};
  return list;
}
int km_validate(const void *keydata, int, int) { return value_of(keydata) >= 0; }
// Integer division picks the group: 5 and 7 both give 0 and match, 250 gives 2 and does not.
// Division truncates toward zero, so -5 also falls into group 0 and is turned down by km_validate
// alone.
int km_match(const void *a, const void *b, int) { return value_of(a) / 100 == value_of(b) / 100; }

#define ENTRY(id, f) KRVN_DISPATCH_ENTRY(id, f)

const KRVN_DISPATCH kKeymgmt[] = {PKEYMOCK_KEYMGMT_ENTRIES,
                                  ENTRY(KRVN_FUNC_KEYMGMT_GET_PARAMS, km_get_params),
                                  ENTRY(KRVN_FUNC_KEYMGMT_GETTABLE_PARAMS, km_gettable),
                                  ENTRY(KRVN_FUNC_KEYMGMT_VALIDATE, km_validate),
                                  ENTRY(KRVN_FUNC_KEYMGMT_MATCH, km_match),
                                  KRVN_DISPATCH_END};

// The operation state every kind shares: the values of its keys.
struct State {
  int key = 0;
  int peer = 0;
};
State *state(void *s) { return static_cast<State *>(s); }

void *op_new(void *) { return new State; }
void op_free(void *s) {
  // Counted here and nowhere else, so tests can tell when the library lets go of an operation,
  // including one whose init failed.
  ++calls.freectx;
  delete state(s);
}
int op_init(void *s, void *provkey, const KRVN_PARAM *) {
  ++calls.inits;
  // The key is stored and recorded before the answer is given, so even an init told to fail shows
  // which key reached it.
  state(s)->key = calls.init_key = key_value(provkey);
  return calls.init_result;
}
int op_auth_init(void *s, void *provkey, void *authkey, const KRVN_PARAM *params) {
  // Only the authentication key is handled here; the rest goes through op_init, so an
  // authenticated init counts in inits and obeys init_result too.
  calls.auth_key = key_value(authkey);
  return op_init(s, provkey, params);
}

// Encryption puts the key's tag in front; decryption answers a size query
// with the input's length, as unpadding ciphers do, and takes the tag off.
int encrypt(void *s, unsigned char *out, size_t *outlen, size_t outsize, const unsigned char *in, size_t inlen) {
  // Noted before any check, so a refused run or a size query leaves its capacity behind as well.
  calls.capacity = outsize;
  *outlen = inlen + 1;
  if (out == nullptr) return 1;
  // The needed length is already in *outlen at this point, so a refusal still tells the caller how
  // much room to bring.
  if (outsize < inlen + 1) return 0;
  out[0] = key_tag(state(s)->key);
  std::memcpy(out + 1, in, inlen);
  return 1;
}
int decrypt(void *s, unsigned char *out, size_t *outlen, size_t outsize, const unsigned char *in, size_t inlen) {
  calls.capacity = outsize;
  // Empty input carries no tag. Returning here also keeps inlen - 1 below from wrapping round to a
  // huge size_t.
  if (inlen == 0) return 0;
  if (out == nullptr) {
    *outlen = inlen;
    return 1;
  }
  // One byte less than the query's answer is enough. For 6 bytes of input the query says 6, but a
  // 5-byte buffer will do. A refusal leaves *outlen as it was.
  if (outsize < inlen - 1 || in[0] != key_tag(state(s)->key)) return 0;
  std::memcpy(out, in + 1, inlen - 1);
  *outlen = inlen - 1;
  return 1;
}

// Both directions share op_init, so State does not know which one was started. Keeping them apart
// is up to the library, and the tests rely on that.
const KRVN_DISPATCH kCipher[] = {
    ENTRY(KRVN_FUNC_ASYM_CIPHER_NEWCTX, op_new),        ENTRY(KRVN_FUNC_ASYM_CIPHER_FREECTX, op_free),
    ENTRY(KRVN_FUNC_ASYM_CIPHER_ENCRYPT_INIT, op_init), ENTRY(KRVN_FUNC_ASYM_CIPHER_ENCRYPT, encrypt),
    ENTRY(KRVN_FUNC_ASYM_CIPHER_DECRYPT_INIT, op_init), ENTRY(KRVN_FUNC_ASYM_CIPHER_DECRYPT, decrypt),
    KRVN_DISPATCH_END};

int set_peer(void *s, void *provpeer) {
  state(s)->peer = calls.peer = key_value(provpeer);
  return 1;
}
int derive(void *s, unsigned char *secret, size_t *secretlen, size_t outsize) {
  calls.capacity = outsize;
  *secretlen = kSecretLen;
  if (secret == nullptr) return 1;
  if (outsize < kSecretLen) return 0;
  // Uses the key from the init and the peer set last; without a set_peer call the peer is still
  // State's default of 0.
  derived_secret(state(s)->key, state(s)->peer, secret);
  return 1;
}

const KRVN_DISPATCH kExchange[] = {ENTRY(KRVN_FUNC_KEYEXCH_NEWCTX, op_new),     ENTRY(KRVN_FUNC_KEYEXCH_INIT, op_init),
                                   ENTRY(KRVN_FUNC_KEYEXCH_SET_PEER, set_peer), ENTRY(KRVN_FUNC_KEYEXCH_DERIVE, derive),
                                   ENTRY(KRVN_FUNC_KEYEXCH_FREECTX, op_free),   KRVN_DISPATCH_END};

// The wrapped form carries the key's tag; the secret is made from the
// wrapped form alone, so both sides agree.
void secret_of(const unsigned char *wrapped, unsigned char *secret) {
  // Key 3 wraps to 0x43 0x44 0x45 0x46, so secret[0] is 0x43 * 3 = 201 and secret[5], from 0x44
  // again, is 204 + 5 = 209. Larger sums are cut to a byte.
  for (size_t i = 0; i < kSecretLen; ++i) secret[i] = static_cast<unsigned char>(wrapped[i % kWrappedLen] * 3 + i);
}
int encapsulate(void *s, unsigned char *out, size_t *outlen, unsigned char *secret, size_t *secretlen) {
  // In a size query either length pointer may be null. A real run reads both, so there they must
  // be set.
  if (out == nullptr) {
    if (outlen != nullptr) *outlen = kWrappedLen;
    if (secretlen != nullptr) *secretlen = kSecretLen;
    return 1;
  }
  if (*outlen < kWrappedLen || *secretlen < kSecretLen) return 0;
  for (size_t i = 0; i < kWrappedLen; ++i) out[i] = static_cast<unsigned char>(key_tag(state(s)->key) + i);
  // Has to follow the loop, since the secret is computed from the finished wrapped bytes in out.
  secret_of(out, secret);
  *outlen = kWrappedLen;
  *secretlen = kSecretLen;
  return 1;
}
int decapsulate(void *, unsigned char *out, size_t *outlen, const unsigned char *in, size_t inlen) {
  if (out == nullptr) {
    *outlen = kSecretLen;
    return 1;
  }
  // The secret buffer may be larger than needed, but the wrapped form must be exactly 4 bytes. The
  // tag is not compared, so any key unwraps it.
  if (*outlen < kSecretLen || inlen != kWrappedLen) return 0;
  secret_of(in, out);
  *outlen = kSecretLen;
  return 1;
}
int kem_set_params(void *, const KRVN_PARAM params[]) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "operation");
  const char *op = nullptr;
  // An absent parameter is accepted, while one that is not a UTF-8 string fails the call. The
  // pointer obtained refers to the parameter's own data, so the text is copied into calls.kem_op.
  if (p != nullptr && KRVN_PARAM_get_utf8_string_ptr(p, &op) == 0) return 0;
  if (op != nullptr) calls.kem_op = op;
  return 1;
}
const KRVN_PARAM *kem_settable(void *, void *) {
  static const KRVN_PARAM list[] = {KRVN_PARAM_construct_utf8_string("operation", nullptr, 0),
                                    KRVN_PARAM_construct_end()};
  return list;
}

const KRVN_DISPATCH kKem[] = {ENTRY(KRVN_FUNC_KEM_NEWCTX, op_new),
                              ENTRY(KRVN_FUNC_KEM_FREECTX, op_free),
                              ENTRY(KRVN_FUNC_KEM_ENCAPSULATE_INIT, op_init),
                              ENTRY(KRVN_FUNC_KEM_AUTH_ENCAPSULATE_INIT, op_auth_init),
                              ENTRY(KRVN_FUNC_KEM_ENCAPSULATE, encapsulate),
                              ENTRY(KRVN_FUNC_KEM_DECAPSULATE_INIT, op_init),
                              ENTRY(KRVN_FUNC_KEM_AUTH_DECAPSULATE_INIT, op_auth_init),
                              ENTRY(KRVN_FUNC_KEM_DECAPSULATE, decapsulate),
                              ENTRY(KRVN_FUNC_KEM_SET_CTX_PARAMS, kem_set_params),
                              ENTRY(KRVN_FUNC_KEM_SETTABLE_CTX_PARAMS, kem_settable),
                              KRVN_DISPATCH_END};
// Each direction has just one kind of init: plain for encapsulation, authenticated for
// decapsulation. Adding the missing entries would take away the cases this table exists for.
const KRVN_DISPATCH kKemAuthOnly[] = {ENTRY(KRVN_FUNC_KEM_NEWCTX, op_new),
                                      ENTRY(KRVN_FUNC_KEM_FREECTX, op_free),
                                      ENTRY(KRVN_FUNC_KEM_ENCAPSULATE_INIT, op_init),
                                      ENTRY(KRVN_FUNC_KEM_ENCAPSULATE, encapsulate),
                                      ENTRY(KRVN_FUNC_KEM_AUTH_DECAPSULATE_INIT, op_auth_init),
                                      ENTRY(KRVN_FUNC_KEM_DECAPSULATE, decapsulate),
                                      KRVN_DISPATCH_END};

// All types share one key manager; they differ only in which of the tables below repeat their
// name. CRYPT-BARE appears in none of them, so every operation lookup for it fails.
const KRVN_ALGORITHM kKeymgmtRows[] = {{"CRYPT-KEY", kProps, kKeymgmt, nullptr},
                                       {"CRYPT-BARE", kProps, kKeymgmt, nullptr},
                                       {"CRYPT-AUTHONLY", kProps, kKeymgmt, nullptr},
                                       {"RSA:rsaEncryption", kProps, kKeymgmt, nullptr},
                                       {nullptr, nullptr, nullptr, nullptr}};
const KRVN_ALGORITHM kCipherRows[] = {{"CRYPT-KEY", kProps, kCipher, nullptr}, {nullptr, nullptr, nullptr, nullptr}};
const KRVN_ALGORITHM kExchangeRows[] = {{"CRYPT-KEY", kProps, kExchange, nullptr},
                                        {nullptr, nullptr, nullptr, nullptr}};
const KRVN_ALGORITHM kKemRows[] = {{"CRYPT-KEY", kProps, kKem, nullptr},
                                   {"CRYPT-AUTHONLY", kProps, kKemAuthOnly, nullptr},
                                   {nullptr, nullptr, nullptr, nullptr}};
const pkeymock::OperationRows kOperations[] = {{KRVN_OP_KEYMGMT, kKeymgmtRows},
                                               {KRVN_OP_ASYM_CIPHER, kCipherRows},
                                               {KRVN_OP_KEYEXCH, kExchangeRows},
                                               {KRVN_OP_KEM, kKemRows},
                                               {0, nullptr}};

// Binds kOperations to the shared init, because the callback's signature has no room for a table.
int provider_init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  return pkeymock::provider_init(kOperations, out, provctx);
}

// The legacy method's functions: a cipher that copies, a derivation that
// gives the secret of the context's key with itself, and the peer-key
// control answering as calls asks.
int legacy_init(EVP_PKEY_CTX *) {
  ++calls.legacy_inits;
  return calls.legacy_init_result;
}
int legacy_cipher(EVP_PKEY_CTX *, unsigned char *out, size_t *outlen, const unsigned char *in, size_t inlen) {
  ++calls.legacy_runs;
  // A null output still counts as a run and gets the length. The size passed in is not looked at,
  // so the caller must have room for inlen bytes.
  if (out != nullptr) std::memcpy(out, in, inlen);
  *outlen = inlen;
  return 1;
}
int legacy_derive(EVP_PKEY_CTX *, unsigned char *key, size_t *keylen) {
  ++calls.legacy_runs;
  // Both values are the constant 0, whatever key the context holds, so the secret is the bytes 0
  // to 7.
  if (key != nullptr) derived_secret(0, 0, key);
  *keylen = kSecretLen;
  return 1;
}
int legacy_ctrl(EVP_PKEY_CTX *, int, int p1, void *) {
  ++calls.ctrl_calls;
  // Keeps the last p1 only. The peer control comes with 0 when the peer is offered and with 1 once
  // it is stored.
  calls.ctrl_p1 = p1;
  return calls.ctrl_result;
}

}  // namespace

// The fatal assertion needs a function returning void; load_afresh returns a pointer and so uses
// EXPECT.
void load() { ASSERT_TRUE(pkeymock::load("cryptprov", provider_init)); }

KRVN_PROVIDER *load_afresh() {
  EXPECT_EQ(KRVN_PROVIDER_add_builtin(nullptr, "cryptprov", provider_init), 1);
  KRVN_PROVIDER *prov = KRVN_PROVIDER_load(nullptr, "cryptprov");
  EXPECT_NE(prov, nullptr);
  return prov;
}

EVP_PKEY *make_key(const char *type, int value) { return pkeymock::make_key(type, kProps, value); }

EVP_PKEY_CTX *new_ctx(EVP_PKEY *key) { return EVP_PKEY_CTX_new_from_pkey(nullptr, key, kProps); }

unsigned char key_tag(int value) { return static_cast<unsigned char>(0x40 + value); }

void derived_secret(int key, int peer, unsigned char out[kSecretLen]) {
  // Key 3 with peer 4 starts at 3 * 16 + 4 = 0x34 and runs to 0x3b. Swapped, it would start at
  // 0x43, so a mix-up of the two keys shows.
  for (size_t i = 0; i < kSecretLen; ++i) out[i] = static_cast<unsigned char>(key * 16 + peer + i);
}

LegacyMethod::LegacyMethod(const LegacyFunctions &fns) : pmeth_(EVP_PKEY_meth_new(EVP_PKEY_RSA, fns.flags)) {
  // One init serves all three operations. Functions not asked for are set to null, and that is
  // what makes the library refuse a direction.
  auto init = fns.inits ? legacy_init : nullptr;
  EVP_PKEY_meth_set_encrypt(pmeth_, init, fns.encrypt ? legacy_cipher : nullptr);
  EVP_PKEY_meth_set_decrypt(pmeth_, init, fns.decrypt ? legacy_cipher : nullptr);
  EVP_PKEY_meth_set_derive(pmeth_, init, fns.derive ? legacy_derive : nullptr);
  if (fns.ctrl) EVP_PKEY_meth_set_ctrl(pmeth_, legacy_ctrl, nullptr);
  EXPECT_EQ(EVP_PKEY_meth_add0(pmeth_), 1);
}

LegacyMethod::~LegacyMethod() {
  // Taken out of the registry before it is freed, or later lookups for the type would find a dead
  // record.
  EXPECT_EQ(EVP_PKEY_meth_remove(pmeth_), 1);
  EVP_PKEY_meth_free(pmeth_);
}

void OpTest::SetUp() {
  ERR_clear_error();
  calls = Calls{};
}

void OpTest::TearDown() {
  // The context goes before the method record it points at.
  EVP_PKEY_CTX_free(ctx_);
  EVP_PKEY_free(key_);
  // Cleared because TearDown runs again after each restart(), and a test need not have made a new
  // context by then.
  ctx_ = nullptr;
  key_ = nullptr;
  legacy_.reset();
  ERR_clear_error();
}

EVP_PKEY_CTX *OpTest::provider_ctx(const char *type, int value) {
  // Overwrites key_ and ctx_ without freeing them, so a test that needs a second context calls
  // restart() first.
  key_ = make_key(type, value);
  EXPECT_NE(key_, nullptr);
  ctx_ = new_ctx(key_);
  EXPECT_NE(ctx_, nullptr);
  return ctx_;
}

EVP_PKEY_CTX *OpTest::legacy_ctx(const LegacyFunctions &fns, int value) {
  // The record must be registered before the context is made, as that is when the context picks up
  // its method.
  legacy_.emplace(fns);
  key_ = make_key("RSA", value);
  EXPECT_NE(key_, nullptr);
  ctx_ = EVP_PKEY_CTX_new(key_, nullptr);
  EXPECT_NE(ctx_, nullptr);
  // Made over the record: the context has no key manager.
  if (ctx_ != nullptr) {
    EXPECT_EQ(ctx_->keymgmt, nullptr);
  }
  return ctx_;
}

}  // namespace cryptmock
