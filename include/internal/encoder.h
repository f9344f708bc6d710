// What the toolkit uses of encoder method objects beyond their public calls:
// building one from an algorithm row, its parsed properties and name
// number, the upkeep of the context's encoder store, and the release of
// an encoder context's instance.
#ifndef QUORIX_INTERNAL_ENCODER_H
#define QUORIX_INTERNAL_ENCODER_H

#include "include/internal/property.h"
#include "include/korvane/core.h"
#include "include/korvane/encoder.h"
#include "include/korvane/types.h"

extern "C" {

// A new encoder (one reference) from a provider's row, or null; a null
// provider makes one outside any provider.
KRVN_ENCODER *krvn_encoder_from_algorithm(int id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov);
// Both record "passed a null parameter" for a null encoder.
const KRVN_PROPERTY_LIST *krvn_encoder_parsed_properties(const KRVN_ENCODER *encoder);
int krvn_encoder_get_number(const KRVN_ENCODER *encoder);
// 1 when the context has no encoder store.
int krvn_encoder_store_cache_flush(KRVN_LIB_CTX *libctx);
int krvn_encoder_store_remove_all_provided(const KRVN_PROVIDER *prov);
// Accepts null; frees the provider context with freectx when the encoder
// has one and drops the encoder reference.
void krvn_encoder_instance_free(KRVN_ENCODER_INSTANCE *encoder_inst);
}

#endif
