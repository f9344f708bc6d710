// Names as text: the slash-separated one-line form, the older printer
// built on it, and the flag-driven printer, which reads the entries
// through the name view of the ASN.1 module.
#include <cstring>

#include "include/internal/asn1_name_print.h"
#include "include/internal/ctype.h"
#include "include/internal/err.h"
#include "include/internal/x509_name.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/buffer.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509err.h"

namespace {

// Neither one value nor the whole text may pass this.
constexpr int kOnelineMax = 1024 * 1024;
constexpr uint32_t kOnelineStart = 200;
constexpr const char *kNoName = "NO X509_NAME";
constexpr const char kHex[] = "0123456789ABCDEF";
constexpr int kGeneralString = 27;

bool needs_hex(unsigned char c) { return c < ' ' || c > '~'; }

// Which of every four bytes are shown: a four-byte-per-character
// GeneralString whose characters all lie in the first 256 code points
// shows only the low byte of each.
void shown_positions(const ASN1_STRING *v, bool shown[4]) {
  for (int k = 0; k < 4; k++) shown[k] = true;
  if (v->type != kGeneralString || v->length % 4 != 0) return;
  bool wide = false;
  for (int j = 0; j < v->length; j++)
    if (v->data[j] != 0 && j % 4 != 3) wide = true;
  if (!wide) shown[0] = shown[1] = shown[2] = false;
}

int shown_length(const ASN1_STRING *v, const bool shown[4]) {
  int len = 0;
  for (int j = 0; j < v->length; j++) {
    if (!shown[j % 4]) continue;
    const unsigned char c = v->data[j];
    len += c == '/' || c == '+' ? 2 : needs_hex(c) ? 4 : 1;
  }
  return len;
}

char *write_value(char *p, const ASN1_STRING *v, const bool shown[4]) {
  for (int j = 0; j < v->length; j++) {
    if (!shown[j % 4]) continue;
    const unsigned char c = v->data[j];
    if (needs_hex(c)) {
      *p++ = '\\';
      *p++ = 'x';
      *p++ = kHex[c >> 4];
      *p++ = kHex[c & 0x0F];
    } else {
      if (c == '/' || c == '+') *p++ = '\\';
      *p++ = static_cast<char>(c);
    }
  }
  return p;
}

// Where the one-line text goes: the caller's buffer, or a block that grows.
class OnelineOut {
 public:
  OnelineOut(char *buf, int size) : buf_(buf), room_(size - 1) {}
  ~OnelineOut() { BUF_MEM_free(grown_); }

  bool start() {
    if (buf_ != nullptr) {
      buf_[0] = '\0';
      return true;
    }
    grown_ = BUF_MEM_new();
    if (grown_ == nullptr || BUF_MEM_grow(grown_, kOnelineStart) != kOnelineStart)
      KRVN_RAISE_RETURN(ERR_LIB_X509, ERR_R_BUF_LIB, false);
    grown_->data[0] = '\0';
    room_ = static_cast<int>(kOnelineStart) - 1;
    return true;
  }

  char *text() const { return buf_ != nullptr ? buf_ : grown_->data; }

  // Room for `total` characters and the terminator; false with *fail set
  // when the block cannot grow, false alone when the caller's buffer is full.
  bool reserve(int total, bool *fail) {
    if (buf_ != nullptr) return total <= room_;
    if (total <= room_) return true;
    const auto want = static_cast<uint32_t>(total) + 1;
    if (BUF_MEM_grow(grown_, want) != want) {
      ERR_raise(ERR_LIB_X509, ERR_R_BUF_LIB);
      *fail = true;
      return false;
    }
    room_ = total;
    return true;
  }

  // The text, now the caller's to free when it was grown here.
  char *release() {
    if (buf_ != nullptr) return buf_;
    char *t = grown_->data;
    grown_->data = nullptr;
    return t;
  }

 private:
  char *buf_;
  int room_;
  BUF_MEM *grown_ = nullptr;
};

int view_count(const void *name) {
  return X509_NAME_count_entries(static_cast<const X509_NAME *>(name));
}

int view_entry(const void *name, int index, KRVN_NAME_ENTRY_VIEW *entry) {
  const X509_NAME_ENTRY *ne = X509_NAME_entry_at(static_cast<const X509_NAME *>(name), index);
  if (ne == nullptr) return 0;
  entry->object = ne->object;
  entry->value = ne->value;
  entry->set = ne->set;
  return 1;
}

bool write_all(BIO *bp, const char *p, int len) { return BIO_write(bp, p, len) == len; }

// A slash that starts the next entry: one or two upper-case letters and "=".
bool starts_key(const char *s) {
  if (s[0] != '/' || !krvn_isupper(static_cast<unsigned char>(s[1]))) return false;
  return s[2] == '=' || (krvn_isupper(static_cast<unsigned char>(s[2])) && s[3] == '=');
}

}  // namespace

extern "C" {

char *X509_NAME_oneline(const X509_NAME *a, char *buf, int size) {
  if (buf != nullptr && size <= 0) return nullptr;
  if (buf == nullptr) size = static_cast<int>(kOnelineStart);
  OnelineOut out(buf, size);
  if (!out.start()) return nullptr;
  if (a == nullptr) {
    char *t = out.release();
    strncpy(t, kNoName, static_cast<size_t>(size));
    t[size - 1] = '\0';
    return t;
  }
  int total = 0;
  int32_t prev_set = 0;
  const int n = X509_NAME_count_entries(a);
  for (int i = 0; i < n; i++) {
    const X509_NAME_ENTRY *ne = X509_NAME_entry_at(a, i);
    char oid[80];
    const int nid = OBJ_obj2nid(ne->object);
    const char *label = nid != NID_undef ? OBJ_nid2sn(nid) : nullptr;
    if (label == nullptr) {
      oid[0] = '\0';
      i2t_ASN1_OBJECT(oid, sizeof oid, ne->object);
      label = oid;
    }
    const int label_len = static_cast<int>(strlen(label));
    const ASN1_STRING *v = ne->value;
    KRVN_RAISE_RETURN_IF(v->length > kOnelineMax, ERR_LIB_X509, X509_R_NAME_TOO_LONG, nullptr);
    bool shown[4];
    shown_positions(v, shown);
    const int start = total;
    total += 1 + label_len + 1 + shown_length(v, shown);
    KRVN_RAISE_RETURN_IF(total > kOnelineMax, ERR_LIB_X509, X509_R_NAME_TOO_LONG, nullptr);
    bool fail = false;
    if (!out.reserve(total, &fail)) {
      if (fail) return nullptr;
      break;
    }
    char *p = out.text() + start;
    *p++ = i > 0 && ne->set == prev_set ? '+' : '/';
    memcpy(p, label, static_cast<size_t>(label_len));
    p += label_len;
    *p++ = '=';
    p = write_value(p, v, shown);
    *p = '\0';
    prev_set = ne->set;
  }
  return out.release();
}

int X509_NAME_print(BIO *bp, const X509_NAME *name, int) {
  char *text = X509_NAME_oneline(name, nullptr, 0);
  if (text == nullptr) return 0;
  // The null name's text has no leading slash to drop.
  const char *s = name != nullptr && text[0] != '\0' ? text + 1 : text;
  const char *piece = s;
  bool ok = true;
  for (; ok && *piece != '\0'; s++) {
    if (*s != '\0' && !starts_key(s)) continue;
    ok = write_all(bp, piece, static_cast<int>(s - piece)) &&
         (*s == '\0' || write_all(bp, ", ", 2));
    piece = *s != '\0' ? s + 1 : s;
  }
  KRVN_free(text);
  KRVN_RAISE_RETURN_IF(!ok, ERR_LIB_X509, ERR_R_BUF_LIB, 0);
  return 1;
}

int X509_NAME_print_ex(BIO *out, const X509_NAME *nm, int indent, unsigned long flags) {
  if (flags == XN_FLAG_COMPAT) return X509_NAME_print(out, nm, indent);
  const KRVN_NAME_VIEW view = {nm, view_count, view_entry};
  return krvn_asn1_name_print_ex(out, &view, indent, flags);
}

}  // extern "C"
