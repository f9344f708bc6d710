// A cipher provider of the tests' own, "ciphtest": rows with whole,
// partial and faulty dispatch tables, constants chosen per row, and a
// context state that keeps its IVs and block position where the tests
// can see them. The functions count their parameter calls.
#ifndef QUORIX_TESTS_EVP_CIPHER_METH_CIPHER_TEST_PROVIDER_H
#define QUORIX_TESTS_EVP_CIPHER_METH_CIPHER_TEST_PROVIDER_H

#include <gtest/gtest.h>

#include <cstring>

#include "include/internal/evp_cipher.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"

namespace ciphtest {

// Made by newctx and released by freectx. The parameter calls answer the IV from oiv, the updated
// IV from iv and the position from num.
struct State {
  unsigned char oiv[16];
  unsigned char iv[16];
  unsigned int num;
};

struct Counts {
  int get_ctx_params, set_ctx_params;
};
// One object for the whole test program, however many files include this header. Suite::SetUp
// zeroes it, so a test can expect exact numbers.
inline Counts counts;

inline void *newctx(void *) {
  auto *s = new State{};
  // The initial IV becomes a0 to af and the running one b0 to bf. They have no byte in common, so
  // an answer taken from the wrong field shows at once.
  for (int i = 0; i < 16; ++i) {
    s->oiv[i] = static_cast<unsigned char>(0xa0 + i);
    s->iv[i] = static_cast<unsigned char>(0xb0 + i);
  }
  // Not zero, so the state's own position can be told from a variable that was merely cleared.
  s->num = 7;
  return s;
}
// Does the same as newctx under another address, which lets a table offer new-context twice and a
// test see which was kept.
inline void *newctx_other(void *provctx) { return newctx(provctx); }
inline void freectx(void *s) { delete static_cast<State *>(s); }
// Serves as both encrypt-init and decrypt-init. It ignores key, IV and parameters, so the state
// keeps the pattern set by newctx.
inline int init(void *, const unsigned char *, size_t, const unsigned char *, size_t, const KRVN_PARAM *) {
  return 1;
}
// Also stands in as the one-shot function in several tables, which works because both are called
// with the same arguments. It reports no output and never writes to the buffer.
inline int update(void *, unsigned char *, size_t *outl, size_t, const unsigned char *, size_t) {
  *outl = 0;
  return 1;
}
inline int final(void *, unsigned char *, size_t *outl, size_t) {
  *outl = 0;
  return 1;
}

// The IVs as pointers into the state or as copies; the position; the tag
// length of an AEAD.
inline int get_ctx_params(void *vs, KRVN_PARAM *params) {
  // Counted before anything can fail, so a refused call is counted too.
  ++counts.get_ctx_params;
  auto *s = static_cast<State *>(vs);
  // The list ends at the first null key. Keys not known here are passed over without failing the
  // call.
  for (KRVN_PARAM *p = params; p->key != nullptr; ++p) {
    const unsigned char *iv = nullptr;
    if (std::strcmp(p->key, KRVN_CIPHER_PARAM_IV) == 0) iv = s->oiv;
    if (std::strcmp(p->key, KRVN_CIPHER_PARAM_UPDATED_IV) == 0) iv = s->iv;
    if (iv != nullptr) {
      // The type of the parameter decides: a pointer request gets the address inside the state,
      // good only until freectx, while a string request gets its own copy of the 16 bytes.
      const int ok = p->data_type == KRVN_PARAM_OCTET_PTR ? KRVN_PARAM_set_octet_ptr(p, iv, 16)
                                                          : KRVN_PARAM_set_octet_string(p, iv, 16);
      if (ok == 0) return 0;
    } else if (std::strcmp(p->key, KRVN_CIPHER_PARAM_NUM) == 0) {
      if (KRVN_PARAM_set_uint(p, s->num) == 0) return 0;
    } else if (std::strcmp(p->key, KRVN_CIPHER_PARAM_AEAD_TAGLEN) == 0) {
      if (KRVN_PARAM_set_size_t(p, 12) == 0) return 0;
    }
  }
  return 1;
}
inline int set_ctx_params(void *vs, const KRVN_PARAM *params) {
  ++counts.set_ctx_params;
  // A list without the position is accepted and changes nothing; only a position that cannot be
  // read as an unsigned integer gives 0.
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_NUM);
  return p == nullptr || KRVN_PARAM_get_uint(p, &static_cast<State *>(vs)->num) != 0 ? 1 : 0;
}

// The fixed answers of a row: block 16, IV 16, key 32, the mode and the
// flag parameters given.
template <unsigned Mode, int Aead, int CustomIv, int Cts, int Multi, int RandKey>
int get_params(KRVN_PARAM *params) {
  // A dispatch entry holds a function and no data, so the answers that vary by row are template
  // arguments and each combination is a function of its own. Only parameters present in the
  // caller's list are filled in.
  const struct {
    const char *name;
    int value;
  } ints[] = {{KRVN_CIPHER_PARAM_AEAD, Aead},
              {KRVN_CIPHER_PARAM_CUSTOM_IV, CustomIv},
              {KRVN_CIPHER_PARAM_CTS, Cts},
              {KRVN_CIPHER_PARAM_TLS1_MULTIBLOCK, Multi},
              {KRVN_CIPHER_PARAM_HAS_RAND_KEY, RandKey}};
  for (const auto &i : ints)
    if (KRVN_PARAM *p = KRVN_PARAM_locate(params, i.name); p != nullptr) KRVN_PARAM_set_int(p, i.value);
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_MODE); p != nullptr) KRVN_PARAM_set_uint(p, Mode);
  // Only CBC rows report a 16-byte block; the GCM, CTR and OFB rows report 1.
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_BLOCK_SIZE); p != nullptr)
    KRVN_PARAM_set_size_t(p, Mode == EVP_CIPH_CBC_MODE ? 16 : 1);
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_IVLEN); p != nullptr) KRVN_PARAM_set_size_t(p, 16);
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_KEYLEN); p != nullptr)
    KRVN_PARAM_set_size_t(p, 32);
  return 1;
}
// Unlike a table with no such function at all, this one has it and fails when asked.
inline int get_params_refusing(KRVN_PARAM *) { return 0; }

inline const KRVN_PARAM *gettable_params(void *) {
  // Static because the caller gets a pointer to the list. The entries describe name and type only,
  // so they carry no data.
  static const KRVN_PARAM known[] = {KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_KEYLEN, nullptr),
                                     KRVN_PARAM_construct_end()};
  return known;
}
// A provider that reads and writes its algorithm-identifier parameters.
inline const KRVN_PARAM *gettable_ctx_params_asn1(void *, void *) {
  // Naming this parameter is what earns a row the custom-ASN.1 flag; get_ctx_params has no answer
  // for it.
  static const KRVN_PARAM known[] = {
      KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_ALGORITHM_ID_PARAMS, nullptr, 0),
      KRVN_PARAM_construct_end()};
  return known;
}
inline const KRVN_PARAM *settable_ctx_params(void *, void *) {
  // Lists the one parameter that set_ctx_params acts on.
  static const KRVN_PARAM known[] = {KRVN_PARAM_construct_uint(KRVN_CIPHER_PARAM_NUM, nullptr),
                                     KRVN_PARAM_construct_end()};
  return known;
}

using Fn = void (*)(void);
template <class F>
Fn fn(F *f) {
  // The cast drops the signature, and the compiler no longer checks it. Each function must
  // therefore match what its number stands for, because the library calls it through that type.
  return reinterpret_cast<Fn>(f);
}

// Dispatch tables, one a row, named by what they hold.
#define CIPHTEST_PARAMS                                                                                   \
  {KRVN_FUNC_CIPHER_GET_CTX_PARAMS, fn(get_ctx_params)}, {KRVN_FUNC_CIPHER_SET_CTX_PARAMS, fn(set_ctx_params)}
// The full streaming set with final. It has no function listing the gettable context parameters,
// and a test relies on the null that results. The entry numbered 0 ends this table and the others.
inline const KRVN_DISPATCH kStreaming[] = {
    {KRVN_FUNC_CIPHER_NEWCTX, fn(newctx)},
    {KRVN_FUNC_CIPHER_ENCRYPT_INIT, fn(init)},
    {KRVN_FUNC_CIPHER_DECRYPT_INIT, fn(init)},
    {KRVN_FUNC_CIPHER_UPDATE, fn(update)},
    {KRVN_FUNC_CIPHER_FINAL, fn(final)},
    {KRVN_FUNC_CIPHER_FREECTX, fn(freectx)},
    {KRVN_FUNC_CIPHER_GET_PARAMS, fn(get_params<EVP_CIPH_CBC_MODE, 0, 0, 0, 0, 0>)},
    {KRVN_FUNC_CIPHER_GETTABLE_PARAMS, fn(gettable_params)},
    {KRVN_FUNC_CIPHER_SETTABLE_CTX_PARAMS, fn(settable_ctx_params)},
    CIPHTEST_PARAMS,
    {0, nullptr}};
// Every flag parameter on, and the provider's own ASN.1 parameters.
inline const KRVN_DISPATCH kAllFlags[] = {
    {KRVN_FUNC_CIPHER_NEWCTX, fn(newctx)},
    {KRVN_FUNC_CIPHER_ENCRYPT_INIT, fn(init)},
    {KRVN_FUNC_CIPHER_DECRYPT_INIT, fn(init)},
    {KRVN_FUNC_CIPHER_UPDATE, fn(update)},
    {KRVN_FUNC_CIPHER_FREECTX, fn(freectx)},
    {KRVN_FUNC_CIPHER_GET_PARAMS, fn(get_params<EVP_CIPH_CBC_MODE, 0, 1, 1, 1, 1>)},
    {KRVN_FUNC_CIPHER_GETTABLE_CTX_PARAMS, fn(gettable_ctx_params_asn1)},
    {0, nullptr}};
// The one-shot replaces all streaming functions. Both list functions for the record and its
// settable parameters are left out, so asking for them gives null.
inline const KRVN_DISPATCH kOneShotAead[] = {
    {KRVN_FUNC_CIPHER_NEWCTX, fn(newctx)},
    {KRVN_FUNC_CIPHER_CIPHER, fn(update)},
    {KRVN_FUNC_CIPHER_FREECTX, fn(freectx)},
    {KRVN_FUNC_CIPHER_GET_PARAMS, fn(get_params<EVP_CIPH_GCM_MODE, 1, 0, 0, 0, 0>)},
    CIPHTEST_PARAMS,
    {0, nullptr}};
// One function short of the three that are enough in kNoFinal.
inline const KRVN_DISPATCH kTwoCipherFns[] = {
    {KRVN_FUNC_CIPHER_NEWCTX, fn(newctx)},
    {KRVN_FUNC_CIPHER_ENCRYPT_INIT, fn(init)},
    {KRVN_FUNC_CIPHER_UPDATE, fn(update)},
    {KRVN_FUNC_CIPHER_FREECTX, fn(freectx)},
    {KRVN_FUNC_CIPHER_GET_PARAMS, fn(get_params<EVP_CIPH_CBC_MODE, 0, 0, 0, 0, 0>)},
    {0, nullptr}};
// Encrypt-init twice is still one function: two in all, refused.
inline const KRVN_DISPATCH kRepeatedInit[] = {
    {KRVN_FUNC_CIPHER_NEWCTX, fn(newctx)},
    {KRVN_FUNC_CIPHER_ENCRYPT_INIT, fn(init)},
    {KRVN_FUNC_CIPHER_ENCRYPT_INIT, fn(init)},
    {KRVN_FUNC_CIPHER_UPDATE, fn(update)},
    {KRVN_FUNC_CIPHER_FREECTX, fn(freectx)},
    {KRVN_FUNC_CIPHER_GET_PARAMS, fn(get_params<EVP_CIPH_CBC_MODE, 0, 0, 0, 0, 0>)},
    {0, nullptr}};
// New-context twice: the first is kept and counted once.
inline const KRVN_DISPATCH kRepeatedNew[] = {
    {KRVN_FUNC_CIPHER_NEWCTX, fn(newctx)},
    {KRVN_FUNC_CIPHER_NEWCTX, fn(newctx_other)},
    {KRVN_FUNC_CIPHER_CIPHER, fn(update)},
    {KRVN_FUNC_CIPHER_FREECTX, fn(freectx)},
    {KRVN_FUNC_CIPHER_GET_PARAMS, fn(get_params<EVP_CIPH_CTR_MODE, 0, 0, 0, 0, 0>)},
    {0, nullptr}};
// Three cipher functions: no final.
inline const KRVN_DISPATCH kNoFinal[] = {
    {KRVN_FUNC_CIPHER_NEWCTX, fn(newctx)},
    {KRVN_FUNC_CIPHER_ENCRYPT_INIT, fn(init)},
    {KRVN_FUNC_CIPHER_DECRYPT_INIT, fn(init)},
    {KRVN_FUNC_CIPHER_UPDATE, fn(update)},
    {KRVN_FUNC_CIPHER_FREECTX, fn(freectx)},
    {KRVN_FUNC_CIPHER_GET_PARAMS, fn(get_params<EVP_CIPH_OFB_MODE, 0, 0, 0, 0, 0>)},
    {0, nullptr}};
// All four streaming functions are present, so the missing free-context is the only ground for
// refusal.
inline const KRVN_DISPATCH kNoFree[] = {
    {KRVN_FUNC_CIPHER_NEWCTX, fn(newctx)},
    {KRVN_FUNC_CIPHER_ENCRYPT_INIT, fn(init)},
    {KRVN_FUNC_CIPHER_DECRYPT_INIT, fn(init)},
    {KRVN_FUNC_CIPHER_UPDATE, fn(update)},
    {KRVN_FUNC_CIPHER_FINAL, fn(final)},
    {KRVN_FUNC_CIPHER_GET_PARAMS, fn(get_params<EVP_CIPH_CBC_MODE, 0, 0, 0, 0, 0>)},
    {0, nullptr}};
// Neither the streaming set nor a one-shot.
inline const KRVN_DISPATCH kContextOnly[] = {
    {KRVN_FUNC_CIPHER_NEWCTX, fn(newctx)},
    {KRVN_FUNC_CIPHER_FREECTX, fn(freectx)},
    {KRVN_FUNC_CIPHER_GET_PARAMS, fn(get_params<EVP_CIPH_CBC_MODE, 0, 0, 0, 0, 0>)},
    {0, nullptr}};
// The functions themselves form an acceptable set, so construction gets as far as asking for the
// constants and fails there.
inline const KRVN_DISPATCH kNoGetParams[] = {
    {KRVN_FUNC_CIPHER_NEWCTX, fn(newctx)}, {KRVN_FUNC_CIPHER_CIPHER, fn(update)},
    {KRVN_FUNC_CIPHER_FREECTX, fn(freectx)}, CIPHTEST_PARAMS, {0, nullptr}};
inline const KRVN_DISPATCH kGetParamsRefusing[] = {
    {KRVN_FUNC_CIPHER_NEWCTX, fn(newctx)},
    {KRVN_FUNC_CIPHER_CIPHER, fn(update)},
    {KRVN_FUNC_CIPHER_FREECTX, fn(freectx)},
    {KRVN_FUNC_CIPHER_GET_PARAMS, fn(get_params_refusing)},
    {0, nullptr}};
#undef CIPHTEST_PARAMS

// Names are separated by colons, the main one first, and a null name ends the list. Only these two
// rows can be fetched; the other tables are used by building a record directly.
inline const KRVN_ALGORITHM kCiphers[] = {
    {"TEST-CIPHER:TEST-CIPHER-ALIAS", "provider=ciphtest", kStreaming, "a test cipher"},
    {"TEST-AEAD", "provider=ciphtest", kOneShotAead, nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

// Clearing no_cache lets the store keep the records, which the test for a repeated fetch depends
// on. Operations other than ciphers get no rows.
inline const KRVN_ALGORITHM *query(void *, int operation_id, int *no_cache) {
  *no_cache = 0;
  return operation_id == KRVN_OP_CIPHER ? kCiphers : nullptr;
}
inline const KRVN_DISPATCH kProvider[] = {{KRVN_FUNC_PROVIDER_QUERY_OPERATION, fn(query)}, {0, nullptr}};
// The provider context is just an address to hand around, since no function here reads it. The
// cast is needed because the table is constant.
inline int provider_init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out,
                         void **provctx) {
  *out = kProvider;
  *provctx = const_cast<KRVN_DISPATCH *>(kProvider);
  return 1;
}

// A record laid out as the built-in ones are: constant, origin global,
// AES-256-CBC's identifier and sizes, legacy functions only.
inline int builtin_init(EVP_CIPHER_CTX *, const unsigned char *, const unsigned char *, int) { return 1; }
inline int builtin_do_cipher(EVP_CIPHER_CTX *, unsigned char *, const unsigned char *, size_t) { return 1; }
// Built once, on the first call, and the same pointer is returned from then on. The record is
// static and constant, so callers must neither change nor free it.
inline const EVP_CIPHER *builtin() {
  static const evp_cipher_st record = [] {
    // Starting from zero leaves the provider and all provider functions null, and that is what
    // makes this a legacy record.
    evp_cipher_st r{};
    r.nid = 427;
    r.block_size = 16;
    r.key_len = 32;
    r.iv_len = 16;
    r.flags = EVP_CIPH_CBC_MODE;
    // This origin keeps EVP_CIPHER_meth_free from touching the record.
    r.origin = EVP_ORIG_GLOBAL;
    r.init = builtin_init;
    r.do_cipher = builtin_do_cipher;
    return r;
  }();
  return &record;
}

// The provider loaded for a test suite.
class Suite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The setup runs again for each suite derived from this one, but the name is to be registered
    // only once in a process. Loading is repeated, as each suite unloads at its end.
    if (!added_) {
      ASSERT_EQ(KRVN_PROVIDER_add_builtin(nullptr, "ciphtest", provider_init), 1);
      added_ = true;
    }
    prov_ = KRVN_PROVIDER_load(nullptr, "ciphtest");
    ASSERT_NE(prov_, nullptr);
  }
  static void TearDownTestSuite() { KRVN_PROVIDER_unload(prov_); }
  void SetUp() override {
    // Counts and errors left by an earlier test would upset checks for exact numbers or an empty
    // queue.
    counts = {};
    ERR_clear_error();
  }
  void TearDown() override { ERR_clear_error(); }
  // The property query confines the search to this provider, so a like-named cipher elsewhere is
  // not picked up. A record returned carries a reference that the caller must free.
  static EVP_CIPHER *fetch(const char *name) { return EVP_CIPHER_fetch(nullptr, name, "provider=ciphtest"); }

  // Both statics belong to the base class, so all suites derived from it share them. The pointer
  // is good only between a suite's setup and its teardown.
  static inline KRVN_PROVIDER *prov_ = nullptr;
  static inline bool added_ = false;
};

}  // namespace ciphtest

#endif
