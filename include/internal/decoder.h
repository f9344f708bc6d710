// What the toolkit uses of decoder method objects beyond their public calls:
// building one from an algorithm row, its parsed properties and name
// number, and the upkeep of the context's decoder store.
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
}

#endif
