/*
 * Implements two in-memory providers whose signature functions compute a predictable four-byte
 * value from the key's value and the data, so that a test can work out the expected result itself.
 * A State is made by newctx, given its key by init, fed by the message updates and parameters, and
 * read by the sign and verify functions. What these functions receive is noted in the global seen,
 * which also decides whether newctx and init succeed, so settings left there carry over until a
 * test resets it. The dispatch tables vary the functions and key-type lists a method offers, and
 * load has to run before keys or methods are asked for.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "include/internal/dispatch_fn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/params.h"
#include "sig_mock_support.h"
#include "tests/support/pkey_mock.h"

namespace sigmock {

Seen seen;

// The key's value seeds the hash, each byte is folded in modulo 2^32, and the result is stored
// high byte first. Value 90 and the single byte 'a' (97) give 90 * 31 + 97 = 2887, stored as 00 00
// 0b 47.
Bytes mock_signature(int value, const Bytes &data) {
  uint32_t h = static_cast<uint32_t>(value);
  for (unsigned char b : data) h = h * 31 + b;
  return {static_cast<unsigned char>(h >> 24), static_cast<unsigned char>(h >> 16), static_cast<unsigned char>(h >> 8),
          static_cast<unsigned char>(h)};
}

namespace {

struct State {
  int value = 0;
  Bytes message;   // what the message updates gave
  // Empty until set_ctx_params meets "signature"; an empty value differs from any four-byte
  // result, so a final verify without it answers 0.
  Bytes expected;  // the "signature" parameter
};

State *st(void *s) { return static_cast<State *>(s); }
// A null pointer gives empty data whatever n says, because no range can be built from it.
Bytes bytes(const unsigned char *p, size_t n) { return p == nullptr ? Bytes{} : Bytes(p, p + n); }

void *newctx(void *, const char *) { return seen.newctx_fails ? nullptr : new State; }
void freectx(void *s) {
  ++seen.freectx;
  delete st(s);
}
// Copies the buffered message and expected signature too, so the two states continue
// independently.
void *dupctx(void *s) { return new State(*st(s)); }

// Serves all the init slots. The call is counted and its marker noted before the configured answer
// is looked at, so a refused init is still visible to the test.
int init(void *s, void *provkey, const KRVN_PARAM params[]) {
  ++seen.inits;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "marker");
  seen.init_marker = 0;
  if (p != nullptr) KRVN_PARAM_get_int(p, &seen.init_marker);
  if (seen.init_result <= 0) return seen.init_result;
  st(s)->value = pkeymock::key_value(provkey);
  // A state that is started again must not sign bytes left from its previous message.
  st(s)->message.clear();
  return 1;
}

int sign_bytes(State *s, unsigned char *sig, size_t *siglen, size_t sigsize, const Bytes &data) {
  // Noted before any return, so size queries and calls with too little room are recorded too. The
  // length is likewise set to 4 in both cases.
  seen.capacity = sigsize;
  *siglen = kSigLen;
  if (sig == nullptr) return 1;
  if (sigsize < kSigLen) return 0;
  const Bytes out = mock_signature(s->value, data);
  std::memcpy(sig, out.data(), out.size());
  return 1;
}

int sign(void *s, unsigned char *sig, size_t *siglen, size_t sigsize, const unsigned char *tbs, size_t tbslen) {
  return sign_bytes(st(s), sig, siglen, sigsize, bytes(tbs, tbslen));
}

int verify(void *s, const unsigned char *sig, size_t siglen, const unsigned char *tbs, size_t tbslen) {
  // Comparing whole vectors makes a signature of the wrong length a plain mismatch.
  return bytes(sig, siglen) == mock_signature(st(s)->value, bytes(tbs, tbslen)) ? 1 : 0;
}

int verify_recover(void *s, unsigned char *rout, size_t *routlen, size_t routsize, const unsigned char *sig,
                   size_t siglen) {
  seen.capacity = routsize;
  *routlen = siglen;
  if (rout == nullptr) return 1;
  if (routsize < siglen) return 0;
  // Only the low byte of the key's value takes part. The input may have any length and is not
  // checked to be a real signature.
  for (size_t i = 0; i < siglen; ++i) rout[i] = sig[i] ^ static_cast<unsigned char>(st(s)->value);
  return 1;
}

int message_update(void *s, const unsigned char *data, size_t len) {
  st(s)->message.insert(st(s)->message.end(), data, data + len);
  return 1;
}
int sign_message_final(void *s, unsigned char *sig, size_t *siglen, size_t sigsize) {
  // The message is left in place, so a size query can be followed by the real final call over the
  // same data.
  return sign_bytes(st(s), sig, siglen, sigsize, st(s)->message);
}
int verify_message_final(void *s) {
  return st(s)->expected == mock_signature(st(s)->value, st(s)->message) ? 1 : 0;
}

int set_ctx_params(void *s, const KRVN_PARAM params[]) {
  // The list must not be null and ends at the entry whose key is null.
  for (const KRVN_PARAM *p = params; p->key != nullptr; ++p) {
    const auto *data = static_cast<const unsigned char *>(p->data);
    // Kept outside the State, so a test can still read it after the state is freed.
    if (std::strcmp(p->key, "distid") == 0) seen.distid.assign(data, data + p->data_size);
    if (std::strcmp(p->key, "signature") == 0) st(s)->expected = bytes(data, p->data_size);
  }
  return 1;
}
const KRVN_PARAM *settable_ctx_params(void *, void *) {
  // Static storage, because the caller keeps using the list after the return.
  static const KRVN_PARAM list[] = {KRVN_PARAM_construct_octet_string("distid", nullptr, 0),
                                    KRVN_PARAM_construct_octet_string("signature", nullptr, 0),
                                    KRVN_PARAM_construct_end()};
  return list;
}

const char **listed_types() {
  // The matching type comes second, so a search that stops at the first entry fails.
  static const char *types[] = {"NOT-THIS", "SIGKEY", nullptr};
  return types;
}
const char **other_types() {
  static const char *types[] = {"OTHERKEY", nullptr};
  return types;
}

#define ENTRY(id, f) KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_##id, f)
// A macro lets three tables share these entries and differ only in the key-type query added behind
// them.
#define FULL_TABLE                                                                                              \
  ENTRY(NEWCTX, newctx), ENTRY(FREECTX, freectx), ENTRY(DUPCTX, dupctx), ENTRY(SIGN_INIT, init),                \
      ENTRY(SIGN, sign), ENTRY(VERIFY_INIT, init), ENTRY(VERIFY, verify), ENTRY(VERIFY_RECOVER_INIT, init),     \
      ENTRY(VERIFY_RECOVER, verify_recover), ENTRY(SIGN_MESSAGE_INIT, init),                                     \
      ENTRY(SIGN_MESSAGE_UPDATE, message_update), ENTRY(SIGN_MESSAGE_FINAL, sign_message_final),                 \
      ENTRY(VERIFY_MESSAGE_INIT, init), ENTRY(VERIFY_MESSAGE_UPDATE, message_update),                            \
      ENTRY(VERIFY_MESSAGE_FINAL, verify_message_final), ENTRY(SET_CTX_PARAMS, set_ctx_params),                  \
      ENTRY(SETTABLE_CTX_PARAMS, settable_ctx_params)

const KRVN_DISPATCH kFull[] = {FULL_TABLE, KRVN_DISPATCH_END};
const KRVN_DISPATCH kListed[] = {FULL_TABLE, ENTRY(QUERY_KEY_TYPES, listed_types), KRVN_DISPATCH_END};
const KRVN_DISPATCH kOther[] = {FULL_TABLE, ENTRY(QUERY_KEY_TYPES, other_types), KRVN_DISPATCH_END};
// It lists SIGKEY, so a key of that type passes the type match and a refusal comes from the
// missing slots instead.
const KRVN_DISPATCH kSignOnly[] = {ENTRY(NEWCTX, newctx), ENTRY(FREECTX, freectx), ENTRY(SIGN_INIT, init),
                                   ENTRY(SIGN, sign), ENTRY(QUERY_KEY_TYPES, listed_types), KRVN_DISPATCH_END};

constexpr KRVN_ALGORITHM kEnd = {nullptr, nullptr, nullptr, nullptr};

const KRVN_ALGORITHM kKeymgmts[] = {{"SIGKEY", "provider=sigprov", pkeymock::kKeymgmt, nullptr},
                                    {"dhpublicnumber", "provider=sigprov", pkeymock::kKeymgmt, nullptr},
                                    kEnd};
const KRVN_ALGORITHM kSignatures[] = {{"SIGKEY", "provider=sigprov", kFull, nullptr},
                                      {"dhpublicnumber", "provider=sigprov", kFull, nullptr},
                                      {"LISTED-SIG", "provider=sigprov", kListed, nullptr},
                                      {"OTHER-SIG", "provider=sigprov", kOther, nullptr},
                                      {"UNNAMED-SIG", "provider=sigprov", kFull, nullptr},
                                      {"SIGN-ONLY", "provider=sigprov", kSignOnly, nullptr},
                                      kEnd};
const pkeymock::OperationRows kMain[] = {
    {KRVN_OP_KEYMGMT, kKeymgmts}, {KRVN_OP_SIGNATURE, kSignatures}, {0, nullptr}};

// The extra property lets a query prefer this "SIGKEY" over the one of the same name in "sigprov".
const KRVN_ALGORITHM kForeignSignatures[] = {{"SIGKEY", "provider=sigprov-x,sigtest.x=yes", kFull, nullptr}, kEnd};
const pkeymock::OperationRows kForeign[] = {{KRVN_OP_SIGNATURE, kForeignSignatures}, {0, nullptr}};

int main_init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  return pkeymock::provider_init(kMain, out, provctx);
}
int foreign_init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  return pkeymock::provider_init(kForeign, out, provctx);
}

}  // namespace

void load() {
  // A failed assertion returns from load alone, leaving the second provider unloaded while the
  // calling SetUp goes on.
  ASSERT_TRUE(pkeymock::load("sigprov", main_init));
  ASSERT_TRUE(pkeymock::load("sigprov-x", foreign_init));
}

EVP_PKEY *make_key(const char *keymgmt, int value) { return pkeymock::make_key(keymgmt, "provider=sigprov", value); }

EVP_SIGNATURE *fetch(const char *name, const char *properties) {
  return EVP_SIGNATURE_fetch(nullptr, name, properties);
}

}  // namespace sigmock
