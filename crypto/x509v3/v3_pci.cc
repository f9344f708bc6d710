// Proxy certificate information: the path length constraint and the
// proxy policy, a language object with optional policy bytes given as
// hexadecimal, inline text or the contents of a file.
#include <cstdint>
#include <cstring>

#include "include/internal/asn1_item_funcs.h"
#include "crypto/x509v3/ext_methods.h"
#include "crypto/x509v3/v3_local.h"
#include "crypto/x509v3/v3_pci.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509v3.h"

namespace {

// These ids must match the numbers in the object table: r2i_pci compares the two language ids with
// what OBJ_obj2nid returns, and the extension is registered under the first.
constexpr int kNidProxyCertInfo = 663;
constexpr int kNidPplInheritAll = 665;
constexpr int kNidPplIndependent = 667;
constexpr int kFileBlock = 2048;
// The policy helpers record their errors against the pair they serve.
constexpr const char *kPairSite = "process_pci_value";

// The order of the entries is the order of the fields in the encoding. An absent optional policy
// is a null pointer, which is distinct from a present policy of length zero.
const ASN1_TEMPLATE kProxyPolicyFields[] = {
    KRVN_ASN1_TT(0, 0, PROXY_POLICY, policyLanguage, ASN1_OBJECT),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, PROXY_POLICY, policy, ASN1_OCTET_STRING),
};

// A null path length means that the field is left out of the encoding, and i2r_pci prints that
// case as "infinite".
const ASN1_TEMPLATE kProxyCertInfoFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, PROXY_CERT_INFO_EXTENSION, pcPathLengthConstraint,
                 ASN1_INTEGER),
    KRVN_ASN1_TT(0, 0, PROXY_CERT_INFO_EXTENSION, proxyPolicy, PROXY_POLICY),
};

using ConfList = KORVANE_STACK_OF(CONF_VALUE);
void free_conf_list(ConfList *list) { sk_CONF_VALUE_pop_free(list, X509V3_conf_free); }

// What the reader has gathered so far; all of it owned until handed on.
struct PciState {
  // Whatever is still held here is freed when the state goes out of scope, so an early return
  // needs no cleanup. A non-null language or pathlen also serves as the "already defined" flag.
  krvn::Owned<ASN1_OBJECT, ASN1_OBJECT_free> language;
  krvn::Owned<ASN1_INTEGER, ASN1_INTEGER_free> pathlen;
  krvn::Owned<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free> policy;
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(PROXY_POLICY, PROXY_POLICY, kProxyPolicyFields, nullptr)
KRVN_ITEM_FUNCS(PROXY_POLICY)
KRVN_ASN1_SEQUENCE_ITEM(PROXY_CERT_INFO_EXTENSION, PROXY_CERT_INFO_EXTENSION,
                        kProxyCertInfoFields, nullptr)
KRVN_ITEM_FUNCS(PROXY_CERT_INFO_EXTENSION)

int x509v3_pci_piece_fits(int32_t have, size_t add) {
  // Leaves room for the terminating zero as well as the data, hence the strict comparison. With
  // have = 2147483640 the difference is 7, so add may be at most 6: the new length is 2147483646
  // and the allocation 2147483647. The sign test comes first so that the subtraction cannot
  // overflow.
  return have >= 0 && add < static_cast<size_t>(INT32_MAX - have);
}

// Grows the policy by n bytes and keeps a zero byte after the data that length does not count. On
// failure the bytes gathered earlier are freed too and the policy is left empty, so a caller
// cannot carry on with the old content.
int x509v3_pci_append(ASN1_OCTET_STRING *policy, const unsigned char *bytes, size_t n) {
  unsigned char *grown = nullptr;
  if (x509v3_pci_piece_fits(policy->length, n))
    grown = static_cast<unsigned char *>(
        KRVN_realloc(policy->data, static_cast<size_t>(policy->length) + n + 1));
  // Reached both when the size does not fit and when realloc fails. In either case the old block
  // is still allocated and has to be freed here.
  if (grown == nullptr) {
    KRVN_free(policy->data);
    policy->data = nullptr;
    policy->length = 0;
    return 0;
  }
  std::memcpy(grown + policy->length, bytes, n);
  // The cast cannot truncate, because the fit check has bounded n.
  policy->length += static_cast<int32_t>(n);
  grown[policy->length] = '\0';
  policy->data = grown;
  return 1;
}

namespace {

// Appends the whole file; 0 when it cannot be read, delivers nothing or
// does not fit. The configuration names the file, so any file its author
// can read may become policy bytes.
int append_file(ASN1_OCTET_STRING *policy, const char *name) {
  krvn::Owned<BIO, BIO_free_all> in(BIO_new_file(name, "r"));
  if (!in) {
    KRVN_RAISE_FOR(kPairSite, ERR_LIB_X509V3, ERR_R_BIO_LIB);
    return 0;
  }
  unsigned char buf[kFileBlock];
  size_t total = 0;
  int n = 0;
  for (;;) {
    // A file of 5000 bytes arrives as 2048, 2048 and 904 bytes, then a read of 0 ends the loop. A
    // read that delivers nothing but asks for a retry goes round again.
    n = BIO_read(in.get(), buf, sizeof buf);
    if (n > 0) {
      if (!x509v3_pci_append(policy, buf, static_cast<size_t>(n))) {
        KRVN_RAISE_FOR(kPairSite, ERR_LIB_X509V3, ERR_R_ASN1_LIB);
        return 0;
      }
      total += static_cast<size_t>(n);
    } else if (!BIO_should_retry(in.get())) {
      break;
    }
  }
  // Tells a read error from the end of the file, since both leave the loop by the same break.
  if (n < 0) {
    KRVN_RAISE_FOR(kPairSite, ERR_LIB_X509V3, ERR_R_BIO_LIB);
    return 0;
  }
  // An empty file fails without raising an error, which process_pci_value allows for.
  return total > 0 ? 1 : 0;
}

// Picks the source by the prefix of the value, which is case-sensitive. Each form appends to what
// the policy already holds. "text:" with nothing after it succeeds and gives a present policy of
// length zero, while an empty file fails.
int apply_policy(ASN1_OCTET_STRING *policy, const char *value) {
  if (std::strncmp(value, "hex:", 4) == 0) {
    long len = 0;
    unsigned char *bytes = KORVANE_hexstr2buf(value + 4, &len);
    if (bytes == nullptr) return 0;
    const int ok = x509v3_pci_append(policy, bytes, static_cast<size_t>(len));
    // The decoded buffer is only copied by the append, so it is freed here whether or not that
    // worked.
    KRVN_free(bytes);
    if (!ok) KRVN_RAISE_FOR(kPairSite, ERR_LIB_X509V3, ERR_R_ASN1_LIB);
    return ok;
  }
  if (std::strncmp(value, "file:", 5) == 0) return append_file(policy, value + 5);
  if (std::strncmp(value, "text:", 5) == 0) {
    const char *text = value + 5;
    if (!x509v3_pci_append(policy, reinterpret_cast<const unsigned char *>(text), std::strlen(text))) {
      KRVN_RAISE_FOR(kPairSite, ERR_LIB_X509V3, ERR_R_ASN1_LIB);
      return 0;
    }
    return 1;
  }
  KRVN_RAISE_FOR(kPairSite, ERR_LIB_X509V3, X509V3_R_INCORRECT_POLICY_SYNTAX_TAG);
  return 0;
}

// Handles one name and value pair, from the extension text or from a section. A second language or
// pathlen is an error, but repeated policy entries are joined in order: "text:ab" followed by
// "hex:6364" gives the four bytes "abcd". A name that matches none of the three changes nothing
// and returns 1.
int process_pci_value(const CONF_VALUE *val, PciState &st) {
  const char *value = val->value != nullptr ? val->value : "";
  if (std::strcmp(val->name, "language") == 0) {
    if (st.language) {
      ERR_raise(ERR_LIB_X509V3, X509V3_R_POLICY_LANGUAGE_ALREADY_DEFINED);
      x509v3_conf_err(val);
      return 0;
    }
    st.language.reset(OBJ_txt2obj(value, 0));
    if (!st.language) {
      ERR_raise(ERR_LIB_X509V3, X509V3_R_INVALID_OBJECT_IDENTIFIER);
      x509v3_conf_err(val);
      return 0;
    }
  } else if (std::strcmp(val->name, "pathlen") == 0) {
    if (st.pathlen) {
      ERR_raise(ERR_LIB_X509V3, X509V3_R_POLICY_PATH_LENGTH_ALREADY_DEFINED);
      x509v3_conf_err(val);
      return 0;
    }
    if (!X509V3_get_value_int(val, st.pathlen.out())) {
      ERR_raise(ERR_LIB_X509V3, X509V3_R_POLICY_PATH_LENGTH);
      x509v3_conf_err(val);
      return 0;
    }
  } else if (std::strcmp(val->name, "policy") == 0) {
    // Remembers whether this call created the policy, so that a failure drops only an object made
    // here.
    const bool made = !st.policy;
    if (made) {
      st.policy.reset(ASN1_OCTET_STRING_new());
      if (!st.policy) {
        ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
        x509v3_conf_err(val);
        return 0;
      }
    }
    // The mark lets the errors raised by apply_policy be counted apart from older ones. It must be
    // cleared on success and failure alike, hence before ok is tested.
    ERR_set_mark();
    const int ok = apply_policy(st.policy.get(), value);
    // An empty file fails without an error of its own: its data would
    // land on an older, unrelated error.
    const bool raised = ERR_count_to_mark() > 0;
    ERR_clear_last_mark();
    if (!ok) {
      if (raised) x509v3_conf_err(val);
      if (made) st.policy.reset();
      return 0;
    }
  }
  return 1;
}

int i2r_pci(const X509V3_EXT_METHOD *method, void *value, BIO *out, int indent) {
  (void)method;
  const auto *pci = static_cast<const PROXY_CERT_INFO_EXTENSION *>(value);
  BIO_printf(out, "%*sPath Length Constraint: ", indent, "");
  if (pci->pcPathLengthConstraint != nullptr)
    i2a_ASN1_INTEGER(out, pci->pcPathLengthConstraint);
  else
    BIO_printf(out, "infinite");
  BIO_puts(out, "\n");
  BIO_printf(out, "%*sPolicy Language: ", indent, "");
  i2a_ASN1_OBJECT(out, pci->proxyPolicy->policyLanguage);
  const ASN1_OCTET_STRING *policy = pci->proxyPolicy->policy;
  // No newline follows the last line printed, with or without a policy.
  if (policy != nullptr && policy->data != nullptr)
    BIO_printf(out, "\n%*sPolicy Text: %.*s", indent, "", policy->length,
               reinterpret_cast<const char *>(policy->data));
  return 1;
}

// Builds the extension from configuration text. Pairs are gathered in a PciState, either directly
// or from a section named as "@section", and the rules that span several pairs are checked only
// once all are read, so their order does not matter. The caller owns the result.
void *r2i_pci(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, const char *text) {
  (void)method;
  krvn::Owned<ConfList, free_conf_list> vals(X509V3_parse_list(text));
  if (!vals) return nullptr;
  PciState st;
  for (int i = 0; i < sk_CONF_VALUE_num(vals.get()); ++i) {
    const CONF_VALUE *cnf = sk_CONF_VALUE_value(vals.get(), i);
    // An "@section" entry stands alone, so only other names must have a value here.
    if (cnf->name == nullptr || (cnf->name[0] != '@' && cnf->value == nullptr)) {
      ERR_raise(ERR_LIB_X509V3, X509V3_R_INVALID_PROXY_POLICY_SETTING);
      x509v3_conf_err(cnf);
      return nullptr;
    }
    if (cnf->name[0] != '@') {
      if (!process_pci_value(cnf, st)) return nullptr;
      continue;
    }
    ConfList *sect = X509V3_get_section(ctx, cnf->name + 1);
    if (sect == nullptr) {
      ERR_raise(ERR_LIB_X509V3, X509V3_R_INVALID_SECTION);
      x509v3_conf_err(cnf);
      return nullptr;
    }
    int ok = 1;
    for (int j = 0; ok && j < sk_CONF_VALUE_num(sect); ++j)
      ok = process_pci_value(sk_CONF_VALUE_value(sect, j), st);
    // The section is released before ok is tested, so a failed pair does not leak it.
    X509V3_section_free(ctx, sect);
    if (!ok) return nullptr;
  }
  if (!st.language) {
    ERR_raise(ERR_LIB_X509V3, X509V3_R_NO_PROXY_CERT_POLICY_LANGUAGE_DEFINED);
    return nullptr;
  }
  const int nid = OBJ_obj2nid(st.language.get());
  // These two languages admit no policy, so even an empty one given as "text:" is rejected.
  if ((nid == kNidPplInheritAll || nid == kNidPplIndependent) && st.policy) {
    ERR_raise(ERR_LIB_X509V3, X509V3_R_POLICY_WHEN_PROXY_LANGUAGE_REQUIRES_NO_POLICY);
    return nullptr;
  }
  PROXY_CERT_INFO_EXTENSION *pci = PROXY_CERT_INFO_EXTENSION_new();
  if (pci == nullptr) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
    return nullptr;
  }
  // The new structure comes with a language object already in its mandatory field, which must be
  // freed before it is replaced. The two optional fields start out null and can be assigned
  // directly.
  ASN1_OBJECT_free(pci->proxyPolicy->policyLanguage);
  pci->proxyPolicy->policyLanguage = st.language.release();
  pci->proxyPolicy->policy = st.policy.release();
  pci->pcPathLengthConstraint = st.pathlen.release();
  return pci;
}

}  // namespace

// The entries are positional. Conversion to and from DER is driven by the ASN.1 item, while the
// two functions set here handle printing and configuration text.
extern const X509V3_EXT_METHOD krvn_v3_pci = {
    kNidProxyCertInfo, 0, PROXY_CERT_INFO_EXTENSION_it, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, i2r_pci, r2i_pci, nullptr};
