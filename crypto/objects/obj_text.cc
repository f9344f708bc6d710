// OBJECT IDENTIFIERs as text: names or dotted numbers, both ways.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "crypto/objects/obj_local.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/packet.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"

namespace {

// Longer contents are refused rather than printed.
constexpr int32_t kMaxPrintable = 586;
// The largest value that can take another shift by 7 and stay within 32 bits: 0x1ffffff << 7 is
// 0xffffff80, which leaves the low seven bits free for the next group.
constexpr uint32_t kWordArcLimit = 0x1ffffff;

// Appends `text` to the bounded output; counts it whole either way.
void put_text(char **buf, int *buf_len, const char *text, size_t n) {
  // *buf_len counts the room left, terminator included, so at 1 nothing more is written. With 4
  // left, ".113549" is cut to ".11" and *buf_len ends at 1, which turns every later call into a
  // no-op.
  if (*buf != nullptr && *buf_len > 1) {
    size_t take = n;
    if (take > static_cast<size_t>(*buf_len - 1)) take = static_cast<size_t>(*buf_len - 1);
    memcpy(*buf, text, take);
    *buf += take;
    **buf = 0;
    *buf_len -= static_cast<int>(take);
  }
}

// Reads one base-128 arc of the content: into *l while it fits a word, into
// *bl (made on first need and kept for later arcs) once it grows past that.
// False when the content ends inside the arc or a number operation fails.
bool read_arc(PACKET *content, uint32_t *l, krvn::Owned<BIGNUM, BN_free> *bl, bool *use_bn) {
  for (;;) {
    uint32_t c = 0;
    if (!packet_get_1(content, &c)) return false;
    if (packet_remaining(content) == 0 && (c & 0x80) != 0) return false;
    if (*use_bn) {
      if (BN_add_word(bl->get(), c & 0x7f) == 0) return false;
    } else {
      *l |= c & 0x7f;
    }
    if ((c & 0x80) == 0) return true;
    // The test comes after the end-of-arc return, so only a value that still has to be shifted
    // moves to the big number; a final value of up to 32 bits stays in *l. After the move *l is
    // stale and *use_bn tells the caller which of the two to read.
    if (!*use_bn && *l > kWordArcLimit) {
      if (!*bl) bl->reset(BN_new());
      if (!*bl || BN_set_word(bl->get(), *l) == 0) return false;
      *use_bn = true;
    }
    if (*use_bn) {
      if (BN_lshift(bl->get(), bl->get(), 7) == 0) return false;
    } else {
      *l <<= 7;
    }
  }
}

// The name a known nid is written as: its long name, else its short one.
const char *nid_text(int nid) {
  const char *s = OBJ_nid2ln(nid);
  return s != nullptr ? s : OBJ_nid2sn(nid);
}

}  // namespace

extern "C" {

// Returns either a name string that is not in buf or buf itself, so callers must use the returned
// pointer and not assume that buf was filled. A name is returned directly only if it would have
// fitted in size bytes with its terminator; otherwise OBJ_obj2txt writes into buf.
const char *krvn_obj_name_text(const ASN1_OBJECT *obj, int nid, char *buf, int size) {
  const char *s = nid != NID_undef ? nid_text(nid) : nullptr;
  if (s != nullptr && s[0] != '\0' && size > 0 && strlen(s) < static_cast<size_t>(size)) return s;
  return OBJ_obj2txt(buf, size, obj, 0) >= 1 ? buf : nullptr;
}

// Returns the length of the whole text without its terminator, even when buf is null or too short,
// so a result of buf_len or more means the text was cut. An object without content gives 0, and
// content that is too long or malformed gives -1, in which case buf may already hold the first
// arcs.
int OBJ_obj2txt(char *buf, int buf_len, const ASN1_OBJECT *a, int no_name) {
  if (buf != nullptr && buf_len > 0) buf[0] = 0;
  if (buf_len <= 0) buf = nullptr;
  if (a == nullptr || a->data == nullptr) return 0;
  if (no_name == 0) {
    const int nid = OBJ_obj2nid(a);
    if (nid != NID_undef) {
      if (const char *s = nid_text(nid)) {
        if (buf != nullptr) KORVANE_strlcpy(buf, s, static_cast<size_t>(buf_len));
        return static_cast<int>(strlen(s));
      }
    }
  }
  int32_t len = a->length;
  if (len > kMaxPrintable) return -1;
  if (len <= 0) return 0;
  PACKET content;
  if (!packet_buf_init(&content, a->data, static_cast<size_t>(len))) return -1;
  int n = 0;
  bool first = true;
  // Declared outside the loop so that one allocation serves all large arcs; use_bn starts afresh
  // for each arc, and BN_set_word overwrites whatever the previous one left.
  krvn::Owned<BIGNUM, BN_free> bl;
  while (packet_remaining(&content) > 0) {
    uint32_t l = 0;
    bool use_bn = false;
    if (!read_arc(&content, &l, &bl, &use_bn)) return -1;
    // The first encoded value holds two arcs as 40 * X + Y. Y stays below 40 when X is 0 or 1, so
    // anything from 80 up belongs to X = 2. The byte 0x2a is 42 and prints as "1.2"; the bytes
    // 0x88 0x37 make 1079 and print as "2.999".
    if (first) {
      first = false;
      char arc;
      if (l >= 80 || use_bn) {
        arc = '2';
        if (use_bn) {
          if (BN_sub_word(bl.get(), 80) == 0) return -1;
        } else {
          l -= 80;
        }
      } else {
        arc = static_cast<char>('0' + l / 40);
        l -= static_cast<uint32_t>(l / 40) * 40;
      }
      if (buf != nullptr && buf_len > 1) {
        *buf++ = arc;
        *buf = 0;
        buf_len--;
      }
      n++;
    }
    if (use_bn) {
      krvn::OwnedBytes<char> dec(BN_bn2dec(bl.get()));
      if (dec.get() == nullptr) return -1;
      const size_t i = strlen(dec.get());
      put_text(&buf, &buf_len, ".", 1);
      n++;
      put_text(&buf, &buf_len, dec.get(), i);
      n += static_cast<int>(i);
    } else {
      // A dot, at most 20 digits for a 64-bit unsigned long and the terminator need 22 bytes, so
      // snprintf does not truncate and strlen gives the full count.
      char tbuf[26];
      snprintf(tbuf, sizeof(tbuf), ".%lu", static_cast<unsigned long>(l));
      const size_t i = strlen(tbuf);
      put_text(&buf, &buf_len, tbuf, i);
      n += static_cast<int>(i);
    }
  }
  return n;
}

// Tries the text as a short name, then as a long name, and only then as dotted numbers, so a name
// that begins with a digit still wins. With no_name set, only the dotted form is accepted. The
// caller releases the result with ASN1_OBJECT_free.
ASN1_OBJECT *OBJ_txt2obj(const char *s, int no_name) {
  if (no_name == 0) {
    int nid = OBJ_sn2nid(s);
    if (nid == NID_undef) nid = OBJ_ln2nid(s);
    if (nid != NID_undef) return OBJ_nid2obj(nid);
    KRVN_RAISE_RETURN_IF(s[0] < '0' || s[0] > '9', ERR_LIB_OBJ, OBJ_R_UNKNOWN_OBJECT_NAME, nullptr);
  }
  // The first pass has no output and only measures the content. "1.2.840" needs the 3 bytes 2a 86
  // 48, so j is 3, n is 5 with the header, and the buffer becomes 06 03 2a 86 48.
  const int j = a2d_ASN1_OBJECT(nullptr, 0, s, -1);
  if (j <= 0) return nullptr;
  const int n = ASN1_object_size(0, j, V_ASN1_OBJECT);
  if (n < 0) return nullptr;
  unsigned char *buf = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(n)));
  if (buf == nullptr) return nullptr;
  unsigned char *p = buf;
  ASN1_put_object(&p, 0, j, V_ASN1_OBJECT, V_ASN1_UNIVERSAL);
  ASN1_OBJECT *op = nullptr;
  if (a2d_ASN1_OBJECT(p, j, s, -1) == j) {
    // d2i_ASN1_OBJECT advances the pointer it is given, so it gets a copy and buf still marks the
    // start for KRVN_free.
    const unsigned char *cp = buf;
    op = d2i_ASN1_OBJECT(nullptr, &cp, n);
  }
  KRVN_free(buf);
  return op;
}

// The object is only a stepping stone and is freed here. Text that cannot be parsed and a valid
// identifier without a number both give NID_undef, so callers cannot tell them apart.
int OBJ_txt2nid(const char *s) {
  ASN1_OBJECT *obj = OBJ_txt2obj(s, 0);
  if (obj == nullptr) return NID_undef;
  const int nid = OBJ_obj2nid(obj);
  ASN1_OBJECT_free(obj);
  return nid;
}

}  // extern "C"
