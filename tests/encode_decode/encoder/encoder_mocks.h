// Encoders of the tests' own providers. Each mock is numbered; its provider
// context names the number, and everything that reaches it is logged as
// text, so a test compares the whole story of an encoding with one list.
// A text encoder writes "T<n>[<input>]", its input being the constructed
// object (a text) or the "data" of the output below; a key encoder writes
// "K<n>[<value>]" from a key of the test key manager.
#ifndef QUORIX_TESTS_ENCODE_DECODE_ENCODER_ENCODER_MOCKS_H
#define QUORIX_TESTS_ENCODE_DECODE_ENCODER_ENCODER_MOCKS_H

#include <map>
#include <string>
#include <vector>

#include "include/internal/core_bio.h"
#include "include/internal/dispatch_fn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/params.h"
#include "tests/support/pkey_mock.h"

namespace enctest {

// How mock n behaves, set by a test before it encodes.
struct Behaviour {
  bool fail_encode = false;
  bool no_newctx_result = false;  // newctx gives null
  bool refuse_params = false;
  bool ask_passphrase = false;
  bool fail_import = false;
  int does_selection = 1;
};

inline std::vector<std::string> g_log;
inline std::map<int, Behaviour> g_behaviour;
inline std::map<std::string, int> g_counts;  // "freectx", "import", "free_object", ...

inline void reset() {
  g_log.clear();
  g_behaviour.clear();
  g_counts.clear();
}

struct MockCtx {
  int n;
};

template <int N>
void *newctx(void *) {
  ++g_counts["newctx"];
  return g_behaviour[N].no_newctx_result ? nullptr : new MockCtx{N};
}
inline void freectx(void *ctx) {
  ++g_counts["freectx"];
  delete static_cast<MockCtx *>(ctx);
}

inline std::string text_param(const KRVN_PARAM *params, const char *key) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, key);
  if (p == nullptr) return "-";
  if (p->data_type == KRVN_PARAM_OCTET_STRING) return std::string(static_cast<const char *>(p->data), p->data_size);
  return p->data != nullptr ? static_cast<const char *>(p->data) : "(null)";
}

// Logs one encoding and writes what the mock makes of its input.
inline int finish(int n, KRVN_CORE_BIO *out, const std::string &input, int selection, KRVN_PASSPHRASE_CALLBACK *cb,
                  void *cbarg) {
  std::string written = input;
  if (g_behaviour[n].ask_passphrase) {
    char pass[32];
    size_t len = 0;
    if (cb(pass, sizeof pass, &len, nullptr, cbarg) == 0) return 0;
    written += "|" + std::string(pass, len);
  }
  g_log.push_back("encode " + std::to_string(n) + " sel=" + std::to_string(selection) + ": " + written);
  if (g_behaviour[n].fail_encode) return 0;
  size_t done = 0;
  return krvn_core_bio_write_ex(out, written.data(), written.size(), &done);
}

// The input a text encoder was given, as the log tells it.
inline std::string text_input(const void *obj, const KRVN_PARAM *abstract) {
  if (obj != nullptr) return "raw " + std::string(static_cast<const char *>(obj));
  if (abstract == nullptr) return "nothing";
  return "type=" + text_param(abstract, "data-type") + " structure=" + text_param(abstract, "data-structure") +
         " data=" + text_param(abstract, "data");
}

inline int encode_text(void *ctx, KRVN_CORE_BIO *out, const void *obj, const KRVN_PARAM *abstract, int selection,
                       KRVN_PASSPHRASE_CALLBACK *cb, void *cbarg) {
  // A mock without a provider context is number 0.
  const int n = ctx != nullptr ? static_cast<MockCtx *>(ctx)->n : 0;
  return finish(n, out, "T" + std::to_string(n) + "[" + text_input(obj, abstract) + "]", selection, cb, cbarg);
}

inline int encode_key(void *ctx, KRVN_CORE_BIO *out, const void *obj, const KRVN_PARAM *, int selection,
                      KRVN_PASSPHRASE_CALLBACK *cb, void *cbarg) {
  const int n = static_cast<MockCtx *>(ctx)->n;
  if (obj == nullptr) return 0;
  return finish(n, out, "K" + std::to_string(n) + "[" + std::to_string(pkeymock::key_value(obj)) + "]", selection,
                cb, cbarg);
}

template <int N>
int set_ctx_params(void *, const KRVN_PARAM params[]) {
  std::string seen;
  for (const KRVN_PARAM *p = params; p->key != nullptr; ++p) {
    std::string value = "(null)";
    if (p->data_type == KRVN_PARAM_INTEGER)
      value = std::to_string(*static_cast<const int *>(p->data));
    else if (p->data != nullptr)
      value = static_cast<const char *>(p->data);
    seen += " " + std::string(p->key) + "=" + value;
  }
  g_log.push_back("params " + std::to_string(N) + ":" + seen);
  return g_behaviour[N].refuse_params ? 0 : 1;
}

template <int N>
int does_selection(void *, int selection) {
  g_log.push_back("does_selection " + std::to_string(N) + " " + std::to_string(selection));
  return g_behaviour[N].does_selection;
}

// The import makes a key of the test key manager in the encoder's provider.
inline void *import_object(void *ctx, int selection, const KRVN_PARAM params[]) {
  ++g_counts["import"];
  g_log.push_back("import " + std::to_string(static_cast<MockCtx *>(ctx)->n) + " sel=" + std::to_string(selection));
  auto *k = static_cast<pkeymock::Key *>(pkeymock::km_new(nullptr));
  if (g_behaviour[static_cast<MockCtx *>(ctx)->n].fail_import || pkeymock::km_import(k, selection, params) == 0) {
    pkeymock::km_free(k);
    return nullptr;
  }
  return k;
}
inline void free_object(void *obj) {
  ++g_counts["free_object"];
  pkeymock::km_free(obj);
}

#define ENCTEST_CONTEXT_ENTRIES(N)                                                          \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_NEWCTX, enctest::newctx<N>),                        \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_FREECTX, enctest::freectx),                     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_SET_CTX_PARAMS, enctest::set_ctx_params<N>),    \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_DOES_SELECTION, enctest::does_selection<N>)

// A text encoder numbered N.
template <int N>
inline const KRVN_DISPATCH kText[] = {ENCTEST_CONTEXT_ENTRIES(N),
                                      KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_ENCODE, encode_text), KRVN_DISPATCH_END};
// A key encoder numbered N that takes only its own provider's keys.
template <int N>
inline const KRVN_DISPATCH kKey[] = {ENCTEST_CONTEXT_ENTRIES(N),
                                     KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_ENCODE, encode_key), KRVN_DISPATCH_END};
// A key encoder numbered N that imports keys of other providers.
template <int N>
inline const KRVN_DISPATCH kImportingKey[] = {
    ENCTEST_CONTEXT_ENTRIES(N), KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_ENCODE, encode_key),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_IMPORT_OBJECT, import_object),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_FREE_OBJECT, free_object), KRVN_DISPATCH_END};
// A text encoder without a provider context of its own.
inline const KRVN_DISPATCH kContextless[] = {KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_ENCODE, encode_text),
                                             KRVN_DISPATCH_END};

}  // namespace enctest

#endif
