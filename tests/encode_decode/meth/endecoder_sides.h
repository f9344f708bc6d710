// The two kinds of method object side by side, so that one typed test
// holds both to the same design: each side's calls, library, operation
// and a usable dispatch table of mock functions that count what reaches
// them.
#ifndef QUORIX_TESTS_ENCODE_DECODE_METH_ENDECODER_SIDES_H
#define QUORIX_TESTS_ENCODE_DECODE_METH_ENDECODER_SIDES_H

#include "crypto/encode_decode/endecoder_meth.h"
#include "include/internal/decoder.h"
#include "include/internal/dispatch_fn.h"
#include "include/internal/encoder.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/decoder.h"
#include "include/korvane/encoder.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"

namespace edtest {

// What the mock functions saw.
inline void *g_seen_provctx;
// Raised by mock_freectx. As an inline variable it is one counter for all source files that
// include this header.
inline int g_freectx_calls;

// Hands the provider's context back as the coder's own, so nothing is allocated and mock_freectx
// has nothing to release.
inline void *mock_newctx(void *provctx) { return provctx; }
inline void mock_freectx(void *) { ++g_freectx_calls; }
// Returns a value different from its twin below, 7 against 9, so a test can tell which of two
// entries with the same number was used.
inline int mock_get_params_first(KRVN_PARAM *) { return 7; }
inline int mock_get_params_second(KRVN_PARAM *) { return 9; }
// Tests compare the address of this list, not its content, so it has to stay a different object
// from kSettable. The entry with the null key ends it.
inline const KRVN_PARAM kGettable[] = {{"answer", KRVN_PARAM_INTEGER, nullptr, 0, 0}, {nullptr, 0, nullptr, 0, 0}};
inline const KRVN_PARAM kSettable[] = {{"mode", KRVN_PARAM_UTF8_STRING, nullptr, 0, 0}, {nullptr, 0, nullptr, 0, 0}};
// Records the context it was given in the variable that mock_settable also writes; a test resets
// it between the two calls to know which one set it.
inline const KRVN_PARAM *mock_gettable(void *provctx) {
  g_seen_provctx = provctx;
  return kGettable;
}
inline const KRVN_PARAM *mock_settable(void *provctx) {
  g_seen_provctx = provctx;
  return kSettable;
}
inline int mock_set_ctx_params(void *, const KRVN_PARAM *) { return 1; }
inline int mock_does_selection(void *, int) { return 1; }
// Reads nothing and never calls its callback; reporting success is enough, since the method tests
// look at tables and objects and decode no data.
inline int mock_decode(void *, KRVN_CORE_BIO *, int, KRVN_CALLBACK *, void *, KRVN_PASSPHRASE_CALLBACK *, void *) {
  return 1;
}
inline int mock_export_object(void *, const void *, size_t, KRVN_CALLBACK *, void *) { return 1; }
inline int mock_encode(void *, KRVN_CORE_BIO *, const void *, const KRVN_PARAM *, int, KRVN_PASSPHRASE_CALLBACK *,
                       void *) {
  return 1;
}
// Yields no object, so it suits tests that ask whether the entry is there and not those that
// encode a key through it.
inline void *mock_import_object(void *, int, const KRVN_PARAM *) { return nullptr; }
// Has nothing to free, as its partner above never makes an object.
inline void mock_free_object(void *) {}

// Every function of both kinds; get_params twice, so that the first wins.
#define EDTEST_COMMON_ENTRIES                                                \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_NEWCTX, mock_newctx),                \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_FREECTX, mock_freectx),          \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_GET_PARAMS, mock_get_params_first), \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_GET_PARAMS, mock_get_params_second), \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_GETTABLE_PARAMS, mock_gettable), \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_SET_CTX_PARAMS, mock_set_ctx_params), \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_SETTABLE_CTX_PARAMS, mock_settable), \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_DOES_SELECTION, mock_does_selection), \
      KRVN_DISPATCH_ENTRY(999, mock_freectx)

// Holds the shared rows and adds what only a decoder has. decode is the entry it cannot lack;
// export_object is optional.
inline const KRVN_DISPATCH kDecoderTable[] = {
    EDTEST_COMMON_ENTRIES,
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_DECODE, mock_decode),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_EXPORT_OBJECT, mock_export_object),
    KRVN_DISPATCH_END,
};
// The shared rows carry the decoder's function numbers, so this table works only while both kinds
// number newctx, freectx, the parameter functions and does_selection alike. import_object and
// free_object have to stay together, or the table is refused.
inline const KRVN_DISPATCH kEncoderTable[] = {
    EDTEST_COMMON_ENTRIES,
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_ENCODE, mock_encode),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_IMPORT_OBJECT, mock_import_object),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_FREE_OBJECT, mock_free_object),
    KRVN_DISPATCH_END,
};
// Only the one function each kind cannot do without.
inline const KRVN_DISPATCH kBareDecoder[] = {KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_DECODE, mock_decode),
                                             KRVN_DISPATCH_END};
// Without newctx and freectx, which a table may leave out as long as it leaves out both. Tests
// also use it to see what a method answers for functions it was not given.
inline const KRVN_DISPATCH kBareEncoder[] = {KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_ENCODE, mock_encode),
                                             KRVN_DISPATCH_END};

// Writes the same set of static wrappers for either kind. The name is passed twice because the
// preprocessor cannot change case: with DECODER and decoder, fetch becomes KRVN_DECODER_fetch and
// number becomes krvn_decoder_get_number. A call added here has to exist under both kinds' names.
// refs reads the count straight from the object, so the caller must hold a reference while asking.
#define EDTEST_SIDE_CALLS(K, k)                                                                        \
  using T = KRVN_##K;                                                                                  \
  static T *fetch(KRVN_LIB_CTX *c, const char *n, const char *p) { return KRVN_##K##_fetch(c, n, p); } \
  static int up_ref(T *m) { return KRVN_##K##_up_ref(m); }                                             \
  static void free(T *m) { KRVN_##K##_free(m); }                                                       \
  static const KRVN_PROVIDER *provider(const T *m) { return KRVN_##K##_get0_provider(m); }             \
  static const char *properties(const T *m) { return KRVN_##K##_get0_properties(m); }                  \
  static const char *name(const T *m) { return KRVN_##K##_get0_name(m); }                              \
  static const char *description(const T *m) { return KRVN_##K##_get0_description(m); }               \
  static int is_a(const T *m, const char *n) { return KRVN_##K##_is_a(m, n); }                         \
  static int names_do_all(const T *m, void (*fn)(const char *, void *), void *d) {                     \
    return KRVN_##K##_names_do_all(m, fn, d);                                                          \
  }                                                                                                    \
  static void do_all(KRVN_LIB_CTX *c, void (*fn)(T *, void *), void *a) {                              \
    KRVN_##K##_do_all_provided(c, fn, a);                                                              \
  }                                                                                                    \
  static int get_params(T *m, KRVN_PARAM *p) { return KRVN_##K##_get_params(m, p); }                   \
  static const KRVN_PARAM *gettable(T *m) { return KRVN_##K##_gettable_params(m); }                    \
  static const KRVN_PARAM *settable(T *m) { return KRVN_##K##_settable_ctx_params(m); }                \
  static int number(const T *m) { return krvn_##k##_get_number(m); }                                  \
  static const KRVN_PROPERTY_LIST *parsed(const T *m) { return krvn_##k##_parsed_properties(m); }      \
  static T *from_algorithm(int id, const KRVN_ALGORITHM *a, KRVN_PROVIDER *p) {                        \
    return krvn_##k##_from_algorithm(id, a, p);                                                        \
  }                                                                                                    \
  static int flush(KRVN_LIB_CTX *c) { return krvn_##k##_store_cache_flush(c); }                        \
  static int32_t refs(const T *m) { return m->head.refcnt; }

// Has no state and is never instantiated by the tests, which use it as a type argument and reach
// everything through S::. A member used in a typed test must exist under the same name in
// EncoderSide, or that test does not compile.
struct DecoderSide {
  EDTEST_SIDE_CALLS(DECODER, decoder)
  static constexpr int kOp = KRVN_OP_DECODER;
  // The library number the tests expect in errors recorded by this kind's calls.
  static constexpr int kLib = ERR_LIB_KRVN_DECODER;
  // Lets a test offer an algorithm of the other kind and check that a walk over this one passes it
  // by.
  static constexpr int kOtherOp = KRVN_OP_ENCODER;
  // The full table, for tests that need every function present; its address is a constant because
  // the array has static storage.
  static constexpr const KRVN_DISPATCH *kTable = kDecoderTable;
  static constexpr const KRVN_DISPATCH *kBare = kBareDecoder;
  static constexpr const char *kForm = "input";
};

// The mirror of DecoderSide: kOp and kOtherOp are swapped, so each kind is tested against the
// other as the stranger.
struct EncoderSide {
  EDTEST_SIDE_CALLS(ENCODER, encoder)
  static constexpr int kOp = KRVN_OP_ENCODER;
  // Differs from the decoder's, so an error recorded under the wrong kind makes the comparison
  // fail.
  static constexpr int kLib = ERR_LIB_KRVN_ENCODER;
  static constexpr int kOtherOp = KRVN_OP_DECODER;
  static constexpr const KRVN_DISPATCH *kTable = kEncoderTable;
  // The smallest table an encoder is accepted with: encode and the end marker.
  static constexpr const KRVN_DISPATCH *kBare = kBareEncoder;
  static constexpr const char *kForm = "output";
};

}  // namespace edtest

#endif
