// Distinguished names in DER: the entry item, the extern name item that
// turns the nested SEQUENCE OF SET OF form into a flat entry list and back,
// and the canonical encoding built beside the DER bytes, so that names
// compare with one byte comparison and no allocation.
#include <climits>
#include <cstring>

#include "crypto/asn1/item_funcs.h"
#include "include/internal/ctype.h"
#include "include/internal/err.h"
#include "include/internal/x509_name.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/buffer.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"

namespace {

// A name is never decoded from more input than this.
constexpr long kMaxNameInput = 1024L * 1024L;

// UTF8String, BMPString, UniversalString, PrintableString, T61String,
// IA5String and VisibleString: the string types that canonicalise as text.
constexpr unsigned long kCanonTextTypes = 0x2956UL;

const ASN1_TEMPLATE kEntryFields[] = {
    KRVN_ASN1_TT(0, 0, X509_NAME_ENTRY, object, ASN1_OBJECT),
    KRVN_ASN1_TT(0, 0, X509_NAME_ENTRY, value, ASN1_PRINTABLE),
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(X509_NAME_ENTRY, X509_NAME_ENTRY, kEntryFields, nullptr)
KRVN_ITEM_FUNCS(X509_NAME_ENTRY)

extern "C" X509_NAME_ENTRY *X509_NAME_ENTRY_dup(const X509_NAME_ENTRY *a) {
  return static_cast<X509_NAME_ENTRY *>(ASN1_item_dup(X509_NAME_ENTRY_it(), a));
}

// The nested form the codec reads and writes: one SET OF entries per RDN,
// the RDNs in a SEQUENCE OF. Only this file uses them.
namespace {

const ASN1_TEMPLATE kRdnTemplate =
    KRVN_ASN1_TT_ITEM(ASN1_TFLG_SET_OF, 0, "RDNS", X509_NAME_ENTRY);

}  // namespace

KRVN_ASN1_ITEM_TEMPLATE_ITEM(X509_NAME_ENTRIES, kRdnTemplate)

namespace {

const ASN1_TEMPLATE kRdnSequenceTemplate =
    KRVN_ASN1_TT_ITEM(ASN1_TFLG_SEQUENCE_OF, 0, "Name", X509_NAME_ENTRIES);

}  // namespace

KRVN_ASN1_ITEM_TEMPLATE_ITEM(X509_NAME_INTERNAL, kRdnSequenceTemplate)

namespace {

using Rdns = KORVANE_STACK;  // of KORVANE_STACK_OF(X509_NAME_ENTRY)

void free_entry(void *e) { X509_NAME_ENTRY_free(static_cast<X509_NAME_ENTRY *>(e)); }

// Frees the nested list; the entries too only when it still owns them.
void free_rdns(Rdns *rdns, bool with_entries) {
  if (rdns == nullptr) return;
  const int n = KORVANE_sk_num(rdns);
  for (int i = 0; i < n; i++) {
    auto *rdn = static_cast<KORVANE_STACK *>(KORVANE_sk_value(rdns, i));
    if (with_entries)
      KORVANE_sk_pop_free(rdn, free_entry);
    else
      KORVANE_sk_free(rdn);
  }
  KORVANE_sk_free(rdns);
}

// Groups the flat list into RDNs, a new one wherever the RDN number
// changes. make_entry gives each group member: the entry itself (the name
// keeps owning it) or a new one that the groups own (owned).
template <typename MakeEntry>
Rdns *group_rdns(const X509_NAME *name, int lib, MakeEntry make_entry, bool owned) {
  Rdns *rdns = KORVANE_sk_new_null();
  KRVN_RAISE_RETURN_IF(rdns == nullptr, lib, ERR_R_CRYPTO_LIB, nullptr);
  KORVANE_STACK *rdn = nullptr;
  int32_t set = -1;
  const int n = sk_X509_NAME_ENTRY_num(name->entries);
  for (int i = 0; i < n; i++) {
    X509_NAME_ENTRY *entry = sk_X509_NAME_ENTRY_value(name->entries, i);
    if (rdn == nullptr || entry->set != set) {
      rdn = KORVANE_sk_new_null();
      if (rdn == nullptr || KORVANE_sk_push(rdns, rdn) == 0) {
        KORVANE_sk_free(rdn);
        free_rdns(rdns, owned);
        KRVN_RAISE_RETURN(lib, ERR_R_CRYPTO_LIB, nullptr);
      }
      set = entry->set;
    }
    X509_NAME_ENTRY *member = make_entry(entry);
    if (member == nullptr) {
      free_rdns(rdns, owned);
      return nullptr;
    }
    if (KORVANE_sk_push(rdn, member) == 0) {
      if (member != entry) X509_NAME_ENTRY_free(member);
      free_rdns(rdns, owned);
      KRVN_RAISE_RETURN(lib, ERR_R_CRYPTO_LIB, nullptr);
    }
  }
  return rdns;
}

int rdns_i2d(Rdns *rdns, unsigned char **out, const ASN1_ITEM *it) {
  const ASN1_VALUE *v = reinterpret_cast<const ASN1_VALUE *>(rdns);
  return ASN1_item_ex_i2d(&v, out, it, -1, 0);
}

bool is_space(unsigned char c) { return krvn_ctype_check(c, CTYPE_MASK_space) != 0; }

// A text value becomes UTF-8 without leading and trailing white space,
// each inner run of it one space and ASCII letters lower case; bytes with
// the top bit set pass unchanged. Other types are copied as they are.
bool canon_value(ASN1_STRING *out, const ASN1_STRING *in) {
  if ((ASN1_tag2bit(in->type) & kCanonTextTypes) == 0) return ASN1_STRING_copy(out, in) != 0;
  unsigned char *utf8 = nullptr;
  const int len = ASN1_STRING_to_UTF8(&utf8, in);
  if (len < 0) return false;
  ASN1_STRING_set0(out, utf8, len);
  out->type = V_ASN1_UTF8STRING;
  if (utf8 == nullptr) return true;
  const unsigned char *from = utf8;
  const unsigned char *end = utf8 + len;
  while (from < end && is_space(*from)) from++;
  while (end > from && is_space(end[-1])) end--;
  unsigned char *to = utf8;
  while (from < end) {
    if ((*from & 0x80) != 0) {
      *to++ = *from++;
    } else if (is_space(*from)) {
      *to++ = ' ';
      while (from < end && is_space(*from)) from++;
    } else {
      *to++ = static_cast<unsigned char>(krvn_tolower(*from++));
    }
  }
  out->length = static_cast<int32_t>(to - utf8);
  return true;
}

X509_NAME_ENTRY *canon_entry(const X509_NAME_ENTRY *entry) {
  X509_NAME_ENTRY *c = X509_NAME_ENTRY_new();
  KRVN_RAISE_RETURN_IF(c == nullptr, ERR_LIB_X509, ERR_R_ASN1_LIB, nullptr);
  c->object = OBJ_dup(entry->object);
  if (c->object == nullptr) {
    X509_NAME_ENTRY_free(c);
    KRVN_RAISE_RETURN(ERR_LIB_X509, ERR_R_OBJ_LIB, nullptr);
  }
  if (c->value == nullptr) c->value = ASN1_STRING_new();
  if (c->value == nullptr || entry->value == nullptr || !canon_value(c->value, entry->value)) {
    X509_NAME_ENTRY_free(c);
    return nullptr;
  }
  return c;
}

// The concatenated DER of each RDN's canonical SET, without an outer header.
int canon_i2d(Rdns *rdns, unsigned char **out) {
  int len = 0;
  const int n = KORVANE_sk_num(rdns);
  for (int i = 0; i < n; i++) {
    const int one = rdns_i2d(static_cast<Rdns *>(KORVANE_sk_value(rdns, i)), out,
                             X509_NAME_ENTRIES_it());
    if (one < 0 || len > INT_MAX - one) return -1;
    len += one;
  }
  return len;
}

int x509_name_canon(X509_NAME *a) {
  KRVN_free(a->canon_enc);
  a->canon_enc = nullptr;
  a->canon_enclen = 0;
  if (sk_X509_NAME_ENTRY_num(a->entries) == 0) return 1;
  Rdns *rdns = group_rdns(a, ERR_LIB_X509, canon_entry, true);
  if (rdns == nullptr) return 0;
  int ok = 0;
  const int len = canon_i2d(rdns, nullptr);
  if (len > 0) {
    auto *block = static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(len)));
    if (block != nullptr) {
      unsigned char *p = block;
      canon_i2d(rdns, &p);
      a->canon_enc = block;
      a->canon_enclen = len;
      ok = 1;
    }
  }
  free_rdns(rdns, true);
  return ok;
}

// Re-encodes the entries into the kept DER bytes; the length or -1.
int x509_name_encode(X509_NAME *a) {
  Rdns *rdns = group_rdns(a, ERR_LIB_ASN1, [](X509_NAME_ENTRY *e) { return e; }, false);
  if (rdns == nullptr) return -1;
  const int len = rdns_i2d(rdns, nullptr, X509_NAME_INTERNAL_it());
  if (len < 0) {
    free_rdns(rdns, false);
    return len;
  }
  if (BUF_MEM_grow(a->bytes, static_cast<uint32_t>(len)) != static_cast<uint32_t>(len)) {
    free_rdns(rdns, false);
    KRVN_RAISE_RETURN(ERR_LIB_ASN1, ERR_R_BUF_LIB, -1);
  }
  auto *p = reinterpret_cast<unsigned char *>(a->bytes->data);
  rdns_i2d(rdns, &p, X509_NAME_INTERNAL_it());
  free_rdns(rdns, false);
  a->modified = 0;
  return len;
}

int x509_name_ex_new(ASN1_VALUE **val, const ASN1_ITEM *) {
  auto *name = static_cast<X509_NAME *>(KRVN_zalloc(sizeof(X509_NAME)));
  if (name == nullptr) return 0;
  name->entries = sk_X509_NAME_ENTRY_new_null();
  if (name->entries == nullptr) {
    KRVN_free(name);
    KRVN_RAISE_RETURN(ERR_LIB_ASN1, ERR_R_CRYPTO_LIB, 0);
  }
  name->bytes = BUF_MEM_new();
  if (name->bytes == nullptr) {
    sk_X509_NAME_ENTRY_free(name->entries);
    KRVN_free(name);
    KRVN_RAISE_RETURN(ERR_LIB_ASN1, ERR_R_BUF_LIB, 0);
  }
  name->modified = 1;
  *val = reinterpret_cast<ASN1_VALUE *>(name);
  return 1;
}

void x509_name_ex_free(ASN1_VALUE **pval, const ASN1_ITEM *) {
  if (pval == nullptr || *pval == nullptr) return;
  auto *name = reinterpret_cast<X509_NAME *>(*pval);
  BUF_MEM_free(name->bytes);
  sk_X509_NAME_ENTRY_pop_free(name->entries, X509_NAME_ENTRY_free);
  KRVN_free(name->canon_enc);
  KRVN_free(name);
  *pval = nullptr;
}

// Moves the decoded entries into a new name, numbering each by its RDN.
X509_NAME *name_from_rdns(Rdns *rdns, const unsigned char *der, long der_len) {
  ASN1_VALUE *v = nullptr;
  if (x509_name_ex_new(&v, nullptr) == 0) return nullptr;
  auto *name = reinterpret_cast<X509_NAME *>(v);
  const auto len = static_cast<uint32_t>(der_len);
  bool ok = BUF_MEM_grow(name->bytes, len) == len;
  if (ok) memcpy(name->bytes->data, der, len);
  const int n = KORVANE_sk_num(rdns);
  for (int i = 0; ok && i < n; i++) {
    auto *rdn = static_cast<KORVANE_STACK *>(KORVANE_sk_value(rdns, i));
    const int m = KORVANE_sk_num(rdn);
    for (int j = 0; ok && j < m; j++) {
      auto *entry = static_cast<X509_NAME_ENTRY *>(KORVANE_sk_value(rdn, j));
      entry->set = i;
      ok = sk_X509_NAME_ENTRY_push(name->entries, entry) != 0;
      if (ok) KORVANE_sk_set(rdn, j, nullptr);
    }
  }
  if (ok) ok = x509_name_canon(name) != 0;
  if (!ok) {
    x509_name_ex_free(&v, nullptr);
    return nullptr;
  }
  name->modified = 0;
  return name;
}

int x509_name_ex_d2i(ASN1_VALUE **val, const unsigned char **in, long len, const ASN1_ITEM *,
                     int tag, int aclass, char opt, ASN1_TLC *ctx) {
  if (len > kMaxNameInput) len = kMaxNameInput;
  const unsigned char *p = *in;
  ASN1_VALUE *nested = nullptr;
  const int ret = ASN1_item_ex_d2i(&nested, &p, len, X509_NAME_INTERNAL_it(), tag, aclass, opt, ctx);
  if (ret <= 0) return ret;
  x509_name_ex_free(val, nullptr);
  auto *rdns = reinterpret_cast<Rdns *>(nested);
  X509_NAME *name = name_from_rdns(rdns, *in, p - *in);
  // Entries moved into the name left null slots behind.
  free_rdns(rdns, true);
  KRVN_RAISE_RETURN_IF(name == nullptr, ERR_LIB_ASN1, ERR_R_NESTED_ASN1_ERROR, 0);
  *val = reinterpret_cast<ASN1_VALUE *>(name);
  *in = p;
  return ret;
}

int x509_name_ex_i2d(const ASN1_VALUE **val, unsigned char **out, const ASN1_ITEM *, int, int) {
  // The kept encodings are a cache: bringing them up to date changes no
  // entry, so a name handed in as const may refresh them.
  auto *name = reinterpret_cast<X509_NAME *>(const_cast<ASN1_VALUE *>(*val));
  if (name->modified != 0) {
    const int len = x509_name_encode(name);
    if (len < 0) return len;
    if (x509_name_canon(name) == 0) return -1;
  }
  const auto len = static_cast<int>(name->bytes->length);
  if (out != nullptr) {
    memcpy(*out, name->bytes->data, static_cast<size_t>(len));
    *out += len;
  }
  return len;
}

// An empty name prints nothing, which is not a failure.
int x509_name_ex_print(BIO *out, const ASN1_VALUE **pval, int indent, const char *,
                       const ASN1_PCTX *pctx) {
  const auto *name = reinterpret_cast<const X509_NAME *>(*pval);
  if (X509_NAME_print_ex(out, name, indent, ASN1_PCTX_get_nm_flags(pctx)) < 0) return 0;
  return 2;
}

const ASN1_EXTERN_FUNCS kNameFuncs = {
    nullptr,           x509_name_ex_new, x509_name_ex_free, nullptr, x509_name_ex_d2i,
    x509_name_ex_i2d, x509_name_ex_print, nullptr,          nullptr,
};

}  // namespace

KRVN_ASN1_EXTERN_ITEM(X509_NAME, &kNameFuncs)
KRVN_ITEM_FUNCS(X509_NAME)

extern "C" {

X509_NAME *X509_NAME_dup(const X509_NAME *a) {
  return static_cast<X509_NAME *>(ASN1_item_dup(X509_NAME_it(), a));
}

int X509_NAME_get0_der(const X509_NAME *nm, const unsigned char **pder, size_t *pderlen) {
  if (nm == nullptr || i2d_X509_NAME(nm, nullptr) <= 0) return 0;
  if (pder != nullptr) *pder = reinterpret_cast<const unsigned char *>(nm->bytes->data);
  if (pderlen != nullptr) *pderlen = nm->bytes->length;
  return 1;
}

int X509_NAME_set_copy(X509_NAME **xn, const X509_NAME *name) {
  if (xn == nullptr) return 0;
  if (*xn == name) return *xn != nullptr ? 1 : 0;
  X509_NAME *copy = X509_NAME_dup(name);
  if (copy == nullptr) return 0;
  X509_NAME_free(*xn);
  *xn = copy;
  return 1;
}

}  // extern "C"
