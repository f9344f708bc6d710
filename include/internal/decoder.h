// What the toolkit uses of decoders beyond their public calls: building a
// method object from an algorithm row, its parsed properties and name
// number, the upkeep of the context's decoder store, the instances the
// store loaders build contexts from, and the library context's cache of
// key decoding contexts.
#ifndef QUORIX_INTERNAL_DECODER_H
#define QUORIX_INTERNAL_DECODER_H

#include "include/internal/property.h"
#include "include/korvane/core.h"
#include "include/korvane/decoder.h"
#include "include/korvane/types.h"

extern "C" {

// A new decoder (one reference) from a provider's row, or null; a null
// provider makes one outside any provider.
KRVN_DECODER *krvn_decoder_from_algorithm(int id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov);
// Both record "passed a null parameter" for a null decoder.
const KRVN_PROPERTY_LIST *krvn_decoder_parsed_properties(const KRVN_DECODER *decoder);
int krvn_decoder_get_number(const KRVN_DECODER *decoder);
// 1 when the context has no decoder store.
int krvn_decoder_store_cache_flush(KRVN_LIB_CTX *libctx);
int krvn_decoder_store_remove_all_provided(const KRVN_PROVIDER *prov);
// Whether the decoder is known by name, looking the name up only while
// *id_cache is not positive (the caller keeps the cache per name).
int krvn_decoder_fast_is_a(KRVN_DECODER *decoder, const char *name, int *id_cache);

// An instance of decoder (one reference more) over decoderctx, which it
// then owns; on failure decoderctx stays the caller's.
KRVN_DECODER_INSTANCE *krvn_decoder_instance_new(KRVN_DECODER *decoder, void *decoderctx);
// A copy with its own decoder reference and a fresh provider-side context.
KRVN_DECODER_INSTANCE *krvn_decoder_instance_dup(const KRVN_DECODER_INSTANCE *src);
void krvn_decoder_instance_free(KRVN_DECODER_INSTANCE *inst);
// Appends inst, which the context then owns; on failure it stays the caller's.
int krvn_decoder_ctx_add_decoder_inst(KRVN_DECODER_CTX *ctx, KRVN_DECODER_INSTANCE *inst);

// The cache of a library context, made and freed with it.
void *krvn_decoder_cache_new(KRVN_LIB_CTX *libctx);
void krvn_decoder_cache_free(void *cache);
// Frees every cached template: 1, or 0 when the context has none.
int krvn_decoder_cache_flush(KRVN_LIB_CTX *libctx);
}

#endif
