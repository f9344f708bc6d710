// The records of decoder contexts and their instances, shared by the
// context's calls, the decoding chain and the key decoding context.
#ifndef QUORIX_CRYPTO_ENCODE_DECODE_DECODER_LOCAL_H
#define QUORIX_CRYPTO_ENCODE_DECODE_DECODER_LOCAL_H

#include <cstddef>
#include <cstdint>

#include "crypto/encode_decode/endecoder_meth.h"
#include "include/internal/passphrase.h"
#include "include/korvane/decoder.h"
#include "include/korvane/stack.h"

struct krvn_decoder_instance_st {
  KRVN_DECODER *decoder;  // one reference
  void *decoderctx;       // made by the decoder's newctx, freed by its freectx;
                          // a copy's is made when first needed (instance_ctx)
  const char *input_type;       // held by the library context's property strings
  const char *input_structure;  // likewise, or null
  int input_type_id;            // 0 until looked up
  bool in_block;                // one of its context's inst_block: the record goes
                                // with the context, the decoder's reference is
                                // held by the context's shared set
};

namespace krvn::decoder {
// The instances of a cached template as every copy starts them: the
// records without provider contexts, one reference on each decoder. Copies
// hold the set by a count, so the decoders outlive a flush of the template.
struct SharedInstances {
  int32_t refs;
  int count;
  KRVN_DECODER_INSTANCE recs[1];  // count of them
};
}  // namespace krvn::decoder

struct krvn_decoder_ctx_st {
  const char *start_input_type;  // borrowed; null means any
  const char *input_structure;   // borrowed; null means any
  int selection;
  // Of KRVN_DECODER_INSTANCE, owned; made on the first addition. A copy
  // reads its block alone until an addition makes the stack (over the
  // block's records and the added ones).
  KORVANE_STACK *decoder_insts;
  KRVN_DECODER_INSTANCE *inst_block;  // a copy's records, in the context's own block, or null
  int num_block;
  krvn::decoder::SharedInstances *shared;  // one reference: a template's for its copies, a copy's source
  KRVN_DECODER_CONSTRUCT *construct;
  KRVN_DECODER_CLEANUP *cleanup;
  void *construct_data;
  krvn_passphrase_data_st pwdata;
};

namespace krvn::decoder {

inline int num_instances(const KRVN_DECODER_CTX *ctx) {
  if (ctx == nullptr) return 0;
  return ctx->decoder_insts != nullptr ? KORVANE_sk_num(ctx->decoder_insts) : ctx->num_block;
}
inline KRVN_DECODER_INSTANCE *instance_at(const KRVN_DECODER_CTX *ctx, int i) {
  if (ctx->decoder_insts == nullptr) return &ctx->inst_block[i];
  return static_cast<KRVN_DECODER_INSTANCE *>(KORVANE_sk_value(ctx->decoder_insts, i));
}

// An instance of decoder with a context of its own from newctx (none for
// a decoder without newctx); null when newctx failed or the instance
// could not be made, the context freed again.
KRVN_DECODER_INSTANCE *instance_with_new_ctx(KRVN_DECODER *decoder);

// Makes templ's instances the set its copies share; false when memory is
// short (recorded). Once per template, before any copy.
bool share_instances(KRVN_DECODER_CTX *templ);

// A new context whose instances are templ's shared ones, in a block of
// the context's own allocation, each without a provider context yet
// (instance_ctx makes it); the selection is templ's. With extra > 0 the
// block also holds that many zeroed bytes for the caller, aligned for any
// record, at *extra_out; they go with the context. Null when memory is
// short (recorded).
KRVN_DECODER_CTX *copy_of(const KRVN_DECODER_CTX *templ, size_t extra = 0, void **extra_out = nullptr);

// The instance's provider context, made now when the instance has none
// yet; null for a decoder without newctx and when newctx fails (recorded).
// A decoding context copied from a template holds a dozen instances of
// which a decode tries two or three: only those pay for a context.
void *instance_ctx(KRVN_DECODER_INSTANCE *inst);

// What a key decoding context is cached by: the texts are borrowed.
struct CacheKey {
  const char *input_type;
  const char *input_structure;
  const char *keytype;
  int selection;
  const char *propquery;
};

// Makes the caller's context from a cached template; runs under the
// cache's lock, so the template cannot be freed meanwhile.
struct TemplateCopy {
  KRVN_DECODER_CTX *(*copy)(const KRVN_DECODER_CTX *templ, void *arg);
  void *arg;
};

// The copy of the template cached for key, made under the lock: 1 with
// *out set (null when the copy failed), 0 when none is cached, -1 on a
// failure (recorded).
int cache_copy_cached(KRVN_LIB_CTX *libctx, const CacheKey &key, const TemplateCopy &copy, KRVN_DECODER_CTX **out);
// Caches templ (taken over) for key unless another task did so first,
// then copies the cached template under the lock; null on failure
// (recorded), templ freed unless cached.
KRVN_DECODER_CTX *cache_insert_and_copy(KRVN_LIB_CTX *libctx, const CacheKey &key, KRVN_DECODER_CTX *templ,
                                        const TemplateCopy &copy);

}  // namespace krvn::decoder

#endif
