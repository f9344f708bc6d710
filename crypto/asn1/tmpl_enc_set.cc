// The members of a SET OF / SEQUENCE OF, in stack order or, for DER's SET
// OF, in the order of their encodings.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/stack.h"

namespace {

struct MemberEncoding {
  const unsigned char *data;
  int32_t length;
  void *member;
};

// DER order: bytewise as unsigned, a prefix before the longer encoding.
bool encoding_less(const MemberEncoding &a, const MemberEncoding &b) {
  const int32_t n = std::min(a.length, b.length);
  const int c = n > 0 ? std::memcmp(a.data, b.data, static_cast<size_t>(n)) : 0;
  if (c != 0) return c < 0;
  return a.length < b.length;
}

// Writes every member in stack order; false when one of them fails.
bool write_in_order(const KORVANE_STACK *sk, unsigned char **out, const ASN1_ITEM *item,
                    int iclass) {
  const int n = KORVANE_sk_num(sk);
  for (int i = 0; i < n; i++) {
    const ASN1_VALUE *member = static_cast<const ASN1_VALUE *>(KORVANE_sk_value(sk, i));
    if (ASN1_item_ex_i2d(&member, out, item, -1, iclass) < 0) return false;
  }
  return true;
}

}  // namespace

extern "C" int krvn_asn1_set_seq_out(const KORVANE_STACK *sk, unsigned char **out, int len,
                                     const ASN1_ITEM *item, int sort, int iclass) {
  unsigned char *const start = *out;
  const int n = KORVANE_sk_num(sk);
  if (sort == 0 || n < 2) {
    if (write_in_order(sk, out, item, iclass)) return 1;
    *out = start;
    return 0;
  }

  if (static_cast<uint64_t>(n) * sizeof(MemberEncoding) > UINT32_MAX) return 0;
  auto *list = static_cast<MemberEncoding *>(
      KRVN_malloc(static_cast<uint32_t>(static_cast<uint64_t>(n) * sizeof(MemberEncoding))));
  // Members of an OPTIONAL template may all encode to nothing.
  const uint32_t buf_len = len > 0 ? static_cast<uint32_t>(len) : 1u;
  auto *buf = list != nullptr ? static_cast<unsigned char *>(KRVN_malloc(buf_len)) : nullptr;
  bool ok = buf != nullptr;
  unsigned char *p = buf;
  for (int i = 0; ok && i < n; i++) {
    void *member = KORVANE_sk_value(sk, i);
    const ASN1_VALUE *cmember = static_cast<const ASN1_VALUE *>(member);
    list[i].data = p;
    list[i].length = ASN1_item_ex_i2d(&cmember, &p, item, -1, iclass);
    list[i].member = member;
    ok = list[i].length >= 0;
  }
  if (ok) {
    std::sort(list, list + n, encoding_less);
    unsigned char *q = *out;
    for (int i = 0; i < n; i++) {
      if (list[i].length > 0) std::memcpy(q, list[i].data, static_cast<size_t>(list[i].length));
      q += list[i].length;
    }
    *out = q;
    if (sort == 2) {
      auto *wsk = const_cast<KORVANE_STACK *>(sk);
      for (int i = 0; i < n; i++) KORVANE_sk_set(wsk, i, list[i].member);
    }
  }
  // The encodings may hold secrets of the members.
  if (buf != nullptr) KRVN_clear_free(buf, buf_len);
  KRVN_free(list);
  return ok ? 1 : 0;
}
