// Distinguished names in DER: the entry item, the extern name item that
// turns the nested SEQUENCE OF SET OF form into a flat entry list and back,
// and the canonical encoding built beside the DER bytes, so that names
// compare with one byte comparison and no allocation.
#include <algorithm>
#include <climits>
#include <cstring>

#include "include/internal/asn1_item_funcs.h"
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

// What the entry item frees, in its order, without walking its descriptor:
// a name frees every entry it holds this way.
void free_entry(void *e) {
  auto *entry = static_cast<X509_NAME_ENTRY *>(e);
  if (entry == nullptr) return;
  ASN1_STRING_free(entry->value);
  ASN1_OBJECT_free(entry->object);
  KRVN_free(entry);
}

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
// changes; the name keeps owning the entries.
Rdns *group_rdns(const X509_NAME *name) {
  Rdns *rdns = KORVANE_sk_new_null();
  KRVN_RAISE_RETURN_IF(rdns == nullptr, ERR_LIB_ASN1, ERR_R_CRYPTO_LIB, nullptr);
  KORVANE_STACK *rdn = nullptr;
  int32_t set = -1;
  const int n = sk_X509_NAME_ENTRY_num(name->entries);
  for (int i = 0; i < n; i++) {
    X509_NAME_ENTRY *entry = sk_X509_NAME_ENTRY_value(name->entries, i);
    if (rdn == nullptr || entry->set != set) {
      rdn = KORVANE_sk_new_null();
      if (rdn == nullptr || KORVANE_sk_push(rdns, rdn) == 0) {
        KORVANE_sk_free(rdn);
        free_rdns(rdns, false);
        KRVN_RAISE_RETURN(ERR_LIB_ASN1, ERR_R_CRYPTO_LIB, nullptr);
      }
      set = entry->set;
    }
    if (KORVANE_sk_push(rdn, entry) == 0) {
      free_rdns(rdns, false);
      KRVN_RAISE_RETURN(ERR_LIB_ASN1, ERR_R_CRYPTO_LIB, nullptr);
    }
  }
  return rdns;
}

int rdns_i2d(Rdns *rdns, unsigned char **out, const ASN1_ITEM *it) {
  const ASN1_VALUE *v = reinterpret_cast<const ASN1_VALUE *>(rdns);
  return ASN1_item_ex_i2d(&v, out, it, -1, 0);
}

// White space of the canonical form: the characters 9 to 13 and 32.
bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Writes the canonical text of UTF-8 bytes to `to` (or only counts it when
// `to` is null): no leading or trailing white space, each inner run of it
// one space, ASCII letters lower case, bytes with the top bit set unchanged.
// Writing in place is safe: the text never grows.
size_t canon_text(const unsigned char *from, size_t len, unsigned char *to) {
  const unsigned char *end = from + len;
  while (from < end && is_space(*from)) from++;
  while (end > from && is_space(end[-1])) end--;
  size_t n = 0;
  while (from < end) {
    unsigned char c = *from++;
    if (is_space(c)) {
      c = ' ';
      while (is_space(*from)) from++;  // the run ends before `end`
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<unsigned char>(c | 0x20);
    }
    if (to != nullptr) to[n] = c;
    n++;
  }
  return n;
}

bool is_canon_text_type(int type) { return (ASN1_tag2bit(type) & kCanonTextTypes) != 0; }

// A text value becomes its canonical UTF-8 text; other types are copied as
// they are.
bool canon_value(ASN1_STRING *out, const ASN1_STRING *in) {
  if (!is_canon_text_type(in->type)) return ASN1_STRING_copy(out, in) != 0;
  unsigned char *utf8 = nullptr;
  const int len = ASN1_STRING_to_UTF8(&utf8, in);
  if (len < 0) return false;
  ASN1_STRING_set0(out, utf8, len);
  out->type = V_ASN1_UTF8STRING;
  if (utf8 != nullptr)
    out->length = static_cast<int32_t>(canon_text(utf8, static_cast<size_t>(len), utf8));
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

// The canonical encoding as it is written: a block that grows on demand.
struct CanonOut {
  unsigned char *data = nullptr;
  size_t len = 0;
  size_t cap = 0;
};

// Room for `more` bytes past the end; false when the total would pass
// what a canonical length can hold, or memory runs out.
bool canon_reserve(CanonOut *out, size_t more) {
  if (more > static_cast<size_t>(INT_MAX) - out->len) return false;
  const size_t need = out->len + more;
  if (need <= out->cap) return true;
  size_t cap = out->cap < 64 ? 64 : out->cap;
  while (cap < need) cap = cap > static_cast<size_t>(INT_MAX) / 2 ? need : cap * 2;
  auto *grown = static_cast<unsigned char *>(KRVN_realloc(out->data, static_cast<uint32_t>(cap)));
  if (grown == nullptr) return false;
  out->data = grown;
  out->cap = cap;
  return true;
}

// One canonical entry written straight from a text value's UTF-8 bytes:
// SEQUENCE { OID, UTF8String }, as the entry item would encode it.
bool canon_text_entry_out(CanonOut *out, const ASN1_OBJECT *oid, const unsigned char *utf8,
                          size_t utf8_len) {
  // Where even the uncut text leaves every length in one octet, the
  // headers' places are known before the text is, so it is written once.
  const size_t oid_len = static_cast<size_t>(oid->length);
  if (oid_len + utf8_len < 0x80 - 4) {
    if (!canon_reserve(out, 6 + oid_len + utf8_len)) return false;
    unsigned char *p = out->data + out->len;
    p[2] = V_ASN1_OBJECT;
    p[3] = static_cast<unsigned char>(oid_len);
    memcpy(p + 4, oid->data, oid_len);
    const size_t text_len = canon_text(utf8, utf8_len, p + 6 + oid_len);
    p[0] = V_ASN1_SEQUENCE | V_ASN1_CONSTRUCTED;
    p[1] = static_cast<unsigned char>(4 + oid_len + text_len);
    p[4 + oid_len] = V_ASN1_UTF8STRING;
    p[5 + oid_len] = static_cast<unsigned char>(text_len);
    out->len += 6 + oid_len + text_len;
    return true;
  }
  const size_t text_len = canon_text(utf8, utf8_len, nullptr);
  if (text_len > static_cast<size_t>(INT_MAX) / 2) return false;
  const int oid_size = ASN1_object_size(0, oid->length, V_ASN1_OBJECT);
  const int value_size = ASN1_object_size(0, static_cast<int>(text_len), V_ASN1_UTF8STRING);
  if (oid_size < 0 || value_size < 0 || oid_size > INT_MAX - value_size) return false;
  const int size = ASN1_object_size(1, oid_size + value_size, V_ASN1_SEQUENCE);
  if (size < 0 || !canon_reserve(out, static_cast<size_t>(size))) return false;
  unsigned char *p = out->data + out->len;
  ASN1_put_object(&p, 1, oid_size + value_size, V_ASN1_SEQUENCE, V_ASN1_UNIVERSAL);
  ASN1_put_object(&p, 0, oid->length, V_ASN1_OBJECT, V_ASN1_UNIVERSAL);
  memcpy(p, oid->data, static_cast<size_t>(oid->length));
  p += oid->length;
  ASN1_put_object(&p, 0, static_cast<int>(text_len), V_ASN1_UTF8STRING, V_ASN1_UNIVERSAL);
  canon_text(utf8, utf8_len, p);
  out->len += static_cast<size_t>(size);
  return true;
}

// Bytes that UTF-8 conversion leaves as they are: ASCII in a type whose
// characters are single bytes or UTF-8.
bool is_ascii_text(const ASN1_STRING *v) {
  const int t = v->type;
  if (t != V_ASN1_UTF8STRING && t != V_ASN1_PRINTABLESTRING && t != V_ASN1_IA5STRING &&
      t != V_ASN1_T61STRING && t != V_ASN1_VISIBLESTRING)
    return false;
  for (int i = 0; i < v->length; i++)
    if ((v->data[i] & 0x80) != 0) return false;
  return true;
}

// Appends one entry's canonical encoding. Text values with an OID are
// written directly (plain ASCII needs no conversion); anything else goes
// through a canonical entry record and the entry item.
bool canon_entry_out(CanonOut *out, const X509_NAME_ENTRY *entry) {
  const ASN1_STRING *v = entry->value;
  const ASN1_OBJECT *oid = entry->object;
  const bool direct = v != nullptr && oid != nullptr && oid->data != nullptr && oid->length > 0 &&
                      is_canon_text_type(v->type);
  if (direct && is_ascii_text(v))
    return canon_text_entry_out(out, oid, v->data, static_cast<size_t>(v->length));
  if (direct) {
    unsigned char *utf8 = nullptr;
    const int len = ASN1_STRING_to_UTF8(&utf8, v);
    if (len < 0) return false;
    const bool ok = canon_text_entry_out(out, oid, utf8, static_cast<size_t>(len));
    KRVN_free(utf8);
    return ok;
  }
  X509_NAME_ENTRY *c = canon_entry(entry);
  if (c == nullptr) return false;
  const int size = i2d_X509_NAME_ENTRY(c, nullptr);
  bool ok = size >= 0 && canon_reserve(out, static_cast<size_t>(size));
  if (ok) {
    unsigned char *p = out->data + out->len;
    ok = i2d_X509_NAME_ENTRY(c, &p) == size;
    out->len += static_cast<size_t>(size);
  }
  X509_NAME_ENTRY_free(c);
  return ok;
}

// Where an entry's encoding lies, from the start of its RDN's members.
struct EntrySpan {
  size_t offset;
  size_t length;
};

// DER order of a SET OF: bytewise as unsigned, a prefix first.
bool span_less(const unsigned char *base, const EntrySpan &a, const EntrySpan &b) {
  const size_t n = a.length < b.length ? a.length : b.length;
  const int c = memcmp(base + a.offset, base + b.offset, n);
  return c != 0 ? c < 0 : a.length < b.length;
}

// Puts the `count` entry encodings from `start` on in DER order.
bool canon_sort_set(CanonOut *out, size_t start, const EntrySpan *spans, int count) {
  const size_t len = out->len - start;
  auto *order = static_cast<int *>(KRVN_malloc(static_cast<uint32_t>(sizeof(int) * count)));
  auto *copy = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(len)));
  const bool ok = order != nullptr && copy != nullptr;
  if (ok) {
    memcpy(copy, out->data + start, len);
    // A hostile name may put many thousands of entries in one RDN, so the
    // sort must not be quadratic. Equal encodings are the same bytes, so
    // their order does not matter.
    for (int i = 0; i < count; i++) order[i] = i;
    std::sort(order, order + count, [&](int a, int b) { return span_less(copy, spans[a], spans[b]); });
    unsigned char *p = out->data + start;
    for (int i = 0; i < count; i++) {
      const EntrySpan &s = spans[order[i]];
      memcpy(p, copy + s.offset, s.length);
      p += s.length;
    }
  }
  KRVN_free(order);
  KRVN_free(copy);
  return ok;
}

// Appends the canonical SET of entries [first, first + count) of the name.
bool canon_rdn_out(CanonOut *out, const X509_NAME *a, int first, int count) {
  const size_t start = out->len;
  EntrySpan one;
  EntrySpan *spans = &one;
  if (count > 1) {
    spans = static_cast<EntrySpan *>(KRVN_malloc(static_cast<uint32_t>(sizeof(EntrySpan) * count)));
    KRVN_RAISE_RETURN_IF(spans == nullptr, ERR_LIB_X509, ERR_R_CRYPTO_LIB, false);
  }
  bool ok = true;
  for (int i = 0; ok && i < count; i++) {
    spans[i].offset = out->len - start;
    ok = canon_entry_out(out, sk_X509_NAME_ENTRY_value(a->entries, first + i));
    spans[i].length = out->len - start - spans[i].offset;
  }
  if (ok && count > 1) ok = canon_sort_set(out, start, spans, count);
  if (spans != &one) KRVN_free(spans);
  if (!ok) return false;
  // The SET header goes in front of its members.
  const size_t body = out->len - start;
  if (body > static_cast<size_t>(INT_MAX)) return false;
  const int size = ASN1_object_size(1, static_cast<int>(body), V_ASN1_SET);
  if (size < 0) return false;
  const size_t header = static_cast<size_t>(size) - body;
  if (!canon_reserve(out, header)) return false;
  memmove(out->data + start + header, out->data + start, body);
  unsigned char *p = out->data + start;
  ASN1_put_object(&p, 1, static_cast<int>(body), V_ASN1_SET, V_ASN1_UNIVERSAL);
  out->len += header;
  return true;
}

// The concatenated DER of each RDN's canonical SET, without an outer
// header, written in one pass with no record per entry.
int x509_name_canon(X509_NAME *a) {
  KRVN_free(a->canon_enc);
  a->canon_enc = nullptr;
  a->canon_enclen = 0;
  const int n = sk_X509_NAME_ENTRY_num(a->entries);
  if (n <= 0) return 1;
  CanonOut out;
  bool ok = canon_reserve(&out, a->bytes != nullptr ? a->bytes->length : 0);
  for (int first = 0; ok && first < n;) {
    const int32_t set = sk_X509_NAME_ENTRY_value(a->entries, first)->set;
    int count = 1;
    while (first + count < n && sk_X509_NAME_ENTRY_value(a->entries, first + count)->set == set)
      count++;
    ok = canon_rdn_out(&out, a, first, count);
    first += count;
  }
  if (!ok || out.len == 0) {
    KRVN_free(out.data);
    return 0;
  }
  a->canon_enc = out.data;
  a->canon_enclen = static_cast<int32_t>(out.len);
  return 1;
}

// Re-encodes the entries into the kept DER bytes; the length or -1.
int x509_name_encode(X509_NAME *a) {
  Rdns *rdns = group_rdns(a);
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
  // Every name has its bytes: their record is part of the name's.
  name->bytes = &name->bytes_record;
  name->modified = 1;
  *val = reinterpret_cast<ASN1_VALUE *>(name);
  return 1;
}

void x509_name_ex_free(ASN1_VALUE **pval, const ASN1_ITEM *) {
  if (pval == nullptr || *pval == nullptr) return;
  auto *name = reinterpret_cast<X509_NAME *>(*pval);
  KRVN_clear_free(name->bytes_record.data, name->bytes_record.max);
  KORVANE_sk_pop_free(reinterpret_cast<KORVANE_STACK *>(name->entries), free_entry);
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

// Reads a definite-length header whose identifier octet is `id`, held
// within `len`; false (and nothing raised) for any other form.
bool flat_header(const unsigned char **in, long len, unsigned char id, long *content) {
  const unsigned char *p = *in;
  if (len < 2 || p[0] != id) return false;
  long n = p[1];
  long hdr = 2;
  if (n == 0x81 && len >= 3) {
    n = p[2];
    hdr = 3;
  } else if (n == 0x82 && len >= 4) {
    n = (static_cast<long>(p[2]) << 8) | p[3];
    hdr = 4;
  } else if (n >= 0x80) {
    return false;
  }
  if (n > len - hdr) return false;
  *content = n;
  *in = p + hdr;
  return true;
}

// What reading the common shape came to.
enum class Flat { kRead, kOtherShape, kFailed };

// The common shape, definite lengths and SEQUENCE OF SET OF entry, read
// straight into a new name's flat list with no intermediate lists. Any
// other shape is left to the nested item, which reads and reports on
// everything; that is found at a header, before anything is raised. An
// entry that fails is reported as the nested item reports it.
Flat name_from_flat(const unsigned char **in, long len, ASN1_TLC *ctx, X509_NAME **out) {
  const unsigned char *p = *in;
  long seq_len = 0;
  if (!flat_header(&p, len, V_ASN1_SEQUENCE | V_ASN1_CONSTRUCTED, &seq_len))
    return Flat::kOtherShape;
  const unsigned char *const end = p + seq_len;
  ASN1_VALUE *v = nullptr;
  if (x509_name_ex_new(&v, nullptr) == 0) return Flat::kFailed;
  auto *name = reinterpret_cast<X509_NAME *>(v);
  Flat got = Flat::kRead;
  for (int32_t set = 0; got == Flat::kRead && p < end; set++) {
    long set_len = 0;
    if (!flat_header(&p, end - p, V_ASN1_SET | V_ASN1_CONSTRUCTED, &set_len)) {
      got = Flat::kOtherShape;
      break;
    }
    const unsigned char *const set_end = p + set_len;
    while (p < set_end) {
      // End-of-contents has no place in a definite length: the nested
      // items name that fault.
      if (set_end - p >= 2 && p[0] == 0 && p[1] == 0) {
        got = Flat::kOtherShape;
        break;
      }
      ASN1_VALUE *e = nullptr;
      if (ASN1_item_ex_d2i(&e, &p, set_end - p, X509_NAME_ENTRY_it(), -1, 0, 0, ctx) <= 0) {
        // For the RDN's list; the caller adds the one for the list of RDNs.
        ERR_raise(ERR_LIB_ASN1, ERR_R_NESTED_ASN1_ERROR);
        got = Flat::kFailed;
        break;
      }
      auto *entry = reinterpret_cast<X509_NAME_ENTRY *>(e);
      entry->set = set;
      if (sk_X509_NAME_ENTRY_push(name->entries, entry) == 0) {
        X509_NAME_ENTRY_free(entry);
        ERR_raise(ERR_LIB_ASN1, ERR_R_CRYPTO_LIB);
        got = Flat::kFailed;
        break;
      }
    }
  }
  if (got == Flat::kRead) {
    const auto der_len = static_cast<uint32_t>(p - *in);
    const bool ok = BUF_MEM_grow(name->bytes, der_len) == der_len;
    if (ok) memcpy(name->bytes->data, *in, der_len);
    if (!ok || x509_name_canon(name) == 0) got = Flat::kFailed;
  }
  if (got != Flat::kRead) {
    x509_name_ex_free(&v, nullptr);
    return got;
  }
  name->modified = 0;
  *out = name;
  *in = p;
  return got;
}

int x509_name_ex_d2i(ASN1_VALUE **val, const unsigned char **in, long len, const ASN1_ITEM *,
                     int tag, int aclass, char opt, ASN1_TLC *ctx) {
  if (len > kMaxNameInput) len = kMaxNameInput;
  if (tag == -1 && opt == 0) {
    // Whatever header the context keeps is this name's own, read again here.
    if (ctx != nullptr) ctx->valid = 0;
    X509_NAME *flat = nullptr;
    const Flat got = name_from_flat(in, len, ctx, &flat);
    KRVN_RAISE_RETURN_IF(got == Flat::kFailed, ERR_LIB_ASN1, ERR_R_NESTED_ASN1_ERROR, 0);
    if (got == Flat::kRead) {
      x509_name_ex_free(val, nullptr);
      *val = reinterpret_cast<ASN1_VALUE *>(flat);
      return 1;
    }
  }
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
