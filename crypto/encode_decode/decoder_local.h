// The records of decoder contexts and their instances, shared by the
// context's calls, the decoding chain and the key decoding context.
#ifndef QUORIX_CRYPTO_ENCODE_DECODE_DECODER_LOCAL_H
#define QUORIX_CRYPTO_ENCODE_DECODE_DECODER_LOCAL_H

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
  bool in_block;                // one of its context's inst_block, freed with it
};

struct krvn_decoder_ctx_st {
  const char *start_input_type;  // borrowed; null means any
  const char *input_structure;   // borrowed; null means any
  int selection;
  KORVANE_STACK *decoder_insts;  // of KRVN_DECODER_INSTANCE, owned; made on the first addition
  KRVN_DECODER_INSTANCE *inst_block;  // the copied instances' records, or null
  KRVN_DECODER_CONSTRUCT *construct;
  KRVN_DECODER_CLEANUP *cleanup;
  void *construct_data;
  krvn_passphrase_data_st pwdata;
};

namespace krvn::decoder {

inline int num_instances(const KRVN_DECODER_CTX *ctx) {
  return ctx != nullptr && ctx->decoder_insts != nullptr ? KORVANE_sk_num(ctx->decoder_insts) : 0;
}
inline KRVN_DECODER_INSTANCE *instance_at(const KRVN_DECODER_CTX *ctx, int i) {
  return static_cast<KRVN_DECODER_INSTANCE *>(KORVANE_sk_value(ctx->decoder_insts, i));
}

// An instance of decoder with a context of its own from newctx (none for
// a decoder without newctx); null when newctx failed or the instance
// could not be made, the context freed again.
KRVN_DECODER_INSTANCE *instance_with_new_ctx(KRVN_DECODER *decoder);

// dest's instances as copies of src's, in one block, each without a
// provider context yet (instance_ctx makes it); dest has none before.
// False when memory is short (recorded).
bool copy_instances(KRVN_DECODER_CTX *dest, const KRVN_DECODER_CTX *src);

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
