// ASN1_STRING: the record behind every string-like ASN.1 value.
#include <stdint.h>
#include <string.h>

#include "crypto/asn1/asn1_local.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

// Manages the type, length, buffer and flags record that string-like values share: creating,
// filling, copying, comparing and releasing it. Two flags decide what a release does: one marks a
// buffer the record does not own, the other a record that sits inside its parent and must not be
// freed itself. Filling goes through ASN1_STRING_set, which copies, or ASN1_STRING_set0, which
// takes the caller's buffer over.
constexpr int32_t kMaxLength = 0x7ffffffe;

bool owns_buffer(const ASN1_STRING *a) { return (a->flags & ASN1_STRING_FLAG_NDEF) == 0; }

}  // namespace

extern "C" {

ASN1_STRING *ASN1_STRING_type_new(int type) {
  ASN1_STRING *ret = static_cast<ASN1_STRING *>(KRVN_zalloc(sizeof(ASN1_STRING)));
  if (ret == nullptr) return nullptr;
  ret->type = type;
  return ret;
}

ASN1_STRING *ASN1_STRING_new(void) { return ASN1_STRING_type_new(V_ASN1_OCTET_STRING); }

void krvn_asn1_string_embed_free(ASN1_STRING *a, int embed) {
  if (a == nullptr) return;
  if (owns_buffer(a)) KRVN_free(a->data);
  if (embed == 0) {
    KRVN_free(a);
    return;
  }
  // The record lives on inside its parent, which releases it again later.
  a->data = nullptr;
  a->length = 0;
}

void ASN1_STRING_free(ASN1_STRING *a) {
  if (a == nullptr) return;
  krvn_asn1_string_embed_free(a, (a->flags & ASN1_STRING_FLAG_EMBED) != 0);
}

void ASN1_STRING_clear_free(ASN1_STRING *a) {
  if (a == nullptr) return;
  // Wiping must come before the free and is limited to a buffer the record owns.
  if (a->data != nullptr && owns_buffer(a) && a->length > 0)
    KORVANE_cleanse(a->data, static_cast<size_t>(a->length));
  ASN1_STRING_free(a);
}

int ASN1_STRING_set(ASN1_STRING *str, const void *data, int len_in) {
  int32_t len = len_in;
  // A negative length means data is a C string and is measured here, so it must then be
  // zero-terminated.
  if (len < 0) {
    if (data == nullptr) return 0;
    const size_t n = strlen(static_cast<const char *>(data));
    KRVN_RAISE_RETURN_IF(n > static_cast<size_t>(kMaxLength), ERR_LIB_ASN1, ASN1_R_TOO_LARGE, 0);
    len = static_cast<int32_t>(n);
  }
  KRVN_RAISE_RETURN_IF(len > kMaxLength, ERR_LIB_ASN1, ASN1_R_TOO_LARGE, 0);
  // One byte beyond len is reserved for a terminator. Equal lengths reallocate too: a 5-byte
  // buffer taken over by ASN1_STRING_set0 may have no sixth byte, and setting 5 new bytes writes
  // index 5. If the allocation fails, the record is unchanged.
  if (str->length <= len || str->data == nullptr) {
    unsigned char *grown =
        static_cast<unsigned char *>(KRVN_realloc(str->data, static_cast<uint32_t>(len) + 1));
    if (grown == nullptr) return 0;
    str->data = grown;
  }
  str->length = len;
  // With null data the call only makes room: the length is set, but neither content nor terminator
  // is written.
  if (data != nullptr) {
    if (len > 0) memcpy(str->data, data, static_cast<size_t>(len));
    str->data[len] = 0;
  }
  return 1;
}

void ASN1_STRING_set0(ASN1_STRING *str, void *data, int len) {
  KRVN_free(str->data);
  str->data = static_cast<unsigned char *>(data);
  str->length = len;
}

int ASN1_STRING_copy(ASN1_STRING *dst, const ASN1_STRING *str) {
  if (str == nullptr) return 0;
  dst->type = str->type;
  if (ASN1_STRING_set(dst, str->data, str->length) == 0) return 0;
  // The embed flag says where a record lives, not what it holds, so dst keeps its own. Taking it
  // from the source would make a later free treat dst wrongly.
  dst->flags = (str->flags & ~static_cast<uint32_t>(ASN1_STRING_FLAG_EMBED)) |
               (dst->flags & ASN1_STRING_FLAG_EMBED);
  return 1;
}

ASN1_STRING *ASN1_STRING_dup(const ASN1_STRING *a) {
  if (a == nullptr) return nullptr;
  ASN1_STRING *ret = ASN1_STRING_new();
  if (ret == nullptr) return nullptr;
  if (ASN1_STRING_copy(ret, a) == 0) {
    ASN1_STRING_free(ret);
    return nullptr;
  }
  return ret;
}

int ASN1_STRING_cmp(const ASN1_STRING *a, const ASN1_STRING *b) {
  // Length decides before content, so "b" sorts before "aa" (1 - 2 = -1). The type only breaks a
  // tie between identical bytes.
  int i = a->length - b->length;
  if (i == 0) {
    if (a->length != 0) i = memcmp(a->data, b->data, static_cast<size_t>(a->length));
    if (i == 0) return a->type - b->type;
  }
  return i;
}

int ASN1_STRING_length(const ASN1_STRING *x) { return x->length; }

void ASN1_STRING_length_set(ASN1_STRING *x, int len) { x->length = len; }

int ASN1_STRING_type(const ASN1_STRING *x) { return x->type; }

const unsigned char *ASN1_STRING_get0_data(const ASN1_STRING *x) { return x->data; }

unsigned char *ASN1_STRING_data(ASN1_STRING *x) { return x->data; }

void krvn_asn1_string_set_bits_left(ASN1_STRING *str, unsigned int num) {
  // The low three flag bits hold the count, so the old one is cleared first and num is reduced to
  // 0 through 7.
  str->flags = (str->flags & ~0x07u) | ASN1_STRING_FLAG_BITS_LEFT | (num & 0x07u);
}

char *krvn_sk_ASN1_UTF8STRING2text(KORVANE_STACK *text, const char *sep, size_t max_len) {
  if (sep == nullptr) sep = "";
  const size_t sep_len = strlen(sep);
  const int n = KORVANE_sk_num(text);
  // The first pass sizes the result and the second fills it. "ab" and "c" joined by ", " need 2 +
  // 2 + 1 = 5 bytes plus the terminator. A max_len of 0 sets no limit of the caller's, and an
  // empty stack yields an empty allocated string.
  size_t total = 0;
  for (int i = 0; i < n; i++) {
    const ASN1_STRING *s = static_cast<const ASN1_STRING *>(KORVANE_sk_value(text, i));
    if (i > 0) total += sep_len;
    total += static_cast<size_t>(s->length);
    if (max_len != 0 && total > max_len) return nullptr;
  }
  if (total > static_cast<size_t>(kMaxLength)) return nullptr;
  char *res = static_cast<char *>(KRVN_malloc(static_cast<uint32_t>(total) + 1));
  if (res == nullptr) return nullptr;
  char *p = res;
  for (int i = 0; i < n; i++) {
    const ASN1_STRING *s = static_cast<const ASN1_STRING *>(KORVANE_sk_value(text, i));
    if (i > 0) {
      memcpy(p, sep, sep_len);
      p += sep_len;
    }
    // A zero byte inside a value ends its text; the rest of its room stays zero.
    const size_t room = static_cast<size_t>(s->length);
    size_t k = 0;
    for (; k < room && s->data[k] != 0; k++) p[k] = static_cast<char>(s->data[k]);
    for (; k < room; k++) p[k] = 0;
    p += room;
  }
  *p = 0;
  return res;
}

}  // extern "C"
