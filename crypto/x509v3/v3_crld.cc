// Where a certificate's revocation list lives and what a list covers:
// distribution points (also the freshest-list extension), the issuing
// distribution point, and the entry's reason code; with the completion of
// a relative point name against the list's issuer.
#include <cstring>

#include "include/internal/asn1_item_funcs.h"
#include "crypto/x509v3/ext_methods.h"
#include "include/internal/err.h"
#include "include/internal/x509_name.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

namespace {

// Defines the encoding of CRL distribution points and of the issuing distribution point, and
// converts both between configuration text and printed form. v2i_crld and v2i_idp read name lines
// through set_dist_point_name and reason lists through set_reasons, and the two printers share
// print_distpoint and print_reasons in the same way. A point name is either a list of general
// names or a single RDN relative to an issuer; for the latter, DIST_POINT_set_dpname builds the
// complete name and keeps it in dpname, outside the encoding. The method records at the end tie
// each extension's item, reader and printer together.
constexpr int kNidCrlReason = 141;
constexpr int kNidCrlDistPoints = 103;
constexpr int kNidIssuingDistPoint = 770;
constexpr int kNidFreshestCrl = 857;

// The one-line name form: RFC 2253 escapes, ", " between entries, "=".
constexpr unsigned long kRelativeNameFlags = 0x82031FUL;

using ConfList = KORVANE_STACK_OF(CONF_VALUE);
using EntryList = KORVANE_STACK_OF(X509_NAME_ENTRY);

// Bit positions within a BIT STRING, not the enumerated values of kCrlReasons: privilegeWithdrawn
// is bit 7 here but value 9 there. The short names are matched when reading and the long ones
// printed; a null long name ends the table.
constexpr BIT_STRING_BITNAME kReasonFlags[] = {
    {0, "Unused", "unused"},
    {1, "Key Compromise", "keyCompromise"},
    {2, "CA Compromise", "CACompromise"},
    {3, "Affiliation Changed", "affiliationChanged"},
    {4, "Superseded", "superseded"},
    {5, "Cessation Of Operation", "cessationOfOperation"},
    {6, "Certificate Hold", "certificateHold"},
    {7, "Privilege Withdrawn", "privilegeWithdrawn"},
    {8, "AA Compromise", "AACompromise"},
    {-1, nullptr, nullptr},
};

// Values of the ENUMERATED reason code. There is no row for 7, so that value prints as a number.
constexpr BIT_STRING_BITNAME kCrlReasons[] = {
    {0, "Unspecified", "unspecified"},
    {1, "Key Compromise", "keyCompromise"},
    {2, "CA Compromise", "CACompromise"},
    {3, "Affiliation Changed", "affiliationChanged"},
    {4, "Superseded", "superseded"},
    {5, "Cessation Of Operation", "cessationOfOperation"},
    {6, "Certificate Hold", "certificateHold"},
    {8, "Remove From CRL", "removeFromCRL"},
    {9, "Privilege Withdrawn", "privilegeWithdrawn"},
    {10, "AA Compromise", "AACompromise"},
    {-1, nullptr, nullptr},
};

// dpname is not among the templates, so the generic code neither sets nor frees it. This hook
// clears it on creation and releases it on destruction; without it a fresh object would hold an
// unset pointer or a completed name would leak. Returning 1 lets the operation go on.
int dpn_cb(int operation, ASN1_VALUE **pval, const ASN1_ITEM *, void *) {
  auto *dpn = reinterpret_cast<DIST_POINT_NAME *>(*pval);
  if (operation == ASN1_OP_NEW_POST) {
    dpn->dpname = nullptr;
  } else if (operation == ASN1_OP_FREE_POST) {
    X509_NAME_free(dpn->dpname);
    dpn->dpname = nullptr;
  }
  return 1;
}

const ASN1_AUX kDpnAux = {nullptr, 0, 0, 0, dpn_cb, 0, nullptr};

// The index of the chosen row is what the item code stores in type, so the row order has to agree
// with KRVN_DPN_FULLNAME and KRVN_DPN_RELATIVENAME. The relative name is a SET OF entries because
// it is one RDN.
const ASN1_TEMPLATE kDpnChoice[] = {
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_SEQUENCE_OF, 0, DIST_POINT_NAME, name.fullname, GENERAL_NAME),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_SET_OF, 1, DIST_POINT_NAME, name.relativename, X509_NAME_ENTRY),
};

// distpoint is tagged explicitly because DIST_POINT_NAME is a CHOICE, and an implicit tag would
// replace the tag that tells its alternatives apart.
const ASN1_TEMPLATE kDistPointFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT | ASN1_TFLG_OPTIONAL, 0, DIST_POINT, distpoint, DIST_POINT_NAME),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL, 1, DIST_POINT, reasons, ASN1_BIT_STRING),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_OPTIONAL, 2, DIST_POINT, CRLissuer,
                 GENERAL_NAME),
};

const ASN1_TEMPLATE kCrlDistPointsTemplate =
    KRVN_ASN1_TT_ITEM(ASN1_TFLG_SEQUENCE_OF, 0, "CRLDistributionPoints", DIST_POINT);

// The ASN1_FBOOLEAN fields default to false, so a false flag is left out of the encoding. The tag
// numbers are part of the wire format and must stay with their fields.
const ASN1_TEMPLATE kIdpFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT | ASN1_TFLG_OPTIONAL, 0, ISSUING_DIST_POINT, distpoint, DIST_POINT_NAME),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL, 1, ISSUING_DIST_POINT, onlyuser, ASN1_FBOOLEAN),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL, 2, ISSUING_DIST_POINT, onlyCA, ASN1_FBOOLEAN),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL, 3, ISSUING_DIST_POINT, onlysomereasons,
                 ASN1_BIT_STRING),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL, 4, ISSUING_DIST_POINT, indirectCRL, ASN1_FBOOLEAN),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL, 5, ISSUING_DIST_POINT, onlyattr, ASN1_FBOOLEAN),
};

}  // namespace

KRVN_ASN1_CHOICE_ITEM(DIST_POINT_NAME, DIST_POINT_NAME, type, kDpnChoice, &kDpnAux)
KRVN_ITEM_FUNCS(DIST_POINT_NAME)

KRVN_ASN1_SEQUENCE_ITEM(DIST_POINT, DIST_POINT, kDistPointFields, nullptr)
KRVN_ITEM_FUNCS(DIST_POINT)

KRVN_ASN1_ITEM_TEMPLATE_ITEM(CRL_DIST_POINTS, kCrlDistPointsTemplate)
KRVN_ITEM_CODEC_FUNCS(CRL_DIST_POINTS, CRL_DIST_POINTS)

KRVN_ASN1_SEQUENCE_ITEM(ISSUING_DIST_POINT, ISSUING_DIST_POINT, kIdpFields, nullptr)
KRVN_ITEM_FUNCS(ISSUING_DIST_POINT)

extern "C" CRL_DIST_POINTS *CRL_DIST_POINTS_new(void) {
  return krvn::asn1::item_new<CRL_DIST_POINTS>(CRL_DIST_POINTS_it());
}

extern "C" void CRL_DIST_POINTS_free(CRL_DIST_POINTS *a) { krvn::asn1::item_free(a, CRL_DIST_POINTS_it()); }

// The copy is made through the encoding, which has no dpname, so a completed name is not carried
// over and must be set again on the copy.
extern "C" DIST_POINT_NAME *DIST_POINT_NAME_dup(const DIST_POINT_NAME *dpn) {
  return static_cast<DIST_POINT_NAME *>(ASN1_item_dup(DIST_POINT_NAME_it(), dpn));
}

// Completes a relative name by appending its RDN to a copy of iname: issuer "C=XX, O=Org" with
// relative "CN=crl1" gives "C=XX, O=Org, CN=crl1". A null point or a full name needs no completion
// and counts as success. An earlier result is freed first, so the call can be repeated with
// another issuer. On failure dpname is left null.
extern "C" int DIST_POINT_set_dpname(DIST_POINT_NAME *dpn, const X509_NAME *iname) {
  if (dpn == nullptr || dpn->type != KRVN_DPN_RELATIVENAME) return 1;
  X509_NAME_free(dpn->dpname);
  dpn->dpname = X509_NAME_dup(iname);
  if (dpn->dpname == nullptr) return 0;
  // A relative name is one RDN however many attributes it holds: the
  // first entry opens it, the others join it.
  const EntryList *rdn = dpn->name.relativename;
  bool ok = true;
  for (int i = 0; ok && i < sk_X509_NAME_ENTRY_num(rdn); ++i)
    ok = X509_NAME_add_entry(dpn->dpname, sk_X509_NAME_ENTRY_value(rdn, i), -1, i == 0 ? 0 : -1) != 0;
  // Encoding with no output buffer brings the encoding cached inside the name up to date and shows
  // whether the name can be encoded at all.
  if (!ok || i2d_X509_NAME(dpn->dpname, nullptr) < 0) {
    X509_NAME_free(dpn->dpname);
    dpn->dpname = nullptr;
    return 0;
  }
  return 1;
}

// Looks the value up in the table that the method's user_data points to, which must be an array of
// BIT_STRING_BITNAME ended by a null long name. With kCrlReasons, 1 gives "Key Compromise". The
// string is allocated for the caller.
extern "C" char *i2s_ASN1_ENUMERATED_TABLE(const X509V3_EXT_METHOD *method, const ASN1_ENUMERATED *e) {
  // A value wider than 32 bits matches no row and prints as its number.
  int64_t wide = -1;
  // The fallback -1 cannot hit the closing row, although that row holds -1 too, because the loop
  // stops on its null name before comparing numbers.
  const int64_t value = ASN1_ENUMERATED_get_int64(&wide, e) != 0 && wide >= INT32_MIN && wide <= INT32_MAX ? wide : -1;
  for (const auto *row = static_cast<const BIT_STRING_BITNAME *>(method->user_data); row->lname != nullptr;
       ++row) {
    if (row->bitnum == value) return KRVN_strdup(row->lname);
  }
  return i2s_ASN1_ENUMERATED(method, e);
}

// ---- from configuration text ----

namespace {

constexpr const char *kGnamesFunc = "gnames_from_sectname";
// relative_name also records its errors under this name, so they read as coming from the function
// it serves.
constexpr const char *kSetNameFunc = "set_dist_point_name";

// The value is either "@section" or the list itself written inline.
GENERAL_NAMES *gnames_from_sectname(X509V3_CTX *ctx, const char *sect) {
  ConfList *list = sect[0] == '@' ? X509V3_get_section(ctx, sect + 1) : X509V3_parse_list(sect);
  if (list == nullptr) {
    KRVN_RAISE_FOR(kGnamesFunc, ERR_LIB_X509V3, X509V3_R_SECTION_NOT_FOUND);
    return nullptr;
  }
  GENERAL_NAMES *names = v2i_GENERAL_NAMES(nullptr, ctx, list);
  // The two sources need different release calls, so this test has to match the one that chose the
  // source above.
  if (sect[0] == '@')
    X509V3_section_free(ctx, list);
  else
    sk_CONF_VALUE_pop_free(list, X509V3_conf_free);
  return names;
}

// The entries of one RDN from the section the value names; null (with the
// reason recorded) when they cannot be had or form several RDNs.
EntryList *relative_name(X509V3_CTX *ctx, const char *sect) {
  krvn::Owned<X509_NAME, X509_NAME_free> name(X509_NAME_new());
  if (!name) {
    KRVN_RAISE_FOR(kSetNameFunc, ERR_LIB_X509V3, ERR_R_ASN1_LIB);
    return nullptr;
  }
  // The value is used as the section name as it stands; no '@' is expected or stripped here.
  ConfList *dnsect = X509V3_get_section(ctx, sect);
  if (dnsect == nullptr) {
    KRVN_RAISE_FOR(kSetNameFunc, ERR_LIB_X509V3, X509V3_R_SECTION_NOT_FOUND);
    return nullptr;
  }
  const int filled = X509V3_NAME_from_section(name.get(), dnsect, MBSTRING_ASC);
  X509V3_section_free(ctx, dnsect);
  // Detaches the entries so that they outlive the temporary name, whose destructor then frees only
  // the rest. From here on the exits below must free them.
  EntryList *entries = name->entries;
  name->entries = nullptr;
  if (filled == 0 || sk_X509_NAME_ENTRY_num(entries) <= 0) {
    sk_X509_NAME_ENTRY_pop_free(entries, X509_NAME_ENTRY_free);
    return nullptr;
  }
  // Entries are numbered by the RDN they belong to, starting at 0, so a last entry in set 0 means
  // there is just one. "CN=a" with "+OU=b" passes; "CN=a" with "OU=b" puts the second in set 1 and
  // is refused.
  if (sk_X509_NAME_ENTRY_value(entries, sk_X509_NAME_ENTRY_num(entries) - 1)->set != 0) {
    KRVN_RAISE_FOR(kSetNameFunc, ERR_LIB_X509V3, X509V3_R_INVALID_MULTIPLE_RDNS);
    sk_X509_NAME_ENTRY_pop_free(entries, X509_NAME_ENTRY_free);
    return nullptr;
  }
  return entries;
}

// 1 the line named the point, 0 it is no name line, -1 failure.
int set_dist_point_name(DIST_POINT_NAME **pdp, X509V3_CTX *ctx, const CONF_VALUE *cnf) {
  // Checked before the name is looked at, so a line without a value fails whatever it is called.
  // The callers rely on this when they use cnf->value after a return of 0.
  if (cnf->value == nullptr) {
    KRVN_RAISE_FOR(kSetNameFunc, ERR_LIB_X509V3, X509V3_R_MISSING_VALUE);
    return -1;
  }
  GENERAL_NAMES *fnm = nullptr;
  EntryList *rnm = nullptr;
  // Only the first eight characters count, so "fullname.1" is also taken as a full name, while
  // "relativename" must match exactly.
  if (std::strncmp(cnf->name, "fullname", 8) == 0) {
    fnm = gnames_from_sectname(ctx, cnf->value);
    if (fnm == nullptr) return -1;
  } else if (std::strcmp(cnf->name, "relativename") == 0) {
    rnm = relative_name(ctx, cnf->value);
    if (rnm == nullptr) return -1;
  } else {
    return 0;
  }
  // A point has one name, so a second name line is an error. This branch and the next fall through
  // to the frees below.
  if (*pdp != nullptr) {
    KRVN_RAISE_FOR(kSetNameFunc, ERR_LIB_X509V3, X509V3_R_DISTPOINT_ALREADY_SET);
  } else if ((*pdp = DIST_POINT_NAME_new()) == nullptr) {
    KRVN_RAISE_FOR(kSetNameFunc, ERR_LIB_X509V3, ERR_R_ASN1_LIB);
  } else {
    // Ownership of the parsed names passes to the point, with type set alongside so that later
    // code picks the right union member.
    if (fnm != nullptr) {
      (*pdp)->type = KRVN_DPN_FULLNAME;
      (*pdp)->name.fullname = fnm;
    } else {
      (*pdp)->type = KRVN_DPN_RELATIVENAME;
      (*pdp)->name.relativename = rnm;
    }
    return 1;
  }
  // At most one of the two was set; freeing the null one does nothing.
  GENERAL_NAMES_free(fnm);
  sk_X509_NAME_ENTRY_pop_free(rnm, X509_NAME_ENTRY_free);
  return -1;
}

// Turns a comma-separated list of short names into a bit string: "keyCompromise,CACompromise" sets
// bits 1 and 2, giving the byte 0x60. A list already present is refused rather than merged. An
// unknown name fails the call, and bits set before it stay in *preas for the owner to free.
int set_reasons(ASN1_BIT_STRING **preas, const char *value) {
  if (*preas != nullptr) return 0;
  ConfList *rsk = X509V3_parse_list(value);
  if (rsk == nullptr) return 0;
  int ret = 1;
  for (int i = 0; ret != 0 && i < sk_CONF_VALUE_num(rsk); ++i) {
    const char *bnam = sk_CONF_VALUE_value(rsk, i)->name;
    const BIT_STRING_BITNAME *row = kReasonFlags;
    while (row->lname != nullptr && std::strcmp(row->sname, bnam) != 0) ++row;
    if (row->lname == nullptr) {
      ret = 0;
    } else {
      // Created with the first recognised name, so a list without items leaves the field null.
      if (*preas == nullptr && (*preas = ASN1_BIT_STRING_new()) == nullptr) ret = 0;
      if (ret != 0 && ASN1_BIT_STRING_set_bit(*preas, row->bitnum, 1) == 0) ret = 0;
    }
  }
  sk_CONF_VALUE_pop_free(rsk, X509V3_conf_free);
  return ret;
}

// Builds one point from the lines of its section. Each line is first offered to
// set_dist_point_name and only then compared with the remaining names; a name that matches none of
// them is passed over, unlike in v2i_idp.
DIST_POINT *crldp_from_section(X509V3_CTX *ctx, const ConfList *nval) {
  krvn::Owned<DIST_POINT, DIST_POINT_free> point(DIST_POINT_new());
  if (!point) return nullptr;
  for (int i = 0; i < sk_CONF_VALUE_num(nval); ++i) {
    const CONF_VALUE *cnf = sk_CONF_VALUE_value(nval, i);
    const int named = set_dist_point_name(&point->distpoint, ctx, cnf);
    if (named > 0) continue;
    if (named < 0) return nullptr;
    if (std::strcmp(cnf->name, "reasons") == 0) {
      if (set_reasons(&point->reasons, cnf->value) == 0) return nullptr;
    } else if (std::strcmp(cnf->name, "CRLissuer") == 0) {
      point->CRLissuer = gnames_from_sectname(ctx, cnf->value);
      if (point->CRLissuer == nullptr) return nullptr;
    }
  }
  return point.release();
}

// One general name as a point of its own whose full name it is.
DIST_POINT *crldp_from_name(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, CONF_VALUE *cnf) {
  krvn::Owned<GENERAL_NAME, GENERAL_NAME_free> gen(v2i_GENERAL_NAME(method, ctx, cnf));
  if (!gen) return nullptr;
  krvn::Owned<GENERAL_NAMES, GENERAL_NAMES_free> names(GENERAL_NAMES_new());
  if (!names || sk_GENERAL_NAME_push(names.get(), gen.get()) == 0) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_CRYPTO_LIB);
    return nullptr;
  }
  // The stack owns the name only once the push has succeeded; releasing it earlier would leak it
  // on a failed push.
  gen.release();
  krvn::Owned<DIST_POINT, DIST_POINT_free> point(DIST_POINT_new());
  if (!point || (point->distpoint = DIST_POINT_NAME_new()) == nullptr) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
    return nullptr;
  }
  // type must be set together with fullname, since freeing and encoding the point go by it.
  point->distpoint->type = KRVN_DPN_FULLNAME;
  point->distpoint->name.fullname = names.release();
  return point.release();
}

}  // namespace

namespace {

// An entry with a value, such as "URI:" and an address, is a general name and becomes a point of
// its own; an entry without one names a section that describes a point. Output order follows the
// entries, and one failure frees the whole list.
void *v2i_crld(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, KORVANE_STACK_OF(CONF_VALUE) *nval) {
  const int num = sk_CONF_VALUE_num(nval);
  CRL_DIST_POINTS *crld = sk_DIST_POINT_new_reserve(nullptr, num);
  if (crld == nullptr) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_CRYPTO_LIB);
    return nullptr;
  }
  for (int i = 0; i < num; ++i) {
    CONF_VALUE *cnf = sk_CONF_VALUE_value(nval, i);
    DIST_POINT *point = nullptr;
    if (cnf->value != nullptr) {
      point = crldp_from_name(method, ctx, cnf);
    } else {
      ConfList *dpsect = X509V3_get_section(ctx, cnf->name);
      if (dpsect != nullptr) {
        point = crldp_from_section(ctx, dpsect);
        X509V3_section_free(ctx, dpsect);
      }
    }
    // Also reached when the section was not found, since point then keeps its initial null.
    if (point == nullptr) {
      sk_DIST_POINT_pop_free(crld, DIST_POINT_free);
      return nullptr;
    }
    sk_DIST_POINT_push(crld, point);  // room reserved above
  }
  return crld;
}

// Fills a single issuing distribution point from all the lines. Names are case-sensitive, and an
// unknown one is an error.
void *v2i_idp(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, KORVANE_STACK_OF(CONF_VALUE) *nval) {
  (void)method;
  krvn::Owned<ISSUING_DIST_POINT, ISSUING_DIST_POINT_free> idp(ISSUING_DIST_POINT_new());
  if (!idp) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
    return nullptr;
  }
  for (int i = 0; i < sk_CONF_VALUE_num(nval); ++i) {
    const CONF_VALUE *cnf = sk_CONF_VALUE_value(nval, i);
    const int named = set_dist_point_name(&idp->distpoint, ctx, cnf);
    if (named > 0) continue;
    if (named < 0) return nullptr;
    const char *name = cnf->name;
    int ok = 1;
    if (std::strcmp(name, "onlyuser") == 0) {
      ok = X509V3_get_value_bool(cnf, &idp->onlyuser);
    } else if (std::strcmp(name, "onlyCA") == 0) {
      ok = X509V3_get_value_bool(cnf, &idp->onlyCA);
    } else if (std::strcmp(name, "onlyAA") == 0) {
      // The text name differs from the field: "onlyAA" sets onlyattr, which is encoded under tag
      // 5.
      ok = X509V3_get_value_bool(cnf, &idp->onlyattr);
    } else if (std::strcmp(name, "indirectCRL") == 0) {
      ok = X509V3_get_value_bool(cnf, &idp->indirectCRL);
    } else if (std::strcmp(name, "onlysomereasons") == 0) {
      ok = set_reasons(&idp->onlysomereasons, cnf->value);
    } else {
      ERR_raise_data(ERR_LIB_X509V3, X509V3_R_INVALID_NAME, "name=%s, value=%s", name, cnf->value);
      return nullptr;
    }
    if (ok == 0) return nullptr;
  }
  return idp.release();
}

// ---- printing ----

void print_distpoint(BIO *out, const DIST_POINT_NAME *dpn, int indent) {
  if (dpn->type == KRVN_DPN_RELATIVENAME) {
    BIO_printf(out, "%*sRelative Name:\n%*s", indent, "", indent + 2, "");
    // The entries are gathered into a temporary name so that the ordinary name printer can be
    // used; the first opens the RDN and the rest join it, as in DIST_POINT_set_dpname. If it
    // cannot be allocated, only the heading is printed.
    X509_NAME *ntmp = X509_NAME_new();
    if (ntmp != nullptr) {
      for (int i = 0; i < sk_X509_NAME_ENTRY_num(dpn->name.relativename); ++i)
        X509_NAME_add_entry(ntmp, sk_X509_NAME_ENTRY_value(dpn->name.relativename, i), -1, i == 0 ? 0 : -1);
      X509_NAME_print_ex(out, ntmp, 0, kRelativeNameFlags);
      X509_NAME_free(ntmp);
    }
  } else {
    BIO_printf(out, "%*sFull Name:\n", indent, "");
    // The names come out two further in than the indent given.
    GENERAL_NAMES_print(out, dpn->name.fullname, indent);
  }
  BIO_puts(out, "\n");
}

// Prints the long names of the set bits on one line: bits 1 and 2 give "Key Compromise, CA
// Compromise". Bits without a row in kReasonFlags are not shown, so a string with only such bits
// prints "<EMPTY>".
void print_reasons(BIO *out, const char *title, const ASN1_BIT_STRING *rflags, int indent) {
  BIO_printf(out, "%*s%s:\n%*s", indent, "", title, indent + 2, "");
  bool first = true;
  for (const BIT_STRING_BITNAME *row = kReasonFlags; row->lname != nullptr; ++row) {
    if (ASN1_BIT_STRING_get_bit(rflags, row->bitnum) == 0) continue;
    if (!first) BIO_puts(out, ", ");
    first = false;
    BIO_puts(out, row->lname);
  }
  BIO_puts(out, first ? "<EMPTY>\n" : "\n");
}

// Prints the points in order with a blank line between them, leaving out absent parts.
int i2r_crldp(const X509V3_EXT_METHOD *method, void *pcrldp, BIO *out, int indent) {
  (void)method;
  const auto *crld = static_cast<const CRL_DIST_POINTS *>(pcrldp);
  for (int i = 0; i < sk_DIST_POINT_num(crld); ++i) {
    if (i > 0) BIO_puts(out, "\n");
    const DIST_POINT *point = sk_DIST_POINT_value(crld, i);
    if (point->distpoint != nullptr) print_distpoint(out, point->distpoint, indent);
    if (point->reasons != nullptr) print_reasons(out, "Reasons", point->reasons, indent);
    if (point->CRLissuer != nullptr) {
      BIO_printf(out, "%*sCRL Issuer:\n", indent, "");
      GENERAL_NAMES_print(out, point->CRLissuer, indent);
    }
  }
  return 1;
}

int i2r_idp(const X509V3_EXT_METHOD *method, void *pidp, BIO *out, int indent) {
  (void)method;
  const auto *idp = static_cast<const ISSUING_DIST_POINT *>(pidp);
  if (idp->distpoint != nullptr) print_distpoint(out, idp->distpoint, indent);
  if (idp->onlyuser > 0) BIO_printf(out, "%*sOnly User Certificates\n", indent, "");
  if (idp->onlyCA > 0) BIO_printf(out, "%*sOnly CA Certificates\n", indent, "");
  if (idp->indirectCRL > 0) BIO_printf(out, "%*sIndirect CRL\n", indent, "");
  if (idp->onlysomereasons != nullptr) print_reasons(out, "Only Some Reasons", idp->onlysomereasons, indent);
  if (idp->onlyattr > 0) BIO_printf(out, "%*sOnly Attribute Certificates\n", indent, "");
  // Has to test the same fields as the lines above: a field printed there but left out here would
  // be followed by a stray "<EMPTY>".
  if (idp->distpoint == nullptr && idp->onlysomereasons == nullptr && idp->onlyuser <= 0 && idp->onlyCA <= 0 &&
      idp->indirectCRL <= 0 && idp->onlyattr <= 0)
    BIO_printf(out, "%*s<EMPTY>\n", indent, "");
  return 1;
}

char *i2s_reason(const X509V3_EXT_METHOD *method, void *value) {
  return i2s_ASN1_ENUMERATED_TABLE(method, static_cast<const ASN1_ENUMERATED *>(value));
}

}  // namespace

extern const X509V3_EXT_METHOD krvn_v3_crld = {
    kNidCrlDistPoints, 0, CRL_DIST_POINTS_it, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, v2i_crld, i2r_crldp, nullptr, nullptr};

// Shares the item, reader and printer of krvn_v3_crld, so a change to those affects both
// extensions; only the identifier differs.
extern const X509V3_EXT_METHOD krvn_v3_freshest_crl = {
    kNidFreshestCrl, 0, CRL_DIST_POINTS_it, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, v2i_crld, i2r_crldp, nullptr, nullptr};

extern const X509V3_EXT_METHOD krvn_v3_idp = {
    kNidIssuingDistPoint, X509V3_EXT_MULTILINE, ISSUING_DIST_POINT_it, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, v2i_idp, i2r_idp, nullptr, nullptr};

// Has no reader from configuration text, just the string printer. The table travels in user_data,
// where i2s_ASN1_ENUMERATED_TABLE picks it up; the cast drops const to fit the field, and the
// table must still never be written through it.
extern const X509V3_EXT_METHOD krvn_v3_crl_reason = {
    kNidCrlReason, 0, ASN1_ENUMERATED_it, nullptr, nullptr, nullptr, nullptr,
    i2s_reason, nullptr, nullptr, nullptr, nullptr, nullptr,
    const_cast<BIT_STRING_BITNAME *>(kCrlReasons)};
