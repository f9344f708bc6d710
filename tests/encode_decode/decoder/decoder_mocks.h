// Scripted decoders for the tests of the decoding chain and the key
// decoding context. Decoder N follows g_scripts[N]: it reads one object
// (up to ';' or the end), recognises it by a prefix, and hands up the rest
// either as "data" for the next level or, for a key decoder, as a key
// (a pkeymock::Key holding the rest as a number) by reference. It records
// what it saw and what reached it.
#ifndef QUORIX_TESTS_ENCODE_DECODE_DECODER_DECODER_MOCKS_H
#define QUORIX_TESTS_ENCODE_DECODE_DECODER_DECODER_MOCKS_H

#include <string>
#include <utility>
#include <vector>

#include "crypto/encode_decode/decoder_local.h"
#include "include/internal/core_bio.h"
#include "include/internal/decoder.h"
#include "include/internal/dispatch_fn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/decoder.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "tests/support/pkey_mock.h"

namespace decmock {

struct Script {
  std::string prefix;     // what it recognises
  std::string data_type;  // handed up as "data-type" unless empty
  std::string structure;  // handed up as "data-structure" unless empty
  bool by_reference = false;
  bool fatal = false;     // recognised input ends the decoding with an error
  int refused_selection = -1;  // what does_selection says no to
  // Text parameters handed up before and after the object's own.
  std::vector<std::pair<std::string, std::string>> before, after;

  std::vector<std::string> seen;  // every input it was given
  int callback_result = -2;       // what its object callback last answered
  int newctx = 0, freectx = 0, exports = 0, set_params = 0, does_selection = 0;
  std::string properties;  // the last "properties" it was given
};

constexpr int kScripts = 8;
inline Script g_scripts[kScripts];
inline void reset_scripts() {
  for (Script &s : g_scripts) s = Script{};
}

struct Ctx {
  int n;
};

// One object of the stream: up to and with ';', or the rest.
inline std::string read_object(KRVN_CORE_BIO *in) {
  std::string got;
  char c;
  size_t n = 0;
  while (krvn_core_bio_read_ex(in, &c, 1, &n) == 1 && n == 1) {
    got.push_back(c);
    if (c == ';') break;
  }
  return got;
}

template <int N>
void *newctx(void *) {
  ++g_scripts[N].newctx;
  return new Ctx{N};
}
template <int N>
void freectx(void *ctx) {
  ++g_scripts[N].freectx;
  delete static_cast<Ctx *>(ctx);
}

template <int N>
int decode(void *, KRVN_CORE_BIO *in, int, KRVN_CALLBACK *cb, void *cbarg, KRVN_PASSPHRASE_CALLBACK *, void *) {
  Script &s = g_scripts[N];
  std::string got = read_object(in);
  s.seen.push_back(got);
  if (got.rfind(s.prefix, 0) != 0) {
    // Only its looking: the chain drops this.
    ERR_raise(ERR_LIB_PROV, ERR_R_UNSUPPORTED);
    return 1;
  }
  if (s.fatal) {
    ERR_raise(ERR_LIB_PROV, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  std::string rest = got.substr(s.prefix.size());
  if (!rest.empty() && rest.back() == ';') rest.pop_back();
  std::vector<KRVN_PARAM> params;
  const auto texts = [&params](std::vector<std::pair<std::string, std::string>> &list) {
    for (auto &[k, v] : list)
      params.push_back(KRVN_PARAM_construct_utf8_string(k.c_str(), const_cast<char *>(v.c_str()), 0));
  };
  texts(s.before);
  pkeymock::Key *key = nullptr;
  if (s.by_reference) {
    key = new pkeymock::Key{std::stoi(rest)};
    params.push_back(KRVN_PARAM_construct_octet_string("reference", &key, sizeof key));
  } else {
    params.push_back(KRVN_PARAM_construct_octet_string("data", rest.data(), rest.size()));
  }
  if (!s.data_type.empty())
    params.push_back(KRVN_PARAM_construct_utf8_string("data-type", const_cast<char *>(s.data_type.c_str()), 0));
  if (!s.structure.empty())
    params.push_back(KRVN_PARAM_construct_utf8_string("data-structure", const_cast<char *>(s.structure.c_str()), 0));
  texts(s.after);
  params.push_back(KRVN_PARAM_construct_end());
  s.callback_result = cb(params.data(), cbarg);
  // Whatever a key manager did not take is still the decoder's.
  delete key;
  return s.callback_result;
}

template <int N>
int export_object(void *, const void *ref, size_t ref_sz, KRVN_CALLBACK *cb, void *cbarg) {
  ++g_scripts[N].exports;
  if (ref_sz != sizeof(pkeymock::Key *)) return 0;
  int value = (*static_cast<pkeymock::Key *const *>(ref))->value;
  KRVN_PARAM params[] = {KRVN_PARAM_construct_int("value", &value), KRVN_PARAM_construct_end()};
  return cb(params, cbarg);
}

template <int N>
int set_ctx_params(void *, const KRVN_PARAM params[]) {
  Script &s = g_scripts[N];
  ++s.set_params;
  const char *props = nullptr;
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "properties"))
    if (KRVN_PARAM_get_utf8_string_ptr(p, &props)) s.properties = props;
  // A script named "refuse" refuses its parameters.
  return s.prefix != "refuse";
}

template <int N>
int does_selection(void *, int selection) {
  ++g_scripts[N].does_selection;
  return selection != g_scripts[N].refused_selection;
}

// Every function the framework calls.
template <int N>
inline const KRVN_DISPATCH kFull[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_NEWCTX, newctx<N>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_FREECTX, freectx<N>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_DECODE, decode<N>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_EXPORT_OBJECT, export_object<N>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_SET_CTX_PARAMS, set_ctx_params<N>),
    KRVN_DISPATCH_END,
};
// The same with a say on the selection.
template <int N>
inline const KRVN_DISPATCH kSelecting[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_NEWCTX, newctx<N>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_FREECTX, freectx<N>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_DECODE, decode<N>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_EXPORT_OBJECT, export_object<N>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_DOES_SELECTION, does_selection<N>),
    KRVN_DISPATCH_END,
};
// Decode alone: no context, no export.
template <int N>
inline const KRVN_DISPATCH kBare[] = {KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_DECODE, decode<N>), KRVN_DISPATCH_END};

// The key manager of the key decoders: pkeymock's, with load by reference
// and an import that records the selection it was asked for.
inline int g_import_selection = -1;
inline void *km_load(const void *ref, size_t ref_sz) {
  if (ref_sz != sizeof(pkeymock::Key *)) return nullptr;
  auto **slot = static_cast<pkeymock::Key **>(const_cast<void *>(ref));
  pkeymock::Key *k = *slot;
  *slot = nullptr;
  return k;
}
inline int km_import(void *keydata, int selection, const KRVN_PARAM params[]) {
  g_import_selection = selection;
  return pkeymock::km_import(keydata, selection, params);
}
inline const KRVN_DISPATCH kKeymgmt[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT, km_import),
    PKEYMOCK_KEYMGMT_ENTRIES,
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_LOAD, km_load),
    KRVN_DISPATCH_END,
};

// The names of a context's instances' decoders, in stack order.
inline std::vector<std::string> instance_names(const KRVN_DECODER_CTX *ctx) {
  std::vector<std::string> names;
  for (int i = 0; i < krvn::decoder::num_instances(ctx); ++i)
    names.push_back(KRVN_DECODER_get0_name(krvn::decoder::instance_at(ctx, i)->decoder));
  return names;
}

}  // namespace decmock

#endif
