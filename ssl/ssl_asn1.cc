// The DER form of a session, SSL_SESSION_ASN1, and its PEM wrapping. What
// stored sessions and tickets hold is exactly this layout, so its fields,
// tags and the rules of what is left out must not move.
#include <cstddef>
#include <cstring>

#include "include/internal/asn1_item_funcs.h"
#include "include/internal/err.h"
#include "include/internal/packet.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/pem.h"
#include "include/korvane/sslerr.h"
#include "ssl/ssl_local.h"

namespace {

constexpr uint64_t kPerSecond = 1000000000;
constexpr uint32_t kSessionAsn1Version = 1;
constexpr uint64_t kDefaultTimeoutSeconds = 3;
constexpr char kPemName[] = "SSL SESSION PARAMETERS";

// The record the codec reads and writes. The integers are held inside it,
// so an absent one reads as zero.
struct SSL_SESSION_ASN1 {
  uint32_t version;
  int32_t ssl_version;
  ASN1_OCTET_STRING *cipher;
  ASN1_OCTET_STRING *session_id;
  ASN1_OCTET_STRING *master_key;
  ASN1_OCTET_STRING *key_arg;
  int64_t time;
  int64_t timeout;
  X509 *peer;
  ASN1_OCTET_STRING *session_id_context;
  int32_t verify_result;
  ASN1_OCTET_STRING *tlsext_hostname;
  ASN1_OCTET_STRING *psk_identity_hint;
  ASN1_OCTET_STRING *psk_identity;
  uint64_t tlsext_tick_lifetime_hint;
  ASN1_OCTET_STRING *tlsext_tick;
  ASN1_OCTET_STRING *comp_id;
  ASN1_OCTET_STRING *srp_username;
  uint64_t flags;
  uint32_t tlsext_tick_age_add;
  uint32_t max_early_data;
  ASN1_OCTET_STRING *alpn_selected;
  uint32_t tlsext_max_fragment_len_mode;
  ASN1_OCTET_STRING *ticket_appdata;
  uint32_t kex_group;
  ASN1_OCTET_STRING *peer_rpk;
};

constexpr uint32_t kOpt = ASN1_TFLG_OPTIONAL;
constexpr uint32_t kExpOpt = ASN1_TFLG_EXPLICIT | ASN1_TFLG_OPTIONAL;
constexpr uint32_t kExpInt = kExpOpt | ASN1_TFLG_EMBED;

const ASN1_TEMPLATE kSessionFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, SSL_SESSION_ASN1, version, UINT32),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, SSL_SESSION_ASN1, ssl_version, INT32),
    KRVN_ASN1_TT(0, 0, SSL_SESSION_ASN1, cipher, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(0, 0, SSL_SESSION_ASN1, session_id, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(0, 0, SSL_SESSION_ASN1, master_key, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | kOpt, 0, SSL_SESSION_ASN1, key_arg, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(kExpInt, 1, SSL_SESSION_ASN1, time, ZINT64),
    KRVN_ASN1_TT(kExpInt, 2, SSL_SESSION_ASN1, timeout, ZINT64),
    KRVN_ASN1_TT(kExpOpt, 3, SSL_SESSION_ASN1, peer, X509),
    KRVN_ASN1_TT(kExpOpt, 4, SSL_SESSION_ASN1, session_id_context, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(kExpInt, 5, SSL_SESSION_ASN1, verify_result, ZINT32),
    KRVN_ASN1_TT(kExpOpt, 6, SSL_SESSION_ASN1, tlsext_hostname, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(kExpOpt, 7, SSL_SESSION_ASN1, psk_identity_hint, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(kExpOpt, 8, SSL_SESSION_ASN1, psk_identity, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(kExpInt, 9, SSL_SESSION_ASN1, tlsext_tick_lifetime_hint, ZUINT64),
    KRVN_ASN1_TT(kExpOpt, 10, SSL_SESSION_ASN1, tlsext_tick, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(kExpOpt, 11, SSL_SESSION_ASN1, comp_id, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(kExpOpt, 12, SSL_SESSION_ASN1, srp_username, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(kExpInt, 13, SSL_SESSION_ASN1, flags, ZUINT64),
    KRVN_ASN1_TT(kExpInt, 14, SSL_SESSION_ASN1, tlsext_tick_age_add, ZUINT32),
    KRVN_ASN1_TT(kExpInt, 15, SSL_SESSION_ASN1, max_early_data, ZUINT32),
    KRVN_ASN1_TT(kExpOpt, 16, SSL_SESSION_ASN1, alpn_selected, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(kExpInt, 17, SSL_SESSION_ASN1, tlsext_max_fragment_len_mode, ZUINT32),
    KRVN_ASN1_TT(kExpOpt, 18, SSL_SESSION_ASN1, ticket_appdata, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(kExpInt, 19, SSL_SESSION_ASN1, kex_group, UINT32),
    KRVN_ASN1_TT(kExpOpt, 20, SSL_SESSION_ASN1, peer_rpk, ASN1_OCTET_STRING),
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(SSL_SESSION_ASN1, SSL_SESSION_ASN1, kSessionFields, nullptr)

namespace {

// The encoder's strings borrow the session's bytes; nothing is copied and
// nothing of the record is freed.
struct BorrowedStrings {
  ASN1_OCTET_STRING cipher, session_id, master_key, sid_ctx, hostname, psk_hint, psk_identity, tick, comp_id,
      srp_username, alpn, appdata, peer_rpk;
};

ASN1_OCTET_STRING *borrow(ASN1_OCTET_STRING &str, const void *data, size_t len) {
  str.length = static_cast<int32_t>(len);
  str.type = V_ASN1_OCTET_STRING;
  str.data = static_cast<unsigned char *>(const_cast<void *>(data));
  str.flags = 0;
  return &str;
}

ASN1_OCTET_STRING *borrow_text(ASN1_OCTET_STRING &str, const char *text) {
  return text == nullptr ? nullptr : borrow(str, text, strlen(text));
}

ASN1_OCTET_STRING *borrow_bytes(ASN1_OCTET_STRING &str, const unsigned char *data, size_t len) {
  return data == nullptr ? nullptr : borrow(str, data, len);
}

// cipher and comp are the caller's: the record points into them.
void fill_record(const SSL_SESSION *in, SSL_SESSION_ASN1 &as, BorrowedStrings &b, unsigned char (&cipher)[2],
                 const unsigned char &comp) {
  as.version = kSessionAsn1Version;
  as.ssl_version = in->ssl_version;
  as.kex_group = static_cast<uint32_t>(in->kex_group);
  const uint32_t id = in->cipher != nullptr ? in->cipher->id : in->cipher_id;
  cipher[0] = static_cast<unsigned char>(id >> 8);
  cipher[1] = static_cast<unsigned char>(id);
  as.cipher = borrow(b.cipher, cipher, 2);
  if (in->compress_meth != 0) as.comp_id = borrow(b.comp_id, &comp, 1);
  as.master_key = borrow(b.master_key, in->master_key, in->master_key_length);
  as.session_id = borrow(b.session_id, in->session_id, in->session_id_length);
  as.session_id_context = borrow(b.sid_ctx, in->sid_ctx, in->sid_ctx_length);
  as.time = static_cast<int64_t>(static_cast<uint32_t>(in->time / kPerSecond));
  as.timeout = static_cast<int64_t>(in->timeout / kPerSecond);
  as.verify_result = static_cast<int32_t>(in->verify_result);
  as.peer = in->peer;
  as.tlsext_hostname = borrow_text(b.hostname, in->ext.hostname);
  as.psk_identity_hint = borrow_text(b.psk_hint, in->psk_identity_hint);
  as.psk_identity = borrow_text(b.psk_identity, in->psk_identity);
  as.srp_username = borrow_text(b.srp_username, in->srp_username);
  as.tlsext_tick_lifetime_hint = in->ext.tick_lifetime_hint;
  as.tlsext_tick_age_add = in->ext.tick_age_add;
  as.tlsext_tick = borrow_bytes(b.tick, in->ext.tick, in->ext.ticklen);
  as.flags = in->flags;
  as.max_early_data = in->ext.max_early_data;
  as.alpn_selected = borrow_bytes(b.alpn, in->ext.alpn_selected, in->ext.alpn_selected_len);
  as.tlsext_max_fragment_len_mode = in->ext.max_fragment_len_mode;
  as.ticket_appdata = borrow_bytes(b.appdata, in->ticket_appdata, in->ticket_appdata_len);
}

// A fixed field from an optional string: absent or empty is length 0, a
// longer one than the field holds fails.
bool copy_fixed(unsigned char *to, size_t &to_len, size_t capacity, const ASN1_OCTET_STRING *from) {
  if (from == nullptr || from->length == 0) {
    to_len = 0;
    return true;
  }
  if (static_cast<size_t>(from->length) > capacity) return false;
  memcpy(to, from->data, static_cast<size_t>(from->length));
  to_len = static_cast<size_t>(from->length);
  return true;
}

// A text field: the copy stops at the string's end or its first zero byte.
bool replace_text(char *&to, const ASN1_OCTET_STRING *from) {
  KRVN_free(to);
  to = nullptr;
  if (from == nullptr) return true;
  to = KRVN_strndup(reinterpret_cast<const char *>(from->data), static_cast<size_t>(from->length));
  return to != nullptr;
}

// A byte field takes the decoded string's buffer over, or copies a string
// that borrows the input.
bool take_bytes(unsigned char *&to, size_t &to_len, ASN1_OCTET_STRING *from, bool borrowed) {
  KRVN_free(to);
  to = nullptr;
  to_len = 0;
  if (from == nullptr) return true;
  const auto len = static_cast<size_t>(from->length);
  to = borrowed ? static_cast<unsigned char *>(KRVN_memdup(from->data, len)) : from->data;
  if (to == nullptr) return false;
  to_len = len;
  from->data = nullptr;
  from->length = 0;
  return true;
}

bool version_known(int32_t v) {
  const int32_t major = (v >> 8) & 0xFF;
  return major == 0x03 || major == 0xFE || v == 0x0100;
}

// The record's fields into the session, in the layout's order; a record
// whose strings borrow the input has its byte fields copied.
bool fill_session(SSL_SESSION *ret, SSL_SESSION_ASN1 *as, KRVN_LIB_CTX *libctx, const char *propq, bool borrowed) {
  KRVN_RAISE_RETURN_IF(as->version != kSessionAsn1Version, ERR_LIB_SSL, SSL_R_UNKNOWN_SSL_VERSION, false);
  KRVN_RAISE_RETURN_IF(!version_known(as->ssl_version), ERR_LIB_SSL, SSL_R_UNSUPPORTED_SSL_VERSION, false);
  ret->ssl_version = as->ssl_version;
  ret->kex_group = static_cast<int>(as->kex_group);
  KRVN_RAISE_RETURN_IF(as->cipher->length != 2, ERR_LIB_SSL, SSL_R_CIPHER_CODE_WRONG_LENGTH, false);
  ret->cipher_id = SSL3_CK_CIPHERSUITE_FLAG | (static_cast<uint32_t>(as->cipher->data[0]) << 8) | as->cipher->data[1];
  ret->cipher = ssl3_get_cipher_by_id(ret->cipher_id);
  if (ret->cipher == nullptr) return false;
  if (!copy_fixed(ret->session_id, ret->session_id_length, sizeof ret->session_id, as->session_id) ||
      !copy_fixed(ret->master_key, ret->master_key_length, sizeof ret->master_key, as->master_key))
    return false;
  ret->time = as->time == 0 ? krvn_time_now() : static_cast<uint64_t>(static_cast<uint32_t>(as->time)) * kPerSecond;
  ret->timeout = as->timeout == 0 ? kDefaultTimeoutSeconds * kPerSecond
                                  : krvn::ssl::seconds_to_time(static_cast<uint64_t>(as->timeout));
  ssl_session_calculate_timeout(ret);
  // The encoding carries no chain: an old one would stand beside a
  // certificate of another peer.
  X509_free(ret->peer);
  ret->peer = as->peer;
  as->peer = nullptr;
  sk_X509_pop_free(ret->peer_chain, X509_free);
  ret->peer_chain = nullptr;
  EVP_PKEY_free(ret->peer_rpk);
  ret->peer_rpk = nullptr;
  if (as->peer_rpk != nullptr) {
    const unsigned char *p = as->peer_rpk->data;
    ret->peer_rpk = d2i_PublicKeyInfo_ex(nullptr, &p, as->peer_rpk->length, libctx, propq);
    if (ret->peer_rpk == nullptr) return false;
  }
  if (!copy_fixed(ret->sid_ctx, ret->sid_ctx_length, sizeof ret->sid_ctx, as->session_id_context)) return false;
  ret->verify_result = as->verify_result;
  if (!replace_text(ret->ext.hostname, as->tlsext_hostname) ||
      !replace_text(ret->psk_identity_hint, as->psk_identity_hint) ||
      !replace_text(ret->psk_identity, as->psk_identity))
    return false;
  ret->ext.tick_lifetime_hint = static_cast<uint32_t>(as->tlsext_tick_lifetime_hint);
  ret->ext.tick_age_add = as->tlsext_tick_age_add;
  if (!take_bytes(ret->ext.tick, ret->ext.ticklen, as->tlsext_tick, borrowed)) return false;
  if (as->comp_id != nullptr) {
    KRVN_RAISE_RETURN_IF(as->comp_id->length != 1, ERR_LIB_SSL, SSL_R_BAD_LENGTH, false);
    ret->compress_meth = as->comp_id->data[0];
  } else {
    ret->compress_meth = 0;
  }
  if (!replace_text(ret->srp_username, as->srp_username)) return false;
  ret->flags = static_cast<uint32_t>(as->flags);
  ret->ext.max_early_data = as->max_early_data;
  if (!take_bytes(ret->ext.alpn_selected, ret->ext.alpn_selected_len, as->alpn_selected, borrowed)) return false;
  ret->ext.max_fragment_len_mode = static_cast<uint8_t>(as->tlsext_max_fragment_len_mode);
  return take_bytes(ret->ticket_appdata, ret->ticket_appdata_len, as->ticket_appdata, borrowed);
}

// How an explicitly tagged field is written: an integer that holds zero
// when left out (and is written only when it is not), one that is always
// written, a byte string, or a text or byte string never written empty
// (an empty string's bytes are the general decoder's to give).
enum FieldKind : uint8_t { kNone, kNonzero, kAnyInteger, kString, kNonempty };
struct SessionField {
  FieldKind kind;
  uint8_t width;    // of an integer member: 4 or 8 bytes
  uint64_t max;
  size_t member;    // in the record
  size_t borrowed;  // the string in BorrowedStrings
};
constexpr SessionField integer_field(FieldKind kind, uint8_t width, uint64_t max, size_t member) {
  return {kind, width, max, member, 0};
}
constexpr SessionField string_field(FieldKind kind, size_t member, size_t borrowed) {
  return {kind, 0, 0, member, borrowed};
}
#define KRVN_SESSION_INT(kind, max, m) integer_field(kind, sizeof(SSL_SESSION_ASN1::m), max, offsetof(SSL_SESSION_ASN1, m))
#define KRVN_SESSION_STR(kind, m, b) string_field(kind, offsetof(SSL_SESSION_ASN1, m), offsetof(BorrowedStrings, b))
// By tag; the peer's certificate (3) goes to the general decoder.
constexpr SessionField kSessionExplicit[21] = {
    {},
    KRVN_SESSION_INT(kNonzero, INT64_MAX, time),
    KRVN_SESSION_INT(kNonzero, INT64_MAX, timeout),
    {},
    KRVN_SESSION_STR(kString, session_id_context, sid_ctx),
    KRVN_SESSION_INT(kNonzero, INT32_MAX, verify_result),
    KRVN_SESSION_STR(kNonempty, tlsext_hostname, hostname),
    KRVN_SESSION_STR(kNonempty, psk_identity_hint, psk_hint),
    KRVN_SESSION_STR(kNonempty, psk_identity, psk_identity),
    KRVN_SESSION_INT(kNonzero, UINT64_MAX, tlsext_tick_lifetime_hint),
    KRVN_SESSION_STR(kNonempty, tlsext_tick, tick),
    KRVN_SESSION_STR(kString, comp_id, comp_id),
    KRVN_SESSION_STR(kNonempty, srp_username, srp_username),
    KRVN_SESSION_INT(kNonzero, UINT64_MAX, flags),
    KRVN_SESSION_INT(kNonzero, UINT32_MAX, tlsext_tick_age_add),
    KRVN_SESSION_INT(kNonzero, UINT32_MAX, max_early_data),
    KRVN_SESSION_STR(kNonempty, alpn_selected, alpn),
    KRVN_SESSION_INT(kNonzero, UINT32_MAX, tlsext_max_fragment_len_mode),
    KRVN_SESSION_STR(kNonempty, ticket_appdata, appdata),
    KRVN_SESSION_INT(kAnyInteger, UINT32_MAX, kex_group),
    KRVN_SESSION_STR(kNonempty, peer_rpk, peer_rpk),
};
#undef KRVN_SESSION_INT
#undef KRVN_SESSION_STR

// A reader of exactly the form i2d_SSL_SESSION writes, for the stored
// sessions and tickets read back: strict DER with lengths of at most 0xFFFF
// bytes, the fields in their order, non-negative minimal INTEGERs in their
// field's range, no peer certificate or key_arg, no zero written for an
// integer that leaves zero out and no empty text or byte field. The record's
// strings borrow the input; nothing is allocated. Anything else is left to
// the general decoder, whose verdict stands.
class PlainReader {
 public:
  PlainReader(SSL_SESSION_ASN1 &as, BorrowedStrings &b) : as_(as), b_(b) {}

  // The bytes the SEQUENCE takes, or 0 when the input is not of the form.
  size_t read(const unsigned char *der, size_t len) {
    PACKET all, seq;
    if (!packet_buf_init(&all, der, len) || !element(&all, kSequence, &seq)) return 0;
    const size_t used = len - packet_remaining(&all);
    uint64_t v = 0;
    if (!integer(&seq, UINT32_MAX, &v)) return 0;
    as_.version = static_cast<uint32_t>(v);
    if (!integer(&seq, INT32_MAX, &v)) return 0;
    as_.ssl_version = static_cast<int32_t>(v);
    if (!octets(&seq, b_.cipher, &as_.cipher) || !octets(&seq, b_.session_id, &as_.session_id) ||
        !octets(&seq, b_.master_key, &as_.master_key))
      return 0;
    uint32_t last = 0;
    while (packet_remaining(&seq) != 0) {
      uint32_t id = 0;
      PACKET inner;
      if (!packet_peek_1(&seq, &id) || id <= (kExplicit | last) || id > (kExplicit | 20) ||
          !element(&seq, id, &inner) || !field(id & 0x1F, &inner) || packet_remaining(&inner) != 0)
        return 0;
      last = id & 0x1F;
    }
    return used;
  }

 private:
  static constexpr uint32_t kSequence = 0x30;
  static constexpr uint32_t kInteger = 0x02;
  static constexpr uint32_t kOctets = 0x04;
  static constexpr uint32_t kExplicit = 0xA0;

  // One element of that identifier; its content in `content`.
  static bool element(PACKET *pkt, uint32_t want, PACKET *content) {
    uint32_t id = 0, first = 0, len = 0;
    if (!packet_get_1(pkt, &id) || id != want || !packet_get_1(pkt, &first)) return false;
    if (first < 0x80) {
      len = first;
    } else if (first == 0x81) {
      if (!packet_get_1(pkt, &len) || len < 0x80) return false;
    } else if (first != 0x82 || !packet_get_net_2(pkt, &len) || len < 0x100) {
      return false;
    }
    return packet_get_sub_packet(pkt, content, len) != 0;
  }

  static bool integer(PACKET *pkt, uint64_t max, uint64_t *out) {
    PACKET c;
    uint32_t first = 0, second = 0;
    if (!element(pkt, kInteger, &c) || !packet_peek_1(&c, &first) || first >= 0x80) return false;
    size_t n = packet_remaining(&c);
    if (first == 0 && n > 1) {
      if (!packet_forward(&c, 1) || !packet_peek_1(&c, &second) || second < 0x80) return false;
      --n;
    }
    if (n > 8) return false;
    uint64_t v = 0;
    for (uint32_t byte = 0; packet_get_1(&c, &byte);) v = v << 8 | byte;
    if (v > max) return false;
    *out = v;
    return true;
  }

  static bool octets(PACKET *pkt, ASN1_OCTET_STRING &str, ASN1_OCTET_STRING **out) {
    PACKET c;
    if (!element(pkt, kOctets, &c)) return false;
    *out = borrow(str, packet_data(&c), packet_remaining(&c));
    return true;
  }

  // The explicitly tagged field `tag` (1 to 20) from its content.
  bool field(uint32_t tag, PACKET *c) {
    const SessionField &f = kSessionExplicit[tag];
    auto *member = reinterpret_cast<unsigned char *>(&as_) + f.member;
    if (f.kind == kString || f.kind == kNonempty) {
      auto &str = *reinterpret_cast<ASN1_OCTET_STRING *>(reinterpret_cast<unsigned char *>(&b_) + f.borrowed);
      ASN1_OCTET_STRING *got = nullptr;
      if (!octets(c, str, &got) || (f.kind == kNonempty && got->length == 0)) return false;
      std::memcpy(member, &got, sizeof got);
      return true;
    }
    uint64_t v = 0;
    if (f.kind == kNone || !integer(c, f.max, &v) || (f.kind == kNonzero && v == 0)) return false;
    // Every value is within its member's positive range.
    if (f.width == sizeof(uint64_t)) {
      std::memcpy(member, &v, sizeof v);
    } else {
      const auto narrow = static_cast<uint32_t>(v);
      std::memcpy(member, &narrow, sizeof narrow);
    }
    return true;
  }

  SSL_SESSION_ASN1 &as_;
  BorrowedStrings &b_;
};

// The session (the caller's, or a new one) from a decoded record.
SSL_SESSION *session_from(SSL_SESSION **a, SSL_SESSION_ASN1 *as, KRVN_LIB_CTX *libctx, const char *propq,
                          bool borrowed) {
  const bool given = a != nullptr && *a != nullptr;
  SSL_SESSION *ret = given ? *a : SSL_SESSION_new();
  if (ret == nullptr || !fill_session(ret, as, libctx, propq, borrowed)) {
    if (!given) SSL_SESSION_free(ret);
    return nullptr;
  }
  if (a != nullptr && *a == nullptr) *a = ret;
  return ret;
}

void *d2i_session_void(void **a, const unsigned char **in, long len) {
  return d2i_SSL_SESSION(reinterpret_cast<SSL_SESSION **>(a), in, len);
}

int i2d_session_void(const void *x, unsigned char **out) {
  return i2d_SSL_SESSION(static_cast<const SSL_SESSION *>(x), out);
}

}  // namespace

extern "C" {

int i2d_SSL_SESSION(const SSL_SESSION *in, unsigned char **pp) {
  if (in == nullptr || (in->cipher == nullptr && in->cipher_id == 0)) return 0;
  SSL_SESSION_ASN1 as{};
  BorrowedStrings strings{};
  unsigned char cipher[2];
  const unsigned char comp = static_cast<unsigned char>(in->compress_meth);
  fill_record(in, as, strings, cipher, comp);
  unsigned char *rpk = nullptr;
  if (in->peer_rpk != nullptr) {
    const int len = i2d_PublicKeyInfo(in->peer_rpk, &rpk);
    if (len > 0) as.peer_rpk = borrow(strings.peer_rpk, rpk, static_cast<size_t>(len));
  }
  const int ret = krvn::asn1::item_i2d(&as, pp, SSL_SESSION_ASN1_it());
  KRVN_free(rpk);
  return ret;
}

SSL_SESSION *krvn_d2i_session_general(SSL_SESSION **a, const unsigned char **pp, long length,
                                      KRVN_LIB_CTX *libctx, const char *propq) {
  const unsigned char *p = *pp;
  SSL_SESSION_ASN1 *as = krvn::asn1::item_d2i<SSL_SESSION_ASN1>(nullptr, &p, length, SSL_SESSION_ASN1_it());
  if (as == nullptr) return nullptr;
  SSL_SESSION *ret = session_from(a, as, libctx, propq, false);
  if (as->master_key != nullptr) KORVANE_cleanse(as->master_key->data, static_cast<size_t>(as->master_key->length));
  krvn::asn1::item_free(as, SSL_SESSION_ASN1_it());
  if (ret != nullptr) *pp = p;
  return ret;
}

SSL_SESSION *d2i_SSL_SESSION_ex(SSL_SESSION **a, const unsigned char **pp, long length, KRVN_LIB_CTX *libctx,
                                const char *propq) {
  SSL_SESSION_ASN1 plain{};
  BorrowedStrings strings{};
  const size_t used =
      pp != nullptr && *pp != nullptr && length > 0 ? PlainReader(plain, strings).read(*pp, static_cast<size_t>(length)) : 0;
  if (used == 0) return krvn_d2i_session_general(a, pp, length, libctx, propq);
  SSL_SESSION *ret = session_from(a, &plain, libctx, propq, true);
  if (ret != nullptr) *pp += used;
  return ret;
}

SSL_SESSION *d2i_SSL_SESSION(SSL_SESSION **a, const unsigned char **pp, long length) {
  return d2i_SSL_SESSION_ex(a, pp, length, nullptr, nullptr);
}

SSL_SESSION *PEM_read_bio_SSL_SESSION(BIO *bp, SSL_SESSION **x, pem_password_cb *cb, void *u) {
  return static_cast<SSL_SESSION *>(
      PEM_ASN1_read_bio(d2i_session_void, kPemName, bp, reinterpret_cast<void **>(x), cb, u));
}

int PEM_write_bio_SSL_SESSION(BIO *bp, const SSL_SESSION *x) {
  return PEM_ASN1_write_bio(i2d_session_void, kPemName, bp, x, nullptr, nullptr, 0, nullptr, nullptr);
}

}  // extern "C"
