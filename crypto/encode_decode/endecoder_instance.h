// What an encoder or decoder instance reads from its method's properties:
// the form it takes or gives ("input" for decoders, "output" for
// encoders) and the structure. Shared by the two kinds of context.
#ifndef QUORIX_CRYPTO_ENCODE_DECODE_ENDECODER_INSTANCE_H
#define QUORIX_CRYPTO_ENCODE_DECODE_ENDECODER_INSTANCE_H

#include "crypto/encode_decode/endecoder_meth.h"

namespace krvn::endecoder {

struct Form {
  const char *type;       // held by the library context's property strings
  const char *structure;  // likewise, or null when the record names none
};

// The record's form and structure; false, with "invalid property
// definition" recorded under err_lib, when the record has no properties or
// no form. what names the kind in the texts ("decoder", "encoder"),
// form_key the mandatory property ("input", "output").
bool read_form(const Head *head, int err_lib, const char *what, const char *form_key, Form *out);

}  // namespace krvn::endecoder

#endif
