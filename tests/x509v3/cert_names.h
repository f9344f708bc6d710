// Certificates for the name tests, built from text: subject alternative
// names in their configuration form and subject attributes, and the
// extensions that the purpose tests change on certtool-made certificates.
#ifndef QUORIX_TESTS_X509V3_CERT_NAMES_H
#define QUORIX_TESTS_X509V3_CERT_NAMES_H

#include <string>

#include "include/korvane/asn1.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "tests/x509v3/ext_text.h"

namespace qtest {

// names: "DNS:a.b.c, email:x@b.c" (empty for none); nid/value: one subject
// attribute when value is non-empty.
inline Cert cert_with_names(const std::string &names, int nid = 0, const std::string &value = "") {
  Cert x(X509_new());
  if (!value.empty())
    X509_NAME_add_entry_by_NID(X509_get0_subject_name(x.get()), nid, MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>(value.c_str()), -1, -1, 0);
  if (!names.empty()) {
    ConfList list(X509V3_parse_list(names.c_str()));
    Gens gens(v2i_GENERAL_NAMES(nullptr, nullptr, list.get()));
    if (!gens || X509_add1_ext_i2d(x.get(), 85, gens.get(), 0, X509V3_ADD_DEFAULT) != 1) return Cert();
  }
  return x;
}

// Replaces (or adds) extension nid with the one value describes in
// configuration text ("critical,timeStamping", "DER:03:01:00").
inline bool set_ext(X509 *x, int nid, const char *value) {
  Ext ext(X509V3_EXT_nconf_nid(nullptr, nullptr, nid, value));
  if (!ext) return false;
  const int at = X509_find_ext_by_nid(x, nid, -1);
  if (at >= 0) X509_EXTENSION_free(X509_remove_ext_at(x, at));
  return X509_add_ext(x, ext.get(), -1) == 1;
}

}  // namespace qtest

#endif
