// What an encoder instance and a decoder instance share: the form the
// method reads or writes, told by its "input" or "output" property and its
// "structure", the provider context its newctx made, and that context's
// parameters and release.
#ifndef QUORIX_CRYPTO_ENCODE_DECODE_ENDECODER_INSTANCE_H
#define QUORIX_CRYPTO_ENCODE_DECODE_ENDECODER_INSTANCE_H

#include "crypto/encode_decode/endecoder_meth.h"
#include "include/korvane/params.h"

namespace krvn::endecoder {

// The kind's words in the failure texts: the library, "encoder" or
// "decoder", and the property naming the form ("output" or "input").
struct InstanceSide {
  int err_lib;
  const char *noun;
  const char *form_property;
};

struct Forms {
  const char *type;       // held by the context's property strings
  const char *structure;  // null when the method names none
};

// The method's forms; 0 with "invalid property definition" and its text
// recorded against func when it has no properties or no form property.
int instance_forms(const InstanceSide &side, const char *func, const Head *head, Forms *forms);

// The provider context of a new instance, or null (newctx failed); a
// method without newctx gets none, and that is no failure.
bool new_instance_ctx(const Head *head, void **ctx);
// freectx on ctx when the method has one; the caller keeps its reference.
void free_instance_ctx(const Head *head, void *ctx);
// The instance's set_ctx_params: 1 when the method or the instance has
// nothing to set.
int set_instance_params(const Head *head, void *ctx, const KRVN_PARAM params[]);

}  // namespace krvn::endecoder

#endif
