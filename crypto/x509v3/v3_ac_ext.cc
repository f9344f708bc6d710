// Extensions of attribute certificates and their issuers: targeting
// information, the lists of attributes, and the four whose NULL value says
// all by being there.
#include <cstdint>

#include "crypto/x509v3/ext_methods.h"
#include "crypto/x509v3/v3_local.h"
#include "include/internal/asn1_hex_print.h"
#include "include/internal/asn1_item_funcs.h"
#include "include/internal/asn1_method.h"
#include "include/internal/x509_acert.h"
#include "include/internal/x509_attribute.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bio.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_acert.h"
#include "include/internal/x509v3_ext_callbacks.h"
#include "include/korvane/x509v3.h"
#include "runtime/runtime.h"

// A target certificate is an item of its own, reached only from here; its
// issuer-serial and digest parts are the attribute certificate's.
extern "C" {
// Declared ahead of its definition because the KRVN_TARGET choice names this item in its table
// before KRVN_ASN1_SEQUENCE_ITEM defines it further down.
const ASN1_ITEM *KRVN_TARGET_CERT_it(void);
}

namespace {

// These ids go into the first field of the method records at the end, so each must agree with the
// library's object table; a wrong one would tie a printer to another extension.
constexpr int kNidTargetInformation = 402;
constexpr int kNidNoRevAvail = 403;
constexpr int kNidSubjectDirectoryAttributes = 769;
constexpr int kNidSoaIdentifier = 1302;
constexpr int kNidNoAssertion = 1306;
constexpr int kNidSingleUse = 1309;
constexpr int kNidAssociatedInformation = 1319;

// The digested object kinds of ObjectDigestInfo.
constexpr int64_t kDigestPublicKey = 0;
constexpr int64_t kDigestPublicKeyCert = 1;
constexpr int64_t kDigestOther = 2;

// The order here is the order on the wire. Only the issuer and serial are required. The two
// optional parts carry no tag of their own: a GENERAL_NAME starts with a context tag and the
// digest info with a SEQUENCE, which is enough to tell which of them is there.
const ASN1_TEMPLATE kTargetCertFields[] = {
    KRVN_ASN1_TT(0, 0, KRVN_TARGET_CERT, targetCertificate, KRVN_ISSUER_SERIAL),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, KRVN_TARGET_CERT, targetName, GENERAL_NAME),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, KRVN_TARGET_CERT, certDigestInfo, KRVN_OBJECT_DIGEST_INFO),
};

// The position of an arm is the value the type selector takes, so the order must agree with the
// KRVN_TGT_ constants that print_target switches on. The two names are tagged explicitly because
// GENERAL_NAME is itself a CHOICE, which ASN.1 cannot tag implicitly; the certificate is a
// SEQUENCE, so tag 2 can simply replace its own.
const ASN1_TEMPLATE kTargetChoice[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT, 0, KRVN_TARGET, choice.targetName, GENERAL_NAME),
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT, 1, KRVN_TARGET, choice.targetGroup, GENERAL_NAME),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT, 2, KRVN_TARGET, choice.targetCert, KRVN_TARGET_CERT),
};

// No struct wraps either level: a KRVN_TARGETS value is the stack of targets, and a
// KRVN_TARGETING_INFORMATION value is a stack of such stacks. That is why the printer walks two
// nested loops using stack calls alone.
const ASN1_TEMPLATE kTargetsTemplate = KRVN_ASN1_TT_ITEM(ASN1_TFLG_SEQUENCE_OF, 0, "Targets", KRVN_TARGET);
const ASN1_TEMPLATE kTargetingInformationTemplate =
    KRVN_ASN1_TT_ITEM(ASN1_TFLG_SEQUENCE_OF, 0, "TargetingInformation", KRVN_TARGETS);
// The value is the attribute stack itself. Two extensions share this one item, subject directory
// attributes and associated information.
const ASN1_TEMPLATE kAttributesSyntaxTemplate =
    KRVN_ASN1_TT_ITEM(ASN1_TFLG_SEQUENCE_OF, 0, "AttributesSyntax", X509_ATTRIBUTE);

}  // namespace

// The item must exist under the name declared at the top. It gets no new or free functions here,
// since a target certificate is made and released as part of the KRVN_TARGET that holds it.
KRVN_ASN1_SEQUENCE_ITEM(KRVN_TARGET_CERT, KRVN_TARGET_CERT, kTargetCertFields, nullptr)

KRVN_ASN1_CHOICE_ITEM(KRVN_TARGET, KRVN_TARGET, type, kTargetChoice, nullptr)
KRVN_ITEM_FUNCS(KRVN_TARGET)

KRVN_ASN1_ITEM_TEMPLATE_ITEM(KRVN_TARGETS, kTargetsTemplate)
KRVN_ITEM_CODEC_FUNCS(KRVN_TARGETS, KRVN_TARGETS)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(KRVN_TARGETING_INFORMATION, kTargetingInformationTemplate)
KRVN_ITEM_CODEC_FUNCS(KRVN_TARGETING_INFORMATION, KRVN_TARGETING_INFORMATION)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(KRVN_ATTRIBUTES_SYNTAX, kAttributesSyntaxTemplate)
KRVN_ITEM_CODEC_FUNCS(KRVN_ATTRIBUTES_SYNTAX, KRVN_ATTRIBUTES_SYNTAX)

#define KRVN_STACK_ITEM_NEW_FREE(type)                                                             \
  extern "C" type *type##_new(void) { return krvn::asn1::item_new<type>(type##_it()); }            \
  extern "C" void type##_free(type *a) { krvn::asn1::item_free(a, type##_it()); }

KRVN_STACK_ITEM_NEW_FREE(KRVN_TARGETS)
KRVN_STACK_ITEM_NEW_FREE(KRVN_TARGETING_INFORMATION)
KRVN_STACK_ITEM_NEW_FREE(KRVN_ATTRIBUTES_SYNTAX)

namespace {

// The object as its long name, or as its dotted text when it has none.
int print_object_name(BIO *out, const ASN1_OBJECT *obj) {
  // NID_undef means the library's table does not know the object, so there is no long name to look
  // up and the dotted text is printed instead. Both forms end in a colon and a newline, which
  // leaves the values to start on a line of their own.
  const int nid = OBJ_obj2nid(obj);
  if (nid != NID_undef) return BIO_printf(out, "%s:\n", OBJ_nid2ln(nid)) >= 0 ? 1 : 0;
  return i2a_ASN1_OBJECT(out, obj) > 0 && BIO_puts(out, ":\n") > 0 ? 1 : 0;
}

// Prints the digest the way a certificate's signature is printed. If the algorithm is a signature
// algorithm whose key type has a printer, that printer takes over; otherwise the bits are dumped
// as hex.
int print_digest_value(BIO *out, const X509_ALGOR *alg, const ASN1_BIT_STRING *digest, int indent) {
  const int sig_nid = OBJ_obj2nid(alg->algorithm);
  int pkey_nid = NID_undef;
  // The lookup succeeds only for ids that pair a digest with a key type, such as
  // sha256WithRSAEncryption. A bare digest such as SHA-256 has no such pair, pkey_nid is not used,
  // and control falls through to the hex dump.
  if (sig_nid != NID_undef && OBJ_find_sigid_algs(sig_nid, nullptr, &pkey_nid) != 0) {
    const EVP_PKEY_ASN1_METHOD *ameth = EVP_PKEY_asn1_find(nullptr, pkey_nid);
    if (ameth != nullptr && ameth->sig_print != nullptr)
      return krvn_call(ameth->sig_print, out, alg, static_cast<const ASN1_STRING *>(digest), indent,
                       static_cast<ASN1_PCTX *>(nullptr));
  }
  // The caller has left the line open after "Signature Value: ", so the newline comes first and
  // puts the dump on its own line.
  return BIO_puts(out, "\n") > 0 && X509_signature_hex_dump(out, digest, indent) > 0 ? 1 : 0;
}

// Returns 0 when the type cannot be read, the algorithm cannot be written or the value fails to
// print. The results of the other writes do not affect the outcome.
int print_digest_info(BIO *out, const KRVN_OBJECT_DIGEST_INFO *odi, int indent) {
  int64_t type = 0;
  // The type is an ENUMERATED of arbitrary size in the encoding; one that does not fit in 64 bits
  // ends the printing here.
  if (ASN1_ENUMERATED_get_int64(&type, &odi->digestedObjectType) == 0) return 0;
  // A type outside 0 to 2 is not an error: kind stays null, the type line is left out and the rest
  // is still printed.
  const char *kind = type == kDigestPublicKey       ? "Public Key"
                     : type == kDigestPublicKeyCert ? "Public Key Certificate"
                     : type == kDigestOther         ? "Other"
                                                    : nullptr;
  if (kind != nullptr) BIO_printf(out, "%*sDigest Type: %s\n", indent, "", kind);
  // The identifier is optional and is printed whenever it is present, whatever the digest type
  // says.
  if (odi->otherObjectTypeID != nullptr) {
    BIO_printf(out, "%*sDigest Type Identifier: ", indent, "");
    i2a_ASN1_OBJECT(out, odi->otherObjectTypeID);
    BIO_puts(out, "\n");
  }
  if (BIO_printf(out, "%*sSignature Algorithm: ", indent, "") <= 0 ||
      i2a_ASN1_OBJECT(out, odi->digestAlgorithm.algorithm) <= 0)
    return 0;
  BIO_printf(out, "\n\n%*sSignature Value: ", indent, "");
  return print_digest_value(out, &odi->digestAlgorithm, &odi->objectDigest, indent + 4);
}

// The issuer names and the UID are optional and skipped when null; the serial is part of the
// struct itself, so it is always printed. A serial or UID that cannot be written gives 0.
int print_issuer_serial(BIO *out, const KRVN_ISSUER_SERIAL *iss, int indent) {
  if (iss->issuer != nullptr) {
    BIO_printf(out, "%*sIssuer Names:\n", indent, "");
    GENERAL_NAMES_print(out, iss->issuer, indent);  // two further in
    BIO_puts(out, "\n");
  }
  BIO_printf(out, "%*sIssuer Serial: ", indent, "");
  if (i2a_ASN1_INTEGER(out, &iss->serial) <= 0) return 0;
  BIO_puts(out, "\n");
  if (iss->issuerUID != nullptr) {
    BIO_printf(out, "%*sIssuer UID: ", indent, "");
    if (i2a_ASN1_STRING(out, iss->issuerUID, V_ASN1_BIT_STRING) <= 0) return 0;
    BIO_puts(out, "\n");
  }
  return 1;
}

// Each part is tested for null before use. The parts print two columns further in than their
// headings, so a target at indent 8 has its issuer and serial at 10.
void print_target_cert(BIO *out, const KRVN_TARGET_CERT *tc, int indent) {
  BIO_printf(out, "%*s", indent, "");
  if (tc->targetCertificate != nullptr) {
    BIO_puts(out, "Target Certificate:\n");
    print_issuer_serial(out, tc->targetCertificate, indent + 2);
  }
  if (tc->targetName != nullptr) {
    BIO_printf(out, "%*sTarget Name: ", indent, "");
    GENERAL_NAME_print_text(out, tc->targetName);
    BIO_puts(out, "\n");
  }
  if (tc->certDigestInfo != nullptr) {
    BIO_printf(out, "%*sCertificate Digest Info:\n", indent, "");
    print_digest_info(out, tc->certDigestInfo, indent + 2);
  }
  BIO_puts(out, "\n");
}

// The selector decides which member of the union may be read, so each case touches only its own
// arm. A type outside the three, such as that of a choice not yet set, prints nothing.
void print_target(BIO *out, const KRVN_TARGET *target, int indent) {
  switch (target->type) {
    case KRVN_TGT_TARGET_NAME:
      BIO_printf(out, "%*sTarget Name: ", indent, "");
      GENERAL_NAME_print_text(out, target->choice.targetName);
      BIO_puts(out, "\n");
      break;
    case KRVN_TGT_TARGET_GROUP:
      BIO_printf(out, "%*sTarget Group: ", indent, "");
      GENERAL_NAME_print_text(out, target->choice.targetGroup);
      BIO_puts(out, "\n");
      break;
    case KRVN_TGT_TARGET_CERT:
      BIO_printf(out, "%*sTarget Cert:\n", indent, "");
      print_target_cert(out, target->choice.targetCert, indent + 2);
      break;
    default:
      break;
  }
}

// The method record wants a printer that takes void *, while the public function takes the typed
// value. This adapter keeps the signatures exact, where casting the function pointer would make
// the call undefined.
int i2r_targeting(const X509V3_EXT_METHOD *method, void *value, BIO *out, int indent) {
  return i2r_TARGETING_INFORMATION(method, static_cast<const KRVN_TARGETING_INFORMATION *>(value), out,
                                   indent);
}

// The same adapter for the attribute list; both records that hold an attribute list point at it.
int i2r_attributes(const X509V3_EXT_METHOD *method, void *value, BIO *out, int indent) {
  return i2r_ATTRIBUTES_SYNTAX(method, static_cast<const KRVN_ATTRIBUTES_SYNTAX *>(value), out, indent);
}

}  // namespace

// Each list of targets gets a "Targets:" heading, each entry a "Target:" heading two columns
// further in, and its content two more. With indent 4 these stand at columns 4, 6 and 8.
extern "C" int i2r_TARGETING_INFORMATION(const X509V3_EXT_METHOD *method, const KRVN_TARGETING_INFORMATION *tinfo,
                                         BIO *out, int indent) {
  (void)method;
  for (int i = 0; i < sk_KRVN_TARGETS_num(tinfo); ++i) {
    const KRVN_TARGETS *targets = sk_KRVN_TARGETS_value(tinfo, i);
    BIO_printf(out, "%*sTargets:\n", indent, "");
    for (int j = 0; j < sk_KRVN_TARGET_num(targets); ++j) {
      BIO_printf(out, "%*sTarget:\n", indent + 2, "");
      print_target(out, sk_KRVN_TARGET_value(targets, j), indent + 4);
    }
  }
  return 1;
}

// Prints each attribute as its object name followed by its values, four columns further in. Unlike
// the targeting printer it gives up with 0 at the first write that fails.
extern "C" int i2r_ATTRIBUTES_SYNTAX(const X509V3_EXT_METHOD *method, const KRVN_ATTRIBUTES_SYNTAX *attrlst,
                                     BIO *out, int indent) {
  (void)method;
  // A missing list and a list without entries get different texts. The null test has to come
  // first, so that a null value is not reported as an empty one.
  if (attrlst == nullptr) return BIO_puts(out, "<No Attributes>\n") > 0 ? 1 : 0;
  if (sk_X509_ATTRIBUTE_num(attrlst) == 0) return BIO_puts(out, "<Empty Attributes>\n") > 0 ? 1 : 0;
  for (int i = 0; i < sk_X509_ATTRIBUTE_num(attrlst); ++i) {
    const X509_ATTRIBUTE *attr = sk_X509_ATTRIBUTE_value(attrlst, i);
    // With no indent there is nothing to write, and BIO_printf would return 0 for the empty text,
    // which the <= 0 test would take for a failure.
    if (indent != 0 && BIO_printf(out, "%*s", indent, "") <= 0) return 0;
    if (print_object_name(out, attr->object) == 0) return 0;
    // The id is looked up once for each attribute because krvn_print_attribute_value takes it
    // along with each value.
    const int nid = OBJ_obj2nid(attr->object);
    const int count = sk_ASN1_TYPE_num(attr->set);
    // An attribute whose set is empty, or for which the count comes back negative, still gets a
    // line, so that its name does not stand alone without explanation.
    if (count <= 0) {
      if (BIO_printf(out, "%*s<No Values>\n", indent + 4, "") <= 0) return 0;
      continue;
    }
    for (int j = 0; j < count; ++j) {
      if (krvn_print_attribute_value(out, nid, sk_ASN1_TYPE_value(attr->set, j), indent + 4) == 0 ||
          BIO_puts(out, "\n") <= 0)
        return 0;
    }
  }
  return 1;
}

// Gives one extension its four named C functions, all passing straight on to the shared
// krvn_v3_null_ helpers. The r2i and s2i forms run the same helper, since any text yields the same
// NULL value.
#define KRVN_NULL_EXT_FUNCS(name)                                                                     \
  extern "C" int i2r_##name(const X509V3_EXT_METHOD *method, void *value, BIO *out, int indent) {     \
    return krvn_v3_null_i2r(method, value, out, indent);                                              \
  }                                                                                                   \
  extern "C" void *r2i_##name(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, const char *value) { \
    return krvn_v3_null_s2i(method, ctx, value);                                                      \
  }                                                                                                   \
  extern "C" char *i2s_##name(const X509V3_EXT_METHOD *method, void *value) {                        \
    return krvn_v3_null_i2s(method, value);                                                           \
  }                                                                                                   \
  extern "C" void *s2i_##name(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, const char *value) { \
    return krvn_v3_null_s2i(method, ctx, value);                                                      \
  }

// These must come before the records below, because each record takes the addresses of the
// functions made here by pasting the same name.
KRVN_NULL_EXT_FUNCS(NO_REV_AVAIL)
KRVN_NULL_EXT_FUNCS(NO_ASSERTION)
KRVN_NULL_EXT_FUNCS(SINGLE_USE)
KRVN_NULL_EXT_FUNCS(SOA_ID)

#define KRVN_NULL_EXT_METHOD(record, nid, name)                                                    \
  extern const X509V3_EXT_METHOD record = {nid,          0,       ASN1_NULL_it, nullptr,         \
                                           nullptr,      nullptr, nullptr,      i2s_##name,      \
                                           s2i_##name,   nullptr, nullptr,      i2r_##name,      \
                                           r2i_##name,   nullptr};

KRVN_NULL_EXT_METHOD(krvn_v3_no_rev_avail, kNidNoRevAvail, NO_REV_AVAIL)
KRVN_NULL_EXT_METHOD(krvn_v3_soa_id, kNidSoaIdentifier, SOA_ID)
KRVN_NULL_EXT_METHOD(krvn_v3_no_assertion, kNidNoAssertion, NO_ASSERTION)
KRVN_NULL_EXT_METHOD(krvn_v3_single_use, kNidSingleUse, SINGLE_USE)

extern const X509V3_EXT_METHOD krvn_v3_target_information = {
    kNidTargetInformation, 0, KRVN_TARGETING_INFORMATION_it, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, i2r_targeting, nullptr, nullptr};

// Of the conversion slots only i2r is filled, so the value can be decoded and printed, but this
// record offers no way to build it from configuration text.
extern const X509V3_EXT_METHOD krvn_v3_subject_directory_attributes = {
    kNidSubjectDirectoryAttributes, X509V3_EXT_MULTILINE, KRVN_ATTRIBUTES_SYNTAX_it, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, i2r_attributes, nullptr, nullptr};

// Differs from the record above in its id alone; a change to i2r_attributes or to the item shows
// in both extensions.
extern const X509V3_EXT_METHOD krvn_v3_associated_information = {
    kNidAssociatedInformation, X509V3_EXT_MULTILINE, KRVN_ATTRIBUTES_SYNTAX_it, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, i2r_attributes, nullptr, nullptr};
