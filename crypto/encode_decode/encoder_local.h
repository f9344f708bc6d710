// The encoder context and its instances, shared by the context's own calls
// and the key encoding context that fills one.
#ifndef QUORIX_CRYPTO_ENCODE_DECODE_ENCODER_LOCAL_H
#define QUORIX_CRYPTO_ENCODE_DECODE_ENCODER_LOCAL_H

#include <cstdint>

#include "include/internal/passphrase.h"
#include "include/korvane/encoder.h"
#include "include/korvane/stack.h"

struct krvn_encoder_instance_st {
  KRVN_ENCODER *encoder;     // one reference
  void *encoderctx;          // newctx's, freed with freectx
  const char *output_type;   // held by the property strings of the encoder's context
  const char *output_structure;
};
KRVN_DEFINE_STACK_OF(KRVN_ENCODER_INSTANCE)

struct krvn_encoder_ctx_st {
  int32_t selection;
  const char *output_type;       // borrowed; null takes any
  const char *output_structure;  // borrowed; null takes any
  KORVANE_STACK_OF(KRVN_ENCODER_INSTANCE) *encoder_insts;
  KRVN_ENCODER_CONSTRUCT *construct;
  KRVN_ENCODER_CLEANUP *cleanup;
  void *construct_data;  // freed with the context
  struct krvn_passphrase_data_st pwdata;
};

#endif
