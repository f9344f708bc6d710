// General names as name/value pairs and as one line of text.
#include <cstdio>
#include <cstring>

#include "include/internal/x509v3_ipaddr.h"
#include "crypto/x509v3/v3_local.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

namespace {

constexpr int kNidMsUpn = 649;
constexpr int kNidSmtpUtf8Mailbox = 1208;
constexpr int kNidXmppAddr = 1209;
constexpr int kNidDnsSrv = 1210;
constexpr int kNidNaiRealm = 1211;

// The other names the text forms know, with the string type their value
// must have.
struct KnownOther {
  int nid;
  int type;
  const char *label;
};
constexpr KnownOther kKnownOthers[] = {
    {kNidMsUpn, V_ASN1_UTF8STRING, "UPN"},
    {kNidSmtpUtf8Mailbox, V_ASN1_UTF8STRING, "SmtpUTF8Mailbox"},
    {kNidXmppAddr, V_ASN1_UTF8STRING, "XmppAddr"},
    {kNidDnsSrv, V_ASN1_IA5STRING, "SRVName"},
    {kNidNaiRealm, V_ASN1_UTF8STRING, "NAIRealm"},
};

const KnownOther *known_other(const OTHERNAME *other) {
  const int nid = OBJ_obj2nid(other->type_id);
  for (const auto &k : kKnownOthers)
    if (k.nid == nid) return &k;
  return nullptr;
}

using ConfList = KORVANE_STACK_OF(CONF_VALUE);

int add_string(const char *name, const ASN1_STRING *s, ConfList **list) {
  return x509v3_add_len_value_uchar(name, ASN1_STRING_get0_data(s),
                                    static_cast<size_t>(ASN1_STRING_length(s)), list);
}

int add_othername(const OTHERNAME *other, ConfList **list) {
  const ASN1_TYPE *v = other->value;
  if (const KnownOther *k = known_other(other)) {
    if (v == nullptr || v->type != k->type) return 0;
    char name[48];
    std::snprintf(name, sizeof name, "othername: %s", k->label);
    return add_string(name, v->value.asn1_string, list);
  }
  char oid[128];
  char name[sizeof oid + 16];
  if (i2t_ASN1_OBJECT(oid, sizeof oid, other->type_id) > 0)
    std::snprintf(name, sizeof name, "othername: %s", oid);
  else
    std::snprintf(name, sizeof name, "othername");
  if (v != nullptr && (v->type == V_ASN1_IA5STRING || v->type == V_ASN1_UTF8STRING))
    return add_string(name, v->value.asn1_string, list);
  return X509V3_add_value(name, "<unsupported>", list);
}

int add_ip(const ASN1_OCTET_STRING *ip, ConfList **list) {
  char *text = krvn_ipaddr_to_asc(ASN1_STRING_get0_data(ip), ASN1_STRING_length(ip));
  if (text == nullptr) return 0;
  const int ok = X509V3_add_value("IP Address", text, list);
  KRVN_free(text);
  return ok;
}

int add_name(const GENERAL_NAME *gen, ConfList **list) {
  char buf[256];
  switch (gen->type) {
    case GEN_OTHERNAME:
      return add_othername(gen->d.otherName, list);
    case GEN_X400:
      return X509V3_add_value("X400Name", "<unsupported>", list);
    case GEN_EDIPARTY:
      return X509V3_add_value("EdiPartyName", "<unsupported>", list);
    case GEN_EMAIL:
      return add_string("email", gen->d.ia5, list);
    case GEN_DNS:
      return add_string("DNS", gen->d.ia5, list);
    case GEN_URI:
      return add_string("URI", gen->d.ia5, list);
    case GEN_DIRNAME:
      if (X509_NAME_oneline(gen->d.dirn, buf, sizeof buf) == nullptr) return 0;
      return X509V3_add_value("DirName", buf, list);
    case GEN_IPADD:
      return add_ip(gen->d.ip, list);
    case GEN_RID:
      i2t_ASN1_OBJECT(buf, sizeof buf, gen->d.rid);
      return X509V3_add_value("Registered ID", buf, list);
    default:
      return 0;
  }
}

int print_othername(BIO *out, const OTHERNAME *other) {
  const KnownOther *k = known_other(other);
  const ASN1_TYPE *v = other->value;
  if (k == nullptr || v == nullptr || v->type != k->type)
    return BIO_printf(out, "othername:<unsupported>") >= 0;
  const ASN1_STRING *s = v->value.asn1_string;
  return BIO_printf(out, "othername:%s:%.*s", k->label, ASN1_STRING_length(s),
                    reinterpret_cast<const char *>(ASN1_STRING_get0_data(s))) >= 0;
}

}  // namespace

extern "C" KORVANE_STACK_OF(CONF_VALUE) *i2v_GENERAL_NAME(const X509V3_EXT_METHOD *method,
                                                          const GENERAL_NAME *gen,
                                                          KORVANE_STACK_OF(CONF_VALUE) *ret) {
  (void)method;
  return add_name(gen, &ret) ? ret : nullptr;
}

extern "C" KORVANE_STACK_OF(CONF_VALUE) *i2v_GENERAL_NAMES(const X509V3_EXT_METHOD *method,
                                                           const GENERAL_NAMES *gens,
                                                           KORVANE_STACK_OF(CONF_VALUE) *extlist) {
  ConfList *list = extlist;
  for (int i = 0; i < sk_GENERAL_NAME_num(gens); ++i) {
    ConfList *got = i2v_GENERAL_NAME(method, sk_GENERAL_NAME_value(gens, i), list);
    if (got == nullptr) {
      if (extlist == nullptr) sk_CONF_VALUE_pop_free(list, X509V3_conf_free);
      return nullptr;
    }
    list = got;
  }
  if (list == nullptr) return sk_CONF_VALUE_new_null();
  return list;
}

extern "C" int GENERAL_NAME_print_text(BIO *out, const GENERAL_NAME *gen) {
  switch (gen->type) {
    case GEN_OTHERNAME:
      return print_othername(out, gen->d.otherName);
    case GEN_X400:
      BIO_printf(out, "X400Name:<unsupported>");
      return 1;
    case GEN_EDIPARTY:
      BIO_printf(out, "EdiPartyName:<unsupported>");
      return 1;
    case GEN_EMAIL:
      BIO_printf(out, "email:");
      ASN1_STRING_print(out, gen->d.ia5);
      return 1;
    case GEN_DNS:
      BIO_printf(out, "DNS:");
      ASN1_STRING_print(out, gen->d.ia5);
      return 1;
    case GEN_URI:
      BIO_printf(out, "URI:");
      ASN1_STRING_print(out, gen->d.ia5);
      return 1;
    case GEN_DIRNAME:
      BIO_printf(out, "DirName:");
      X509_NAME_print_ex(out, gen->d.dirn, 0, 0x82031FUL);
      return 1;
    case GEN_IPADD: {
      char *text = krvn_ipaddr_to_asc(ASN1_STRING_get0_data(gen->d.ip), ASN1_STRING_length(gen->d.ip));
      if (text == nullptr) return 0;
      BIO_printf(out, "IP Address:%s", text);
      KRVN_free(text);
      return 1;
    }
    case GEN_RID:
      BIO_printf(out, "Registered ID:");
      i2a_ASN1_OBJECT(out, gen->d.rid);
      return 1;
    default:
      return 1;
  }
}

extern "C" int GENERAL_NAMES_print(BIO *out, const GENERAL_NAMES *gens, int indent) {
  for (int i = 0; i < sk_GENERAL_NAME_num(gens); ++i) {
    if (i > 0) BIO_puts(out, "\n");
    BIO_printf(out, "%*s", indent + 2, "");
    GENERAL_NAME_print_text(out, sk_GENERAL_NAME_value(gens, i));
  }
  return 1;
}
