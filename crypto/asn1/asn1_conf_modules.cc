// The ASN.1 configuration modules: "oid_section" creates objects and
// "stbl_section" sets string-table rows, one line of the named section at
// a time; a failing line ends the module, the lines before it stay.
#include "crypto/asn1/asn1_local.h"
#include "crypto/asn1/asn1_stable_line.h"
#include "include/korvane/asn1.h"
#include "include/korvane/conf.h"
#include "include/korvane/err.h"

namespace {

int apply_lines(const CONF_IMODULE *md, const CONF *cnf, int (*line)(const char *, const char *)) {
  KORVANE_STACK_OF(CONF_VALUE) *lines = NCONF_get_section(cnf, CONF_imodule_get_value(md));
  if (lines == nullptr) {
    ERR_raise(ERR_LIB_ASN1, ASN1_R_ERROR_LOADING_SECTION);
    return 0;
  }
  for (int i = 0; i < sk_CONF_VALUE_num(lines); i++) {
    const CONF_VALUE *v = sk_CONF_VALUE_value(lines, i);
    if (line(v->name, v->value) == 0) return 0;
  }
  return 1;
}

int oid_module_init(CONF_IMODULE *md, const CONF *cnf) {
  return apply_lines(md, cnf, krvn_asn1_oid_line_create);
}
void oid_module_finish(CONF_IMODULE *) {}

int stbl_module_init(CONF_IMODULE *md, const CONF *cnf) {
  return apply_lines(md, cnf, krvn_asn1_stable_line);
}
void stbl_module_finish(CONF_IMODULE *) { ASN1_STRING_TABLE_cleanup(); }

}  // namespace

extern "C" {

void ASN1_add_oid_module(void) { CONF_module_add("oid_section", oid_module_init, oid_module_finish); }

void ASN1_add_stable_module(void) {
  CONF_module_add("stbl_section", stbl_module_init, stbl_module_finish);
}

}  // extern "C"
