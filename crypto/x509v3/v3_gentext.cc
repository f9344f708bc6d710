// General names from configuration text: the nine kinds chosen by a pair's
// name, directory names from a section and other names from a generator
// string.
#include <cstring>

#include "include/internal/x509v3_ipaddr.h"
#include "crypto/x509v3/v3_local.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

namespace {

using OwnedName = krvn::Owned<GENERAL_NAME, GENERAL_NAME_free>;
using OwnedDn = krvn::Owned<X509_NAME, X509_NAME_free>;

int do_othername(GENERAL_NAME *gen, const char *value, X509V3_CTX *ctx) {
  const char *semi = std::strchr(value, ';');
  if (semi == nullptr) return 0;
  char *oid_text = KRVN_strndup(value, static_cast<size_t>(semi - value));
  if (oid_text == nullptr) return 0;
  ASN1_OBJECT *oid = OBJ_txt2obj(oid_text, 0);
  KRVN_free(oid_text);
  if (oid == nullptr) return 0;
  ASN1_TYPE *val = ASN1_generate_v3(semi + 1, ctx);
  if (val == nullptr || !GENERAL_NAME_set0_othername(gen, oid, val)) {
    ASN1_TYPE_free(val);
    ASN1_OBJECT_free(oid);
    return 0;
  }
  return 1;
}

int do_dirname(GENERAL_NAME *gen, const char *value, X509V3_CTX *ctx) {
  OwnedDn nm(X509_NAME_new());
  if (!nm) return 0;
  KORVANE_STACK_OF(CONF_VALUE) *sk = X509V3_get_section(ctx, value);
  if (sk == nullptr) {
    ERR_raise_data(ERR_LIB_X509V3, X509V3_R_SECTION_NOT_FOUND, "section=%s", value);
    return 0;
  }
  const int ok = X509V3_NAME_from_section(nm.get(), sk, MBSTRING_ASC);
  X509V3_section_free(ctx, sk);
  if (!ok) return 0;
  gen->d.directoryName = nm.release();
  return 1;
}

bool is_separator(char c) { return c == ':' || c == ',' || c == '.'; }

}  // namespace

extern "C" GENERAL_NAME *a2i_GENERAL_NAME(GENERAL_NAME *out, const X509V3_EXT_METHOD *method,
                                          X509V3_CTX *ctx, int gen_type, const char *value,
                                          int is_nc) {
  (void)method;
  if (value == nullptr) {
    ERR_raise(ERR_LIB_X509V3, X509V3_R_MISSING_VALUE);
    return nullptr;
  }
  OwnedName made;
  GENERAL_NAME *gen = out;
  if (gen == nullptr) {
    made.reset(GENERAL_NAME_new());
    if (!made) {
      ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
      return nullptr;
    }
    gen = made.get();
  }
  switch (gen_type) {
    case GEN_URI:
    case GEN_EMAIL:
    case GEN_DNS: {
      ASN1_IA5STRING *s = ASN1_IA5STRING_new();
      if (s == nullptr || !ASN1_STRING_set(s, value, static_cast<int>(std::strlen(value)))) {
        ASN1_IA5STRING_free(s);
        ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
        return nullptr;
      }
      gen->d.ia5 = s;
      break;
    }
    case GEN_RID: {
      ASN1_OBJECT *obj = OBJ_txt2obj(value, 0);
      if (obj == nullptr) {
        ERR_raise_data(ERR_LIB_X509V3, X509V3_R_BAD_OBJECT, "value=%s", value);
        return nullptr;
      }
      gen->d.rid = obj;
      break;
    }
    case GEN_IPADD:
      gen->d.ip = is_nc ? a2i_IPADDRESS_NC(value) : a2i_IPADDRESS(value);
      if (gen->d.ip == nullptr) {
        ERR_raise_data(ERR_LIB_X509V3, X509V3_R_BAD_IP_ADDRESS, "value=%s", value);
        return nullptr;
      }
      break;
    case GEN_DIRNAME:
      if (!do_dirname(gen, value, ctx)) {
        ERR_raise(ERR_LIB_X509V3, X509V3_R_DIRNAME_ERROR);
        return nullptr;
      }
      break;
    case GEN_OTHERNAME:
      if (!do_othername(gen, value, ctx)) {
        ERR_raise(ERR_LIB_X509V3, X509V3_R_OTHERNAME_ERROR);
        return nullptr;
      }
      break;
    default:
      ERR_raise(ERR_LIB_X509V3, X509V3_R_UNSUPPORTED_TYPE);
      return nullptr;
  }
  gen->type = gen_type;
  made.release();
  return gen;
}

extern "C" GENERAL_NAME *v2i_GENERAL_NAME_ex(GENERAL_NAME *out, const X509V3_EXT_METHOD *method,
                                             X509V3_CTX *ctx, CONF_VALUE *cnf, int is_nc) {
  static constexpr struct {
    const char *name;
    int type;
  } kKinds[] = {{"email", GEN_EMAIL}, {"URI", GEN_URI},         {"DNS", GEN_DNS},
                {"RID", GEN_RID},     {"IP", GEN_IPADD},        {"dirName", GEN_DIRNAME},
                {"otherName", GEN_OTHERNAME}};
  const char *value = cnf->value;
  if (value == nullptr) {
    ERR_raise(ERR_LIB_X509V3, X509V3_R_MISSING_VALUE);
    return nullptr;
  }
  for (const auto &k : kKinds)
    if (v3_name_cmp(cnf->name, k.name) == 0)
      return a2i_GENERAL_NAME(out, method, ctx, k.type, value, is_nc);
  ERR_raise_data(ERR_LIB_X509V3, X509V3_R_UNSUPPORTED_OPTION, "name=%s", cnf->name);
  return nullptr;
}

extern "C" GENERAL_NAME *v2i_GENERAL_NAME(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                                          CONF_VALUE *cnf) {
  return v2i_GENERAL_NAME_ex(nullptr, method, ctx, cnf, 0);
}

extern "C" GENERAL_NAMES *v2i_GENERAL_NAMES(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                                            KORVANE_STACK_OF(CONF_VALUE) *nval) {
  const int num = sk_CONF_VALUE_num(nval);
  GENERAL_NAMES *gens = sk_GENERAL_NAME_new_reserve(nullptr, num);
  if (gens == nullptr) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_CRYPTO_LIB);
    return nullptr;
  }
  for (int i = 0; i < num; ++i) {
    GENERAL_NAME *gen = v2i_GENERAL_NAME(method, ctx, sk_CONF_VALUE_value(nval, i));
    if (gen == nullptr) {
      sk_GENERAL_NAME_pop_free(gens, GENERAL_NAME_free);
      return nullptr;
    }
    sk_GENERAL_NAME_push(gens, gen);  // room reserved above
  }
  return gens;
}

extern "C" int X509V3_NAME_from_section(X509_NAME *nm, const KORVANE_STACK_OF(CONF_VALUE) *dn_sk,
                                        unsigned long chtype) {
  if (nm == nullptr) return 0;
  for (int i = 0; i < sk_CONF_VALUE_num(dn_sk); ++i) {
    const CONF_VALUE *v = sk_CONF_VALUE_value(dn_sk, i);
    const char *type = v->name;
    // A prefix such as "1." lets several lines name the same attribute.
    for (const char *p = type; *p != '\0'; ++p) {
      if (is_separator(*p)) {
        if (p[1] != '\0') type = p + 1;
        break;
      }
    }
    int mval = 0;
    if (*type == '+') {
      mval = -1;
      ++type;
    }
    if (!X509_NAME_add_entry_by_txt(nm, type, static_cast<int>(chtype),
                                    reinterpret_cast<const unsigned char *>(v->value), -1, -1,
                                    mval))
      return 0;
  }
  return 1;
}
