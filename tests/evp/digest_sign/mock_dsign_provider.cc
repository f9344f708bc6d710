/*
 * Acts as a provider whose signatures are readable text, so a test can tell from the output which
 * key, digest name and data reached the signing code. Loading it hands the library tables of
 * functions for key management, signatures and a digest; the signature functions work on a State,
 * the digest functions on an MdState, one for each context. The global calls runs both ways:
 * functions record there what they were given and read from it what they are to answer. Nothing
 * here resets it, so what one test leaves in it stays for the next. A signature context goes from
 * init through updates to one finish, and needs another init to finish again.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "include/internal/dispatch_fn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"
#include "mock_dsign_provider_support.h"
#include "tests/support/pkey_mock.h"

namespace dsmock {

Calls calls;
// Both lists end at the entry with a null key. The entries describe a name and a type only, hence
// the null buffers.
const KRVN_PARAM kMdSettable[] = {{"md-set", KRVN_PARAM_INTEGER, nullptr, 0, 0}, {nullptr, 0, nullptr, 0, 0}};
const KRVN_PARAM kMdGettable[] = {{"md-got", KRVN_PARAM_INTEGER, nullptr, 0, 0}, {nullptr, 0, nullptr, 0, 0}};

namespace {

// All members are values, so the copy made in dupctx shares nothing with its source.
struct State {
  int key = 0;
  std::string md;
  std::string data;
  // Set when a signature is asked for with a real buffer or when one is checked, and cleared only
  // by digest_init. A duplicate takes it along: copied before the finish it can still finish,
  // copied after it cannot.
  bool finished = false;
};

State *st(void *s) { return static_cast<State *>(s); }

void *newctx(void *, const char *) {
  ++calls.newctx;
  return new State;
}
void freectx(void *s) { delete st(s); }
void *dupctx(void *s) { return new State(*st(s)); }

// Serves signing and verifying alike. The record and the state are both updated before init_result
// is returned, so an init told to fail still shows up in calls and still resets the state.
int digest_init(void *s, const char *mdname, void *provkey, const KRVN_PARAM[]) {
  ++calls.inits;
  // A null name and an empty one both leave mdname empty; this flag tells them apart.
  calls.got_mdname = mdname != nullptr;
  calls.mdname = mdname != nullptr ? mdname : "";
  State *state = st(s);
  // Without a key the one from the earlier init stays, so a context can be started again by digest
  // name alone.
  if (provkey != nullptr) state->key = pkeymock::key_value(provkey);
  state->md = calls.mdname;
  state->data.clear();
  state->finished = false;
  return calls.init_result;
}

int update(void *s, const unsigned char *data, size_t len) {
  // A forced failure goes back unchanged, 0 or negative, and the data is not appended. Any
  // positive setting comes back as 1.
  if (calls.update_result <= 0) return calls.update_result;
  st(s)->data.append(reinterpret_cast<const char *>(data), len);
  return 1;
}

// Both signing functions end here. A null out is a size query, answered with the bound and not the
// true length: key 5, digest "X" and data "abc" give 64 for the query, then "sig:5:X:abc" with 11
// for the real call.
int write_sig(const std::string &sig, unsigned char *out, size_t *outlen, size_t capacity) {
  // Noted before the checks, so size queries and refused buffers are recorded as well.
  calls.last_capacity = capacity;
  if (out == nullptr) {
    *outlen = kMaxSig;
    return 1;
  }
  // Compared with the true length, so a buffer under kMaxSig will do if the text fits. On refusal
  // out and outlen stay as they were.
  if (capacity < sig.size()) return 0;
  std::memcpy(out, sig.data(), sig.size());
  *outlen = sig.size();
  return 1;
}

int sign_final(void *s, unsigned char *sig, size_t *siglen, size_t sigsize) {
  State *state = st(s);
  if (state->finished) return 0;
  // A size query leaves the state open for the real call that follows it. The flag is set before
  // the capacity is checked, so a buffer found too small uses up the state too.
  if (sig != nullptr) state->finished = true;
  return write_sig(expected(state->key, state->md, state->data), sig, siglen, sigsize);
}

int sign_oneshot(void *s, unsigned char *sig, size_t *siglen, size_t sigsize, const unsigned char *tbs,
                 size_t tbslen) {
  State *state = st(s);
  if (state->finished) return 0;
  if (sig != nullptr) state->finished = true;
  // Joined in a local string: a size query followed by the real call would otherwise add tbs to
  // the state twice.
  const std::string data = state->data + std::string(reinterpret_cast<const char *>(tbs), tbslen);
  return write_sig(expected(state->key, state->md, data), sig, siglen, sigsize);
}

// Builds the text that signing would give and compares it whole, so a signature that is merely a
// prefix of it fails.
int check(const State *state, const std::string &data, const unsigned char *sig, size_t siglen) {
  const std::string want = expected(state->key, state->md, data);
  return want == std::string(reinterpret_cast<const char *>(sig), siglen) ? 1 : 0;
}

int verify_final(void *s, const unsigned char *sig, size_t siglen) {
  State *state = st(s);
  if (state->finished) return 0;
  // Verifying has no size query, so this is set at once, and a wrong signature finishes the state
  // as well.
  state->finished = true;
  return check(state, state->data, sig, siglen);
}

int verify_oneshot(void *s, const unsigned char *sig, size_t siglen, const unsigned char *tbs, size_t tbslen) {
  State *state = st(s);
  if (state->finished) return 0;
  state->finished = true;
  return check(state, state->data + std::string(reinterpret_cast<const char *>(tbs), tbslen), sig, siglen);
}

// Keeps the names in the order they came and does not read the values. A null array adds nothing.
int set_md_params(void *, const KRVN_PARAM params[]) {
  for (const KRVN_PARAM *p = params; p != nullptr && p->key != nullptr; ++p) calls.md_params_set.push_back(p->key);
  return 1;
}
// Unlike km_get_params, this fails when the request lacks the name it knows.
int get_md_params(void *, KRVN_PARAM params[]) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, "md-got");
  return p != nullptr && KRVN_PARAM_set_int(p, kMdGot);
}
const KRVN_PARAM *settable_md_params(void *) { return kMdSettable; }
const KRVN_PARAM *gettable_md_params(void *) { return kMdGettable; }

int km_get_params(void *, KRVN_PARAM params[]) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_PKEY_PARAM_DEFAULT_DIGEST);
  // Success with the entry left unset is how the absence of a default digest is told; it is no
  // error.
  if (p == nullptr || calls.default_digest.empty()) return 1;
  return KRVN_PARAM_set_utf8_string(p, calls.default_digest.c_str());
}
const KRVN_PARAM *km_gettable_params(void *) {
  // Static, because the caller gets a pointer to the list that must outlast this call.
  static const KRVN_PARAM list[] = {KRVN_PARAM_construct_utf8_string(KRVN_PKEY_PARAM_DEFAULT_DIGEST, nullptr, 0),
                                    KRVN_PARAM_construct_end()};
  return list;
}

// The digest "MOCK-BIGMD", longer than any built-in one.
struct MdState {
  size_t count = 0;
};
void *md_newctx(void *) { return new MdState; }
void md_freectx(void *s) { delete static_cast<MdState *>(s); }
void *md_dupctx(void *s) { return new MdState(*static_cast<MdState *>(s)); }
int md_init(void *s, const KRVN_PARAM[]) {
  static_cast<MdState *>(s)->count = 0;
  return 1;
}
int md_update(void *s, const unsigned char *, size_t len) {
  static_cast<MdState *>(s)->count += len;
  return 1;
}
int md_final(void *s, unsigned char *out, size_t *outl, size_t outsz) {
  // A caller with a fixed buffer of EVP_MAX_MD_SIZE bytes is refused here instead of being written
  // past its end.
  if (outsz < kBigDigestSize) return 0;
  const std::string md = big_digest(static_cast<MdState *>(s)->count);
  std::memcpy(out, md.data(), md.size());
  *outl = md.size();
  return 1;
}
// Either parameter may be missing from the request; only a failed set makes the call fail.
int md_get_params(KRVN_PARAM params[]) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_DIGEST_PARAM_SIZE);
  if (p != nullptr && !KRVN_PARAM_set_size_t(p, kBigDigestSize)) return 0;
  p = KRVN_PARAM_locate(params, KRVN_DIGEST_PARAM_BLOCK_SIZE);
  return p == nullptr || KRVN_PARAM_set_size_t(p, 64);
}

#define ENTRY(id, f) KRVN_DISPATCH_ENTRY(id, f)

const KRVN_DISPATCH kBigDigest[] = {
    ENTRY(KRVN_FUNC_DIGEST_NEWCTX, md_newctx), ENTRY(KRVN_FUNC_DIGEST_INIT, md_init),
    ENTRY(KRVN_FUNC_DIGEST_UPDATE, md_update), ENTRY(KRVN_FUNC_DIGEST_FINAL, md_final),
    ENTRY(KRVN_FUNC_DIGEST_FREECTX, md_freectx), ENTRY(KRVN_FUNC_DIGEST_DUPCTX, md_dupctx),
    ENTRY(KRVN_FUNC_DIGEST_GET_PARAMS, md_get_params), KRVN_DISPATCH_END};

// Shared by both key managers. The key functions come from pkeymock, so provkey in digest_init is
// something pkeymock::key_value can read; only the parameter functions are local.
const KRVN_DISPATCH kKeymgmt[] = {ENTRY(KRVN_FUNC_KEYMGMT_NEW, pkeymock::km_new),
                                  ENTRY(KRVN_FUNC_KEYMGMT_FREE, pkeymock::km_free),
                                  ENTRY(KRVN_FUNC_KEYMGMT_HAS, pkeymock::km_has),
                                  ENTRY(KRVN_FUNC_KEYMGMT_IMPORT, pkeymock::km_import),
                                  ENTRY(KRVN_FUNC_KEYMGMT_IMPORT_TYPES, pkeymock::km_types),
                                  ENTRY(KRVN_FUNC_KEYMGMT_EXPORT, pkeymock::km_export),
                                  ENTRY(KRVN_FUNC_KEYMGMT_EXPORT_TYPES, pkeymock::km_types),
                                  ENTRY(KRVN_FUNC_KEYMGMT_DUP, pkeymock::km_dup),
                                  ENTRY(KRVN_FUNC_KEYMGMT_GET_PARAMS, km_get_params),
                                  ENTRY(KRVN_FUNC_KEYMGMT_GETTABLE_PARAMS, km_gettable_params),
                                  KRVN_DISPATCH_END};

// Has no trailing comma, so each use must supply one.
#define CONTEXT ENTRY(KRVN_FUNC_SIGNATURE_NEWCTX, newctx), ENTRY(KRVN_FUNC_SIGNATURE_FREECTX, freectx), \
                ENTRY(KRVN_FUNC_SIGNATURE_DUPCTX, dupctx)

// Init and update are the same functions in both directions, since State does not record a
// direction. Signing has a one-shot here but verifying has none, so a signature is checked by way
// of update and final.
const KRVN_DISPATCH kStreaming[] = {CONTEXT,
                                    ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_INIT, digest_init),
                                    ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_UPDATE, update),
                                    ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_FINAL, sign_final),
                                    ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN, sign_oneshot),
                                    ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_INIT, digest_init),
                                    ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_UPDATE, update),
                                    ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_FINAL, verify_final),
                                    ENTRY(KRVN_FUNC_SIGNATURE_SET_CTX_MD_PARAMS, set_md_params),
                                    ENTRY(KRVN_FUNC_SIGNATURE_SETTABLE_CTX_MD_PARAMS, settable_md_params),
                                    ENTRY(KRVN_FUNC_SIGNATURE_GET_CTX_MD_PARAMS, get_md_params),
                                    ENTRY(KRVN_FUNC_SIGNATURE_GETTABLE_CTX_MD_PARAMS, gettable_md_params),
                                    KRVN_DISPATCH_END};

// With no update in the table, State::data stays empty and the signature covers the one-shot's
// data alone.
const KRVN_DISPATCH kOneshot[] = {CONTEXT,
                                  ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_INIT, digest_init),
                                  ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN, sign_oneshot),
                                  ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_INIT, digest_init),
                                  ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY, verify_oneshot),
                                  KRVN_DISPATCH_END};

// Serves as the algorithms' property definition and as the query in make_key and fetch_big_digest,
// which ties those fetches to this provider.
constexpr char kProps[] = "provider=dsignprov";
const KRVN_ALGORITHM kKeymgmts[] = {{"MOCK-DS", kProps, kKeymgmt, nullptr},
                                    {"MOCK-DS-ONESHOT", kProps, kKeymgmt, nullptr},
                                    {nullptr, nullptr, nullptr, nullptr}};
const KRVN_ALGORITHM kSignatures[] = {{"MOCK-DS", kProps, kStreaming, nullptr},
                                      {"MOCK-DS-ONESHOT", kProps, kOneshot, nullptr},
                                      {nullptr, nullptr, nullptr, nullptr}};
const KRVN_ALGORITHM kDigests[] = {{"MOCK-BIGMD", kProps, kBigDigest, nullptr}, {nullptr, nullptr, nullptr, nullptr}};
const pkeymock::OperationRows kOps[] = {
    {KRVN_OP_KEYMGMT, kKeymgmts}, {KRVN_OP_SIGNATURE, kSignatures}, {KRVN_OP_DIGEST, kDigests}, {0, nullptr}};

int provider_init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  return pkeymock::provider_init(kOps, out, provctx);
}

}  // namespace

// Loading a provider by hand ends the default provider's implicit load,
// and the digests come from there.
void load() {
  // Set only after the load succeeded: ASSERT_NE returns from the function on failure, so a later
  // call tries again.
  static bool with_default = false;
  if (!with_default) {
    ASSERT_NE(KRVN_PROVIDER_load(nullptr, "default"), nullptr);
    with_default = true;
  }
  ASSERT_TRUE(pkeymock::load("dsignprov", provider_init));
}

EVP_PKEY *make_key(const char *keymgmt, int value) { return pkeymock::make_key(keymgmt, kProps, value); }

// Byte i is i + count cut to eight bits: count 3 gives the values 3 to 102, and counts that are
// 256 apart give the same digest.
std::string big_digest(size_t count) {
  std::string md(kBigDigestSize, '\0');
  for (size_t i = 0; i < md.size(); ++i) md[i] = static_cast<char>(i + count);
  return md;
}

EVP_MD *fetch_big_digest() { return EVP_MD_fetch(nullptr, "MOCK-BIGMD", kProps); }

// Signing, checking and the tests all build the text here, so a change of format reaches them
// together.
std::string expected(int key, const std::string &md, const std::string &data) {
  return "sig:" + std::to_string(key) + ":" + md + ":" + data;
}

}  // namespace dsmock
