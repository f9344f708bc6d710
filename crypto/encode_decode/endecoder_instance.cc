// The form and structure an encoder or decoder instance takes from its
// method's properties, with the texts both kinds record alike.
#include "crypto/encode_decode/endecoder_instance.h"

#include "include/internal/property.h"
#include "include/internal/provider.h"
#include "include/korvane/err.h"

namespace krvn::endecoder {

// Looks both properties up in the record's already parsed list and passes back the string pointers
// found there, so the caller gets nothing to free. Both outputs are nulled before the first check,
// so a false return leaves type null.
bool read_form(const Head *head, int err_lib, const char *what, const char *form_key, Form *out) {
  *out = {nullptr, nullptr};
  KRVN_LIB_CTX *libctx = krvn_provider_libctx(head->prov);
  const KRVN_PROPERTY_LIST *props = head->parsed_props;
  if (props == nullptr) {
    ERR_raise_data(err_lib, ERR_R_INVALID_PROPERTY_DEFINITION, "there are no property definitions with %s %s", what,
                   head->name);
    return false;
  }
  const KRVN_PROPERTY_DEFINITION *form = krvn_property_find_property(props, libctx, form_key);
  if (form != nullptr) out->type = krvn_property_get_string_value(libctx, form);
  // One test covers an absent property and one that yields no string, since type stays null either
  // way.
  if (out->type == nullptr) {
    ERR_raise_data(err_lib, ERR_R_INVALID_PROPERTY_DEFINITION,
                   "the mandatory '%s' property is missing for %s %s (properties: %s)", form_key, what, head->name,
                   head->algodef->property_definition);
    return false;
  }
  // A missing structure is no error: with just output=der defined, type is "der", structure stays
  // null and the result is true.
  const KRVN_PROPERTY_DEFINITION *structure = krvn_property_find_property(props, libctx, "structure");
  if (structure != nullptr) out->structure = krvn_property_get_string_value(libctx, structure);
  return true;
}

}  // namespace krvn::endecoder
