// A test provider of DER key decoders and encoders over pkeymock's key
// manager, for the provider routes of the key conversions. A decoder
// reads its whole input and, when the input holds the bytes it looks for,
// hands up a key whose value is the input's length; an encoder writes the
// bytes a test gave it. Each counts what reached it.
#ifndef QUORIX_TESTS_EVP_PKEY_DER_DER_MOCKS_H
#define QUORIX_TESTS_EVP_PKEY_DER_DER_MOCKS_H

#include <string>
#include <vector>

#include "include/internal/core_bio.h"
#include "include/internal/dispatch_fn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/params.h"
#include "tests/support/pkey_mock.h"

namespace dermock {

struct Decoder {
  std::string needle;        // recognised when the input holds these bytes
  bool public_only = false;  // the key it hands up lacks its private half
  int decodes = 0;
};
struct Encoder {
  std::vector<unsigned char> output;
  int encodes = 0;
  int selection = -1;  // what the last encoding asked for
};

constexpr int kMocks = 4;
inline Decoder g_decoders[kMocks];
inline Encoder g_encoders[kMocks];
inline void reset() {
  for (Decoder &d : g_decoders) d = Decoder{};
  for (Encoder &e : g_encoders) e = Encoder{};
}

// A key of value -1 has no private half.
inline int km_has(const void *k, int selection) {
  if (k == nullptr) return 0;
  return (selection & KRVN_KEYMGMT_SELECT_PRIVATE_KEY) == 0 || static_cast<const pkeymock::Key *>(k)->value >= 0;
}
inline void *km_load(const void *ref, size_t ref_sz) {
  if (ref_sz != sizeof(pkeymock::Key *)) return nullptr;
  auto **slot = static_cast<pkeymock::Key **>(const_cast<void *>(ref));
  pkeymock::Key *k = *slot;
  *slot = nullptr;
  return k;
}
inline const KRVN_DISPATCH kKeymgmt[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_HAS, km_has),
    PKEYMOCK_KEYMGMT_ENTRIES,
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_LOAD, km_load),
    KRVN_DISPATCH_END,
};

inline void *newctx(void *) { return new int(0); }
inline void freectx(void *ctx) { delete static_cast<int *>(ctx); }

template <int N>
int decode(void *, KRVN_CORE_BIO *in, int, KRVN_CALLBACK *cb, void *cbarg, KRVN_PASSPHRASE_CALLBACK *, void *) {
  Decoder &d = g_decoders[N];
  ++d.decodes;
  std::string got;
  char buf[256];
  size_t n = 0;
  while (krvn_core_bio_read_ex(in, buf, sizeof buf, &n) == 1 && n != 0) got.append(buf, n);
  // Not ours: the chain tries the next.
  if (got.find(d.needle) == std::string::npos) return 1;
  auto *key = new pkeymock::Key{d.public_only ? -1 : static_cast<int>(got.size())};
  char type[] = "RSA";
  KRVN_PARAM params[] = {KRVN_PARAM_construct_octet_string("reference", &key, sizeof key),
                         KRVN_PARAM_construct_utf8_string("data-type", type, 0), KRVN_PARAM_construct_end()};
  const int ret = cb(params, cbarg);
  delete key;  // still ours unless the key manager took it
  return ret;
}

template <int N>
int encode(void *, KRVN_CORE_BIO *out, const void *, const KRVN_PARAM *, int selection, KRVN_PASSPHRASE_CALLBACK *,
           void *) {
  Encoder &e = g_encoders[N];
  ++e.encodes;
  e.selection = selection;
  size_t done = 0;
  return krvn_core_bio_write_ex(out, e.output.data(), e.output.size(), &done);
}

template <int N>
inline const KRVN_DISPATCH kDecoder[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_NEWCTX, newctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_FREECTX, freectx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_DECODE, decode<N>),
    KRVN_DISPATCH_END,
};
template <int N>
inline const KRVN_DISPATCH kEncoder[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_NEWCTX, newctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_FREECTX, freectx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_ENCODE, encode<N>),
    KRVN_DISPATCH_END,
};

}  // namespace dermock

#endif
