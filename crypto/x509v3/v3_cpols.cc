// Certificate policies and user notices: the records, their printed form
// and the printer of one verification policy-tree node.
#include "include/internal/asn1_item_funcs.h"
#include "crypto/x509v3/ext_methods.h"
#include "crypto/x509v3/v3_cpols.h"
#include "include/internal/x509_policy.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509v3.h"

namespace {

constexpr int kNidCertificatePolicies = 89;
constexpr int kNidUserNotice = 1301;
// These two select the decoding row in kQualifierRows and the case in print_qualifiers, so both
// must agree with what OBJ_obj2nid returns for the qualifier OIDs.
constexpr int kNidQtCps = 164;
constexpr int kNidQtUnotice = 165;

// The type is a bare SEQUENCE OF with no struct around it, so a decoded value is the stack of
// POLICYINFO itself, as i2r_certpol casts it.
const ASN1_TEMPLATE kCertificatePoliciesTemplate =
    KRVN_ASN1_TT_ITEM(ASN1_TFLG_SEQUENCE_OF, 0, "CERTIFICATEPOLICIES", POLICYINFO);

// Absent qualifiers are a null pointer, which i2r_certpol tests before printing.
const ASN1_TEMPLATE kPolicyInfoFields[] = {
    KRVN_ASN1_TT(0, 0, POLICYINFO, policyid, ASN1_OBJECT),
    KRVN_ASN1_TT(ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_OPTIONAL, 0, POLICYINFO, qualifiers,
                 POLICYQUALINFO),
};

// The row matching pqualid decides how the qualifier is decoded. print_qualifiers switches on the
// same numbers, so a new row needs a matching case there.
const ASN1_ADB_TABLE kQualifierRows[] = {
    {kNidQtCps, KRVN_ASN1_TT(0, 0, POLICYQUALINFO, d.cpsuri, ASN1_IA5STRING)},
    {kNidQtUnotice, KRVN_ASN1_TT(0, 0, POLICYQUALINFO, d.usernotice, USERNOTICE)},
};
// Any other OID is kept as ANY, so a policy with an unknown qualifier still decodes.
const ASN1_TEMPLATE kQualifierOther = KRVN_ASN1_TT(0, 0, POLICYQUALINFO, d.other, ASN1_ANY);
const ASN1_ADB kQualifierAdb = {
    0,       static_cast<uint32_t>(offsetof(POLICYQUALINFO, pqualid)),
    nullptr, kQualifierRows,
    KRVN_ASN1_COUNT(kQualifierRows), &kQualifierOther,
    nullptr,
};
// An ANY DEFINED BY template names its ADB record through the item getter.
const ASN1_ITEM *qualifier_adb_it() { return reinterpret_cast<const ASN1_ITEM *>(&kQualifierAdb); }

// pqualid must come first: the second template picks its row by the OID already decoded into that
// field.
const ASN1_TEMPLATE kPolicyQualInfoFields[] = {
    KRVN_ASN1_TT(0, 0, POLICYQUALINFO, pqualid, ASN1_OBJECT),
    {ASN1_TFLG_ADB_OID, 0, 0, "POLICYQUALINFO", qualifier_adb_it},
};

// Either part may be missing, even both, so print_notice checks each for null.
const ASN1_TEMPLATE kUserNoticeFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, USERNOTICE, noticeref, NOTICEREF),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, USERNOTICE, exptext, DISPLAYTEXT),
};

// Neither field is optional, which is why print_notice reads the organization without a null
// check.
const ASN1_TEMPLATE kNoticeRefFields[] = {
    KRVN_ASN1_TT(0, 0, NOTICEREF, organization, DISPLAYTEXT),
    KRVN_ASN1_TT(ASN1_TFLG_SEQUENCE_OF, 0, NOTICEREF, noticenos, ASN1_INTEGER),
};

const ASN1_TEMPLATE kUserNoticeSyntaxTemplate =
    KRVN_ASN1_TT_ITEM(ASN1_TFLG_SEQUENCE_OF, 0, "KRVN_USER_NOTICE_SYNTAX", USERNOTICE);

}  // namespace

KRVN_ASN1_ITEM_TEMPLATE_ITEM(CERTIFICATEPOLICIES, kCertificatePoliciesTemplate)
KRVN_ITEM_FUNCS(CERTIFICATEPOLICIES)
KRVN_ASN1_SEQUENCE_ITEM(POLICYINFO, POLICYINFO, kPolicyInfoFields, nullptr)
KRVN_ITEM_FUNCS(POLICYINFO)
KRVN_ASN1_SEQUENCE_ITEM(POLICYQUALINFO, POLICYQUALINFO, kPolicyQualInfoFields, nullptr)
KRVN_ITEM_FUNCS(POLICYQUALINFO)
KRVN_ASN1_SEQUENCE_ITEM(USERNOTICE, USERNOTICE, kUserNoticeFields, nullptr)
KRVN_ITEM_FUNCS(USERNOTICE)
KRVN_ASN1_SEQUENCE_ITEM(NOTICEREF, NOTICEREF, kNoticeRefFields, nullptr)
KRVN_ITEM_FUNCS(NOTICEREF)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(KRVN_USER_NOTICE_SYNTAX, kUserNoticeSyntaxTemplate)
KRVN_ITEM_FUNCS(KRVN_USER_NOTICE_SYNTAX)

namespace {

// Each printer returns 1, or 0 when a write to out failed.

// The explicit text as UTF-8 whatever string type carries it (a BMPString
// of plain letters starts with a zero byte); bytes that do not convert are
// shown as they are.
int print_explicit_text(BIO *out, const ASN1_STRING *text, int indent) {
  unsigned char *utf8 = nullptr;
  // A failed conversion is an accepted outcome here, so errors it raises are dropped back to the
  // mark while older entries stay queued.
  ERR_set_mark();
  const int n = ASN1_STRING_to_UTF8(&utf8, text);
  ERR_pop_to_mark();
  const bool converted = n >= 0 && utf8 != nullptr;
  // "%*s" with an empty string prints indent spaces, and "%.*s" bounds the read by length, since
  // the raw bytes need not end in zero.
  const int put = BIO_printf(out, "%*sExplicit Text: %.*s", indent, "", converted ? n : text->length,
                             reinterpret_cast<const char *>(converted ? utf8 : text->data));
  KRVN_free(utf8);
  return put < 0 ? 0 : 1;
}

// Writes the reference first, then the explicit text, with a newline between them but none at the
// end; callers add their own separators. Two notice numbers 1 and 2 print as "Numbers: 1, 2", a
// single one as "Number: 1".
int print_notice(BIO *out, const USERNOTICE *notice, int indent) {
  if (const NOTICEREF *ref = notice->noticeref; ref != nullptr) {
    const int n = sk_ASN1_INTEGER_num(ref->noticenos);
    if (BIO_printf(out, "%*sOrganization: %.*s\n", indent, "", ref->organization->length,
                   reinterpret_cast<const char *>(ref->organization->data)) < 0 ||
        BIO_printf(out, "%*sNumber%s: ", indent, "", n > 1 ? "s" : "") < 0)
      return 0;
    for (int i = 0; i < n; ++i) {
      const ASN1_INTEGER *num = sk_ASN1_INTEGER_value(ref->noticenos, i);
      if (i > 0 && BIO_puts(out, ", ") < 0) return 0;
      // An empty slot is shown and skipped, so the numbers after it still appear.
      if (num == nullptr) {
        if (BIO_puts(out, "(null)") < 0) return 0;
        continue;
      }
      char *text = i2s_ASN1_INTEGER(nullptr, num);
      // A number without a text form ends this notice, not the listing.
      if (text == nullptr) return 1;
      const int put = BIO_puts(out, text);
      // Freed before the result is tested, so a failed write does not leak the text.
      KRVN_free(text);
      if (put < 0) return 0;
    }
    if (notice->exptext != nullptr && BIO_puts(out, "\n") < 0) return 0;
  }
  return notice->exptext == nullptr || print_explicit_text(out, notice->exptext, indent);
}

// Puts newlines between qualifiers and none after the last, so the caller ends the line. The
// nested notice goes two columns deeper than its "User Notice:" heading.
int print_qualifiers(BIO *out, const KORVANE_STACK_OF(POLICYQUALINFO) *quals, int indent) {
  for (int i = 0; i < sk_POLICYQUALINFO_num(quals); ++i) {
    const POLICYQUALINFO *q = sk_POLICYQUALINFO_value(quals, i);
    if (i > 0 && BIO_puts(out, "\n") < 0) return 0;
    // Only the member that belongs to the matched number may be read, as the same number chose
    // what was decoded.
    switch (OBJ_obj2nid(q->pqualid)) {
      case kNidQtCps:
        if (BIO_printf(out, "%*sCPS: %.*s", indent, "", q->d.cpsuri->length,
                       reinterpret_cast<const char *>(q->d.cpsuri->data)) < 0)
          return 0;
        break;
      case kNidQtUnotice:
        if (BIO_printf(out, "%*sUser Notice:\n", indent, "") < 0 ||
            !print_notice(out, q->d.usernotice, indent + 2))
          return 0;
        break;
      default:
        if (BIO_printf(out, "%*sUnknown Qualifier: ", indent + 2, "") < 0 ||
            i2a_ASN1_OBJECT(out, q->pqualid) < 0)
          return 0;
        break;
    }
  }
  return 1;
}

// At indent 4 a policy line starts in column 4 and its qualifiers in column 6. Newlines go between
// policies and before qualifiers, so the output ends without one.
int i2r_certpol(const X509V3_EXT_METHOD *method, void *value, BIO *out, int indent) {
  (void)method;
  const auto *pols = static_cast<const CERTIFICATEPOLICIES *>(value);
  for (int i = 0; i < sk_POLICYINFO_num(pols); ++i) {
    const POLICYINFO *pinfo = sk_POLICYINFO_value(pols, i);
    if (i > 0) BIO_puts(out, "\n");
    BIO_printf(out, "%*sPolicy: ", indent, "");
    i2a_ASN1_OBJECT(out, pinfo->policyid);
    if (pinfo->qualifiers != nullptr) {
      BIO_puts(out, "\n");
      print_qualifiers(out, pinfo->qualifiers, indent + 2);
    }
  }
  return 1;
}

// Notices are indented four past the heading, and each is followed by an empty line, the last
// included.
int i2r_USER_NOTICE_SYNTAX(const X509V3_EXT_METHOD *method, void *value, BIO *out,
                           int indent) {
  (void)method;
  const auto *notices = static_cast<const KRVN_USER_NOTICE_SYNTAX *>(value);
  if (BIO_printf(out, "%*sUser Notices:\n", indent, "") < 0) return 0;
  for (int i = 0; i < sk_USERNOTICE_num(notices); ++i) {
    if (!print_notice(out, sk_USERNOTICE_value(notices, i), indent + 4) ||
        BIO_puts(out, "\n\n") < 0)
      return 0;
  }
  return 1;
}

}  // namespace

// Unlike i2r_certpol, ends its output with a newline on both branches. At indent 0 the policy is
// in column 0, and the criticality and qualifiers are in column 2.
extern "C" void X509_POLICY_NODE_print(BIO *out, X509_POLICY_NODE *node, int indent) {
  const X509_POLICY_DATA *dat = node->data;
  BIO_printf(out, "%*sPolicy: ", indent, "");
  i2a_ASN1_OBJECT(out, dat->valid_policy);
  BIO_puts(out, "\n");
  BIO_printf(out, "%*s%s\n", indent + 2, "",
             (dat->flags & POLICY_DATA_FLAG_CRITICAL) != 0 ? "Critical" : "Non Critical");
  if (dat->qualifier_set != nullptr) {
    print_qualifiers(out, dat->qualifier_set, indent + 2);
    BIO_puts(out, "\n");
  } else {
    BIO_printf(out, "%*sNo Qualifiers\n", indent + 2, "");
  }
}

// Only the raw pair is set, so do_ext_nconf reaches its r2i branch, and building policies from
// text needs a context with a database.
extern const X509V3_EXT_METHOD krvn_v3_cpols = {
    kNidCertificatePolicies, 0, CERTIFICATEPOLICIES_it, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, i2r_certpol, r2i_certpol, nullptr};

// With no setter, do_ext_nconf refuses ordinary text as an unsupported setting; from configuration
// this extension can be made only with a "DER:" or "ASN1:" value.
extern const X509V3_EXT_METHOD krvn_v3_user_notice = {
    kNidUserNotice, 0, KRVN_USER_NOTICE_SYNTAX_it, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, i2r_USER_NOTICE_SYNTAX, nullptr, nullptr};
