// Key decoding through KRVN_DECODER_CTX_new_for_pkey: the warm path (a
// cache look-up and a copy of the template's instances) with and without
// the decode itself, beside the cold first call that collects the key
// managers and decoders of every provider. The decoders are the
// benchmark's own, in a provider of its own shaped like the default one's
// key decoding rows: two key decoders each for RSA and EC (private-key
// info and public-key info), the SPKI, EPKI and PEM feeders, and a few
// rows of other key types; their decode reads one byte, so the figures
// are the framework's own cost.
#include <benchmark/benchmark.h>

#include <cstring>

#include "include/internal/core_bio.h"
#include "include/internal/decoder.h"
#include "include/internal/dispatch_fn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/decoder.h"
#include "include/korvane/evp.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"

namespace {

struct Key {
  int value;
};

void km_free(void *k) { delete static_cast<Key *>(k); }
int km_has(const void *k, int) { return k != nullptr; }
void *km_load(const void *ref, size_t ref_sz) {
  if (ref_sz != sizeof(Key *)) return nullptr;
  auto **slot = static_cast<Key **>(const_cast<void *>(ref));
  Key *k = *slot;
  *slot = nullptr;
  return k;
}
const KRVN_DISPATCH kKeymgmt[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_FREE, km_free),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_HAS, km_has),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_LOAD, km_load),
    KRVN_DISPATCH_END,
};

struct DecoderCtx {
  int unused;
};
void *dec_newctx(void *) { return new DecoderCtx{0}; }
void dec_freectx(void *c) { delete static_cast<DecoderCtx *>(c); }

// A key decoder for the type named by its input's one byte.
template <char Tag>
int key_decode(void *, KRVN_CORE_BIO *in, int, KRVN_CALLBACK *cb, void *cbarg, KRVN_PASSPHRASE_CALLBACK *,
               void *) {
  char c = 0;
  size_t n = 0;
  if (krvn_core_bio_read_ex(in, &c, 1, &n) != 1 || c != Tag) return 1;
  Key *key = new Key{Tag};
  const char *type = Tag == 'R' ? "RSA" : "EC";
  KRVN_PARAM params[] = {KRVN_PARAM_construct_octet_string("reference", &key, sizeof key),
                         KRVN_PARAM_construct_utf8_string("data-type", const_cast<char *>(type), 0),
                         KRVN_PARAM_construct_end()};
  int ok = cb(params, cbarg);
  delete key;
  return ok;
}
// A feeder that never recognises the input: its cost is the try.
int feeder_decode(void *, KRVN_CORE_BIO *in, int, KRVN_CALLBACK *, void *, KRVN_PASSPHRASE_CALLBACK *, void *) {
  char c = 0;
  size_t n = 0;
  krvn_core_bio_read_ex(in, &c, 1, &n);
  return 1;
}

template <KRVN_FUNC_decoder_decode_fn *Decode>
const KRVN_DISPATCH kDecoder[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_NEWCTX, dec_newctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_FREECTX, dec_freectx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_DECODE, Decode),
    KRVN_DISPATCH_END,
};

const KRVN_ALGORITHM kKeymgmts[] = {
    {"RSA:rsaEncryption", "provider=bench", kKeymgmt, nullptr},
    {"EC:id-ecPublicKey", "provider=bench", kKeymgmt, nullptr},
    {"DSA", "provider=bench", kKeymgmt, nullptr},
    {"X25519", "provider=bench", kKeymgmt, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
const KRVN_ALGORITHM kDecoders[] = {
    {"RSA:rsaEncryption", "provider=bench,input=DER,structure=PrivateKeyInfo", kDecoder<key_decode<'R'>>, nullptr},
    {"RSA:rsaEncryption", "provider=bench,input=DER,structure=SubjectPublicKeyInfo", kDecoder<key_decode<'R'>>,
     nullptr},
    {"EC:id-ecPublicKey", "provider=bench,input=DER,structure=PrivateKeyInfo", kDecoder<key_decode<'E'>>, nullptr},
    {"EC:id-ecPublicKey", "provider=bench,input=DER,structure=SubjectPublicKeyInfo", kDecoder<key_decode<'E'>>,
     nullptr},
    {"DSA", "provider=bench,input=DER,structure=PrivateKeyInfo", kDecoder<feeder_decode>, nullptr},
    {"X25519", "provider=bench,input=DER,structure=SubjectPublicKeyInfo", kDecoder<feeder_decode>, nullptr},
    {"DER", "provider=bench,input=DER,structure=SubjectPublicKeyInfo", kDecoder<feeder_decode>, nullptr},
    {"DER", "provider=bench,input=DER,structure=EncryptedPrivateKeyInfo", kDecoder<feeder_decode>, nullptr},
    {"DER", "provider=bench,input=PEM", kDecoder<feeder_decode>, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

const KRVN_ALGORITHM *query(void *, int op, int *no_cache) {
  *no_cache = 0;
  if (op == KRVN_OP_KEYMGMT) return kKeymgmts;
  if (op == KRVN_OP_DECODER) return kDecoders;
  return nullptr;
}

int bench_init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  static const KRVN_DISPATCH table[] = {KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_QUERY_OPERATION, query),
                                        KRVN_DISPATCH_END};
  *out = table;
  *provctx = nullptr;
  return 1;
}

// A context of its own with the benchmark's provider loaded.
struct BenchContext {
  KRVN_LIB_CTX *ctx = KRVN_LIB_CTX_new();
  KRVN_PROVIDER *prov = nullptr;
  BenchContext() {
    KRVN_PROVIDER_add_builtin(ctx, "bench", bench_init);
    prov = KRVN_PROVIDER_load(ctx, "bench");
  }
  ~BenchContext() {
    KRVN_PROVIDER_unload(prov);
    KRVN_LIB_CTX_free(ctx);
  }
};

BenchContext &bench_context() {
  static BenchContext c;
  return c;
}

KRVN_DECODER_CTX *for_pkey(EVP_PKEY **pk, const char *keytype) {
  return KRVN_DECODER_CTX_new_for_pkey(pk, "DER", "SubjectPublicKeyInfo", keytype, KRVN_KEYMGMT_SELECT_PUBLIC_KEY,
                                       bench_context().ctx, nullptr);
}

// The context alone, from the warm cache: the share of a decode that is
// the copy of the template.
void warm_context(benchmark::State &state, const char *keytype) {
  EVP_PKEY *pk = nullptr;
  KRVN_DECODER_CTX_free(for_pkey(&pk, keytype));
  for (auto _ : state) {
    KRVN_DECODER_CTX *ctx = for_pkey(&pk, keytype);
    benchmark::DoNotOptimize(ctx);
    KRVN_DECODER_CTX_free(ctx);
  }
}

// The whole decode of one key from the warm cache.
void warm_decode(benchmark::State &state, const char *keytype, const char *input) {
  EVP_PKEY *pk = nullptr;
  KRVN_DECODER_CTX_free(for_pkey(&pk, keytype));
  for (auto _ : state) {
    KRVN_DECODER_CTX *ctx = for_pkey(&pk, keytype);
    const auto *p = reinterpret_cast<const unsigned char *>(input);
    size_t n = std::strlen(input);
    if (KRVN_DECODER_from_data(ctx, &p, &n) != 1) state.SkipWithError("the key did not decode");
    KRVN_DECODER_CTX_free(ctx);
    EVP_PKEY_free(pk);
    pk = nullptr;
  }
  state.counters["keys/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The first call of a request: the cache is emptied every time.
void cold_context(benchmark::State &state, const char *keytype) {
  EVP_PKEY *pk = nullptr;
  for (auto _ : state) {
    krvn_decoder_cache_flush(bench_context().ctx);
    KRVN_DECODER_CTX *ctx = for_pkey(&pk, keytype);
    benchmark::DoNotOptimize(ctx);
    KRVN_DECODER_CTX_free(ctx);
  }
}

BENCHMARK_CAPTURE(warm_decode, RSA, "RSA", "R");
BENCHMARK_CAPTURE(warm_decode, EC, "EC", "E");
BENCHMARK_CAPTURE(warm_context, RSA, "RSA");
BENCHMARK_CAPTURE(warm_context, EC, "EC");
BENCHMARK_CAPTURE(cold_context, RSA, "RSA");
BENCHMARK_CAPTURE(cold_context, EC, "EC");

}  // namespace
