// The shared half of encoder and decoder instances.
#include "crypto/encode_decode/endecoder_instance.h"

#include "runtime/runtime.h"
#include "include/internal/property.h"
#include "include/internal/provider.h"
#include "include/korvane/err.h"

namespace krvn::endecoder {

int instance_forms(const InstanceSide &side, const char *func, const Head *head, Forms *forms) {
  KRVN_LIB_CTX *libctx = krvn_provider_libctx(head->prov);
  const KRVN_PROPERTY_LIST *props = head->parsed_props;
  if (props == nullptr) {
    ERR_new();
    ERR_set_debug(KRVN_FILE, __LINE__, func);
    ERR_set_error(side.err_lib, ERR_R_INVALID_PROPERTY_DEFINITION, "there are no property definitions with %s %s",
                  side.noun, head->name);
    return 0;
  }
  const KRVN_PROPERTY_DEFINITION *form = krvn_property_find_property(props, libctx, side.form_property);
  forms->type = form != nullptr ? krvn_property_get_string_value(libctx, form) : nullptr;
  if (forms->type == nullptr) {
    ERR_new();
    ERR_set_debug(KRVN_FILE, __LINE__, func);
    ERR_set_error(side.err_lib, ERR_R_INVALID_PROPERTY_DEFINITION,
                  "the mandatory '%s' property is missing for %s %s (properties: %s)", side.form_property, side.noun,
                  head->name,
                  head->algodef->property_definition != nullptr ? head->algodef->property_definition : "");
    return 0;
  }
  const KRVN_PROPERTY_DEFINITION *structure = krvn_property_find_property(props, libctx, "structure");
  forms->structure = structure != nullptr ? krvn_property_get_string_value(libctx, structure) : nullptr;
  return 1;
}

bool new_instance_ctx(const Head *head, void **ctx) {
  *ctx = nullptr;
  if (head->newctx == nullptr) return true;
  *ctx = krvn_call(head->newctx, krvn_provider_ctx(head->prov));
  return *ctx != nullptr;
}

void free_instance_ctx(const Head *head, void *ctx) {
  if (head->freectx != nullptr) krvn_call(head->freectx, ctx);
}

int set_instance_params(const Head *head, void *ctx, const KRVN_PARAM params[]) {
  if (head->set_ctx_params == nullptr || ctx == nullptr) return 1;
  return krvn_call(head->set_ctx_params, ctx, params);
}

}  // namespace krvn::endecoder
