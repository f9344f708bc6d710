// Certificate policies from configuration text: plain policy objects and
// sections describing one policy each, with CPS pointers and user notices
// read from further sections.
#include <cstring>

#include "crypto/x509v3/v3_cpols.h"
#include "crypto/x509v3/v3_local.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509v3.h"

namespace {

// Turns the configuration text of a certificate policies extension into a stack of POLICYINFO
// objects. Control starts in r2i_certpol, which makes a bare policy from an object identifier and
// sends an item starting with '@' to policy_section, which in turn hands user notices to
// notice_section. Sections are looked up through the caller's context and freed once converted, so
// the result holds no pointers into them. Each step returns null or 0 after recording an error,
// and the owning wrappers then drop whatever was built, so a caller gets the full stack or
// nothing.
constexpr int kNidQtCps = 164;
constexpr int kNidQtUnotice = 165;

using ConfList = KORVANE_STACK_OF(CONF_VALUE);
using OwnedQual = krvn::Owned<POLICYQUALINFO, POLICYQUALINFO_free>;

// Owned wants a deleter that takes only the pointer, so this binds the element free function that
// pop_free also needs.
void free_conf_list(ConfList *list) { sk_CONF_VALUE_pop_free(list, X509V3_conf_free); }
using OwnedList = krvn::Owned<ConfList, free_conf_list>;
void free_policies(CERTIFICATEPOLICIES *pols) { sk_POLICYINFO_pop_free(pols, POLICYINFO_free); }
using OwnedPolicies = krvn::Owned<CERTIFICATEPOLICIES, free_policies>;

// The explicit-text type prefixes; any other text before the first colon
// belongs to the text.
struct TextPrefix {
  const char *name;
  int type;
};
// Both spellings of a type are listed because the match is exact in length and case: "utf8:abc"
// matches no row and keeps its prefix as text.
constexpr TextPrefix kTextPrefixes[] = {
    {"UTF8", V_ASN1_UTF8STRING},       {"UTF8String", V_ASN1_UTF8STRING},
    {"BMP", V_ASN1_BMPSTRING},         {"BMPSTRING", V_ASN1_BMPSTRING},
    {"VISIBLE", V_ASN1_VISIBLESTRING}, {"VISIBLESTRING", V_ASN1_VISIBLESTRING},
};

// A BMPString holds UTF-16BE code units, so the UTF-8 text is converted;
// a character beyond the basic plane has no BMPString form.
ASN1_STRING *bmp_from_utf8(const char *text) {
  const auto *in = reinterpret_cast<const unsigned char *>(text);
  int left = static_cast<int>(std::strlen(text));
  krvn::Owned<ASN1_STRING, ASN1_STRING_free> str(ASN1_STRING_type_new(V_ASN1_BMPSTRING));
  // Null data only reserves room. A character takes at least one UTF-8 byte and yields one
  // two-byte unit, so twice the input length is enough.
  if (!str || !ASN1_STRING_set(str.get(), nullptr, 2 * left)) return nullptr;
  int units = 0;
  while (left > 0) {
    unsigned long c = 0;
    const int used = UTF8_getc(in, left, &c);
    // Malformed UTF-8 gives a count of zero or less. Values above 0xFFFF would need two units,
    // which the reserved size and the unit count do not allow for.
    if (used <= 0 || c > 0xFFFF) return nullptr;
    // High byte first: U+20AC is stored as 0x20, 0xAC.
    str->data[2 * units] = static_cast<unsigned char>(c >> 8);
    str->data[2 * units + 1] = static_cast<unsigned char>(c & 0xFF);
    ++units;
    in += used;
    left -= used;
  }
  // The reserved length is an upper bound and must be cut to what was written: the three bytes of
  // U+20AC reserve six bytes but fill two.
  ASN1_STRING_length_set(str.get(), 2 * units);
  return str.release();
}

// The display text of an explicitText value; null when it cannot be made.
ASN1_STRING *explicit_text(const char *value) {
  int type = V_ASN1_VISIBLESTRING;
  const char *text = value;
  // Only the first colon can end a prefix. "UTF8:a:b" becomes the UTF8String "a:b", while "Note:
  // see" matches no row and stays whole as a VisibleString.
  if (const char *colon = std::strchr(value, ':'); colon != nullptr) {
    const size_t plen = static_cast<size_t>(colon - value);
    for (const TextPrefix &p : kTextPrefixes) {
      // The lengths are compared first because strncmp over plen characters alone would let "UT:x"
      // match "UTF8".
      if (std::strlen(p.name) == plen && std::strncmp(value, p.name, plen) == 0) {
        type = p.type;
        text = colon + 1;
        break;
      }
    }
  }
  if (type == V_ASN1_BMPSTRING) return bmp_from_utf8(text);
  ASN1_STRING *str = ASN1_STRING_type_new(type);
  if (str != nullptr && !ASN1_STRING_set(str, text, static_cast<int>(std::strlen(text)))) {
    ASN1_STRING_free(str);
    return nullptr;
  }
  return str;
}

// Each list item carries its number in the name field. Numbers pushed before a failure stay in
// nnums and are freed with the notice that owns it.
int nref_nos(KORVANE_STACK_OF(ASN1_INTEGER) *nnums, const ConfList *nos) {
  for (int i = 0; i < sk_CONF_VALUE_num(nos); ++i) {
    ASN1_INTEGER *aint = s2i_ASN1_INTEGER(nullptr, sk_CONF_VALUE_value(nos, i)->name);
    if (aint == nullptr) {
      ERR_raise(ERR_LIB_X509V3, X509V3_R_INVALID_NUMBER);
      return 0;
    }
    // The stack owns the integer only after a successful push, so a failed one has to free it
    // here.
    if (!sk_ASN1_INTEGER_push(nnums, aint)) {
      ASN1_INTEGER_free(aint);
      ERR_raise(ERR_LIB_X509V3, ERR_R_CRYPTO_LIB);
      return 0;
    }
  }
  return 1;
}

// A qualifier of the given kind whose value the caller fills in.
POLICYQUALINFO *new_qualifier(const char *func, int nid) {
  OwnedQual qual(POLICYQUALINFO_new());
  if (!qual) {
    KRVN_RAISE_FOR(func, ERR_LIB_X509V3, ERR_R_ASN1_LIB);
    return nullptr;
  }
  // The new structure comes with an identifier of its own, which is released before being
  // replaced. The func argument makes errors carry the name of the calling function.
  ASN1_OBJECT_free(qual->pqualid);
  qual->pqualid = OBJ_nid2obj(nid);
  if (qual->pqualid == nullptr) {
    KRVN_RAISE_FOR(func, ERR_LIB_X509V3, ERR_R_INTERNAL_ERROR);
    return nullptr;
  }
  return qual.release();
}

// Builds one user notice from its section. explicitText stands alone, while organization and
// noticeNumbers fill a shared reference; a name outside these three fails the whole notice.
POLICYQUALINFO *notice_section(const ConfList *unot, int ia5org) {
  OwnedQual qual(new_qualifier(__func__, kNidQtUnotice));
  if (!qual) return nullptr;
  USERNOTICE *notice = USERNOTICE_new();
  if (notice == nullptr) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
    return nullptr;
  }
  // Attached before the entries are read, so the early returns below free the notice together with
  // qual.
  qual->d.usernotice = notice;
  bool have_org = false;
  bool have_nums = false;
  for (int i = 0; i < sk_CONF_VALUE_num(unot); ++i) {
    const CONF_VALUE *cnf = sk_CONF_VALUE_value(unot, i);
    const char *value = cnf->value != nullptr ? cnf->value : "";
    const bool org = std::strcmp(cnf->name, "organization") == 0;
    const bool nums = std::strcmp(cnf->name, "noticeNumbers") == 0;
    if (std::strcmp(cnf->name, "explicitText") == 0) {
      ASN1_STRING *text = explicit_text(value);
      if (text == nullptr) {
        ERR_raise_data(ERR_LIB_X509V3, X509V3_R_INVALID_SYNTAX, "name=%s, value=%s", cnf->name,
                       value);
        return nullptr;
      }
      // A repeated explicitText replaces the earlier one.
      ASN1_STRING_free(notice->exptext);
      notice->exptext = text;
      continue;
    }
    if (!org && !nums) {
      ERR_raise_data(ERR_LIB_X509V3, X509V3_R_INVALID_OPTION, "name=%s, value=%s", cnf->name,
                     value);
      return nullptr;
    }
    // Created by the first organization or noticeNumbers line, so a notice with only explicitText
    // carries no reference.
    if (notice->noticeref == nullptr && (notice->noticeref = NOTICEREF_new()) == nullptr) {
      ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
      return nullptr;
    }
    NOTICEREF *nref = notice->noticeref;
    if (org) {
      nref->organization->type = ia5org ? V_ASN1_IA5STRING : V_ASN1_VISIBLESTRING;
      if (!ASN1_STRING_set(nref->organization, value, static_cast<int>(std::strlen(value)))) {
        ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
        return nullptr;
      }
      have_org = true;
    } else {
      OwnedList nos(X509V3_parse_list(value));
      if (!nos || sk_CONF_VALUE_num(nos.get()) <= 0) {
        ERR_raise_data(ERR_LIB_X509V3, X509V3_R_INVALID_NUMBERS, "name=%s, value=%s", cnf->name,
                       value);
        return nullptr;
      }
      // Numbers are appended, so a second noticeNumbers line adds to the first.
      if (!nref_nos(nref->noticenos, nos.get())) return nullptr;
      have_nums = true;
    }
  }
  // A reference needs both parts. Having neither is accepted, as in a notice of explicitText
  // alone.
  if (have_org != have_nums) {
    ERR_raise(ERR_LIB_X509V3, X509V3_R_NEED_ORGANIZATION_AND_NUMBERS);
    return nullptr;
  }
  return qual.release();
}

// Takes over qual whether it succeeds or fails, so callers must not free it afterwards. The stack
// is made on demand, which leaves it null for a policy without qualifiers.
int push_qualifier(POLICYINFO *pol, POLICYQUALINFO *qual, const char *func) {
  if (pol->qualifiers == nullptr) pol->qualifiers = sk_POLICYQUALINFO_new_null();
  if (pol->qualifiers == nullptr || !sk_POLICYQUALINFO_push(pol->qualifiers, qual)) {
    POLICYQUALINFO_free(qual);
    KRVN_RAISE_FOR(func, ERR_LIB_X509V3, ERR_R_CRYPTO_LIB);
    return 0;
  }
  return 1;
}

// Reads one policy from its section; lines may come in any order, and qualifiers keep the order of
// their lines.
POLICYINFO *policy_section(X509V3_CTX *ctx, const ConfList *polstrs, int ia5org) {
  krvn::Owned<POLICYINFO, POLICYINFO_free> pol(POLICYINFO_new());
  if (!pol) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
    return nullptr;
  }
  bool have_id = false;
  for (int i = 0; i < sk_CONF_VALUE_num(polstrs); ++i) {
    const CONF_VALUE *cnf = sk_CONF_VALUE_value(polstrs, i);
    const char *value = cnf->value != nullptr ? cnf->value : "";
    if (std::strcmp(cnf->name, "policyIdentifier") == 0) {
      // The 0 lets the value be a registered object name as well as dotted numbers.
      ASN1_OBJECT *obj = OBJ_txt2obj(value, 0);
      if (obj == nullptr) {
        ERR_raise(ERR_LIB_X509V3, X509V3_R_INVALID_OBJECT_IDENTIFIER);
        x509v3_conf_err(cnf);
        return nullptr;
      }
      ASN1_OBJECT_free(pol->policyid);
      pol->policyid = obj;
      have_id = true;
    } else if (v3_name_cmp(cnf->name, "CPS") == 0) {
      OwnedQual qual(new_qualifier(__func__, kNidQtCps));
      if (!qual) return nullptr;
      qual->d.cpsuri = ASN1_IA5STRING_new();
      if (qual->d.cpsuri == nullptr ||
          !ASN1_STRING_set(qual->d.cpsuri, value, static_cast<int>(std::strlen(value)))) {
        ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
        return nullptr;
      }
      if (!push_qualifier(pol.get(), qual.release(), __func__)) return nullptr;
    } else if (v3_name_cmp(cnf->name, "userNotice") == 0) {
      // The notice must be named as a section: "@notice" reads the section "notice".
      if (value[0] != '@') {
        ERR_raise(ERR_LIB_X509V3, X509V3_R_EXPECTED_A_SECTION_NAME);
        x509v3_conf_err(cnf);
        return nullptr;
      }
      ConfList *unot = X509V3_get_section(ctx, value + 1);
      if (unot == nullptr) {
        ERR_raise(ERR_LIB_X509V3, X509V3_R_INVALID_SECTION);
        x509v3_conf_err(cnf);
        return nullptr;
      }
      POLICYQUALINFO *qual = notice_section(unot, ia5org);
      // Freed before the result is checked, so success and failure both give the section back.
      X509V3_section_free(ctx, unot);
      if (qual == nullptr || !push_qualifier(pol.get(), qual, __func__)) return nullptr;
    } else {
      ERR_raise(ERR_LIB_X509V3, X509V3_R_INVALID_OPTION);
      x509v3_conf_err(cnf);
      return nullptr;
    }
  }
  // The flag records that a policyIdentifier line was read; a section holding only CPS lines ends
  // here.
  if (!have_id) {
    ERR_raise(ERR_LIB_X509V3, X509V3_R_NO_POLICY_IDENTIFIER);
    return nullptr;
  }
  return pol.release();
}

}  // namespace

// Reads items left to right and returns a stack the caller owns. A single bad item discards the
// policies already read.
void *r2i_certpol(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, const char *text) {
  (void)method;
  OwnedList vals(X509V3_parse_list(text));
  if (!vals) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_X509V3_LIB);
    return nullptr;
  }
  const int num = sk_CONF_VALUE_num(vals.get());
  OwnedPolicies pols(sk_POLICYINFO_new_reserve(nullptr, num));
  if (!pols) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_CRYPTO_LIB);
    return nullptr;
  }
  int ia5org = 0;
  for (int i = 0; i < num; ++i) {
    const CONF_VALUE *cnf = sk_CONF_VALUE_value(vals.get(), i);
    // Items are bare names, so one parsed with a value, such as "1.2.3:x", is refused.
    if (cnf->value != nullptr || cnf->name == nullptr) {
      ERR_raise_data(ERR_LIB_X509V3, X509V3_R_INVALID_POLICY_IDENTIFIER, "name=%s, value=%s",
                     cnf->name != nullptr ? cnf->name : "",
                     cnf->value != nullptr ? cnf->value : "");
      return nullptr;
    }
    POLICYINFO *pol = nullptr;
    if (std::strcmp(cnf->name, "ia5org") == 0) {
      // Affects only the sections after it: "ia5org,@pol" stores the organization as an IA5String,
      // "@pol,ia5org" as a VisibleString.
      ia5org = 1;
      continue;
    }
    if (cnf->name[0] == '@') {
      ConfList *polsect = X509V3_get_section(ctx, cnf->name + 1);
      if (polsect == nullptr) {
        ERR_raise_data(ERR_LIB_X509V3, X509V3_R_INVALID_SECTION, "%s", cnf->name);
        return nullptr;
      }
      pol = policy_section(ctx, polsect, ia5org);
      X509V3_section_free(ctx, polsect);
      if (pol == nullptr) return nullptr;
    } else {
      ASN1_OBJECT *obj = OBJ_txt2obj(cnf->name, 0);
      if (obj == nullptr) {
        ERR_raise_data(ERR_LIB_X509V3, X509V3_R_INVALID_OBJECT_IDENTIFIER, "%s", cnf->name);
        return nullptr;
      }
      pol = POLICYINFO_new();
      if (pol == nullptr) {
        ASN1_OBJECT_free(obj);
        ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
        return nullptr;
      }
      // The identifier was parsed before the policy was made, hence the separate free above; from
      // here on the policy owns it.
      ASN1_OBJECT_free(pol->policyid);
      pol->policyid = obj;
    }
    if (!sk_POLICYINFO_push(pols.get(), pol)) {
      POLICYINFO_free(pol);
      ERR_raise(ERR_LIB_X509V3, ERR_R_CRYPTO_LIB);
      return nullptr;
    }
  }
  return pols.release();
}
