// Printing extensions: one value in the text form its method offers, a
// titled list of extensions, and a name/value list; values without method
// or that fail to decode fall back to what the caller's flags choose.
#include "crypto/x509v3/v3_local.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "runtime/runtime.h"

namespace {

// Prints certificate extensions as text. X509V3_print_extension_list writes a heading for each
// extension and calls X509V3_EXT_print_one, which finds the method, decodes the value and has
// print_value write it. Where there is no method or the decoding fails, unknown_ext_print acts on
// the fallback bits of the flags. A result of 0 from X509V3_EXT_print_one makes the list printer
// write the raw octets instead.
constexpr int kNidSubjectKeyIdentifier = 82;
constexpr int kNidAuthorityKeyIdentifier = 90;

// The fallback for a value that has no method (supported false) or that
// did not decode.
int unknown_ext_print(BIO *out, const ASN1_OCTET_STRING *octets, unsigned long flag, int indent,
                      bool supported) {
  const unsigned char *der = ASN1_STRING_get0_data(octets);
  const int len = ASN1_STRING_length(octets);
  // Only the masked bits choose the fallback, so other flags may be set beside them. The default
  // reports 0 and writes nothing, leaving the output to the caller; a choice not listed also
  // writes nothing but counts as printed.
  switch (flag & X509V3_EXT_UNKNOWN_MASK) {
    case X509V3_EXT_DEFAULT:
      return 0;
    case X509V3_EXT_ERROR_UNKNOWN:
      BIO_printf(out, "%*s%s", indent, "", supported ? "<Parse Error>" : "<Not Supported>");
      return 1;
    case X509V3_EXT_PARSE_UNKNOWN:
      return ASN1_parse_dump(out, der, len, indent, -1);
    case X509V3_EXT_DUMP_UNKNOWN:
      return BIO_dump_indent(out, der, len, indent);
    default:
      return 1;
  }
}

// Whether the method printed the decoded value.
bool print_value(BIO *out, const X509V3_EXT_METHOD *method, void *value, int indent) {
  // The first converter present decides, in the order i2s, i2v, i2r. If it fails, the later ones
  // are not tried.
  if (method->i2s != nullptr) {
    char *text = krvn_call(method->i2s, method, value);
    if (text == nullptr) return false;
    BIO_printf(out, "%*s%s", indent, "", text);
    KRVN_free(text);
    return true;
  }
  if (method->i2v != nullptr) {
    KORVANE_STACK_OF(CONF_VALUE) *list =
        krvn_call(method->i2v, method, value, static_cast<KORVANE_STACK_OF(CONF_VALUE) *>(nullptr));
    // Null is a failure, while an empty list is a valid value and prints as <EMPTY>.
    if (list == nullptr) return false;
    X509V3_EXT_print_value_list(out, list, indent, (method->flags & X509V3_EXT_MULTILINE) != 0);
    sk_CONF_VALUE_pop_free(list, X509V3_conf_free);
    return true;
  }
  if (method->i2r != nullptr) return krvn_call(method->i2r, method, value, out, indent) != 0;
  return false;
}

// Serves the X509V3_EXT_PRINT_KEYIDS_ONLY filter of the list printer.
bool is_key_identifier(const X509_EXTENSION *ext) {
  const int nid = OBJ_obj2nid(X509_EXTENSION_get0_oid(ext));
  return nid == kNidSubjectKeyIdentifier || nid == kNidAuthorityKeyIdentifier;
}

}  // namespace

extern "C" {

void X509V3_EXT_print_value_list(BIO *out, const KORVANE_STACK_OF(CONF_VALUE) *val, int indent,
                                 int ml) {
  if (val == nullptr) return;
  const int n = sk_CONF_VALUE_num(val);
  // On a single line the indentation is written once, here; with ml set the loop writes it before
  // each pair. With indent 4, the pairs A:1 and B:2 give "    A:1, B:2" on one line, or two lines
  // each starting with four spaces. No line break follows the last pair.
  if (!ml || n == 0) {
    BIO_printf(out, "%*s", indent, "");
    if (n == 0) {
      BIO_puts(out, "<EMPTY>\n");
      return;
    }
  }
  for (int i = 0; i < n; i++) {
    if (ml) {
      if (i > 0) BIO_puts(out, "\n");
      BIO_printf(out, "%*s", indent, "");
    } else if (i > 0) {
      BIO_puts(out, ", ");
    }
    const CONF_VALUE *pair = sk_CONF_VALUE_value(val, i);
    // A pair with only one half prints that half without a colon; a pair with neither prints
    // nothing, though its separator is still written.
    if (pair->name == nullptr && pair->value != nullptr)
      BIO_puts(out, pair->value);
    else if (pair->value == nullptr && pair->name != nullptr)
      BIO_puts(out, pair->name);
    else if (pair->name != nullptr)
      BIO_printf(out, "%s:%s", pair->name, pair->value);
  }
}

int X509V3_EXT_print_one(BIO *out, const X509_EXTENSION *ext, unsigned long flag, int indent) {
  const ASN1_OCTET_STRING *octets = X509_EXTENSION_get0_value(ext);
  const X509V3_EXT_METHOD *method = X509V3_EXT_get(ext);
  if (method == nullptr) return unknown_ext_print(out, octets, flag, indent, false);
  void *value = krvn_v3_decode(method, octets);
  // Here a method exists but the octets did not decode, so the error text is the one for parsing.
  if (value == nullptr) return unknown_ext_print(out, octets, flag, indent, true);
  const bool printed = print_value(out, method, value, indent);
  // The decoded value is freed whether or not it was printed.
  krvn_v3_free_value(method, value);
  return printed ? 1 : 0;
}

int X509V3_print_extension_list(BIO *out, const char *title,
                                const KORVANE_STACK_OF(X509_EXTENSION) *exts,
                                unsigned long flag, int indent) {
  // A null or empty list is a success and leaves out even the title.
  if (exts == nullptr || sk_X509_EXTENSION_num(exts) <= 0) return 1;
  if (title != nullptr) {
    BIO_printf(out, "%*s%s:\n", indent, "", title);
    // With a title and indent 0, the title starts at column 0, the extension names at 4 and their
    // values at 8.
    indent += 4;
  }
  const int n = sk_X509_EXTENSION_num(exts);
  for (int i = 0; i < n; i++) {
    const X509_EXTENSION *ext = sk_X509_EXTENSION_value(exts, i);
    if ((flag & X509V3_EXT_PRINT_KEYIDS_ONLY) != 0 && !is_key_identifier(ext)) continue;
    // The test for 0 is needed: an empty write returns 0, which the check would take for a failed
    // one.
    if (indent != 0 && BIO_printf(out, "%*s", indent, "") <= 0) return 0;
    i2a_ASN1_OBJECT(out, X509_EXTENSION_get0_oid(ext));
    if (BIO_printf(out, ": %s\n", X509_EXTENSION_is_critical(ext) ? "critical" : "") <= 0) return 0;
    if (!X509V3_EXT_print_one(out, ext, flag, indent + 4)) {
      // The raw octets go in at the same depth as a decoded value would.
      BIO_printf(out, "%*s", indent + 4, "");
      ASN1_STRING_print(out, X509_EXTENSION_get0_value(ext));
    }
    if (BIO_write(out, "\n", 1) <= 0) return 0;
  }
  return 1;
}

}  // extern "C"
