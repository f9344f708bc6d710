// The TLS forms of a timestamp, its signature part and a list of
// timestamps, and the OCTET STRING that carries a list in certificate and
// status-response extensions. Every length on the wire is checked against
// what is left before anything is copied.
#include "include/internal/ct.h"

#include <cstring>

#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/packet.h"
#include "include/internal/wpacket.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

constexpr size_t kMaxTlsLength = 0xFFFF;
constexpr size_t kLogIdLength = 32;
// Version, log ID, timestamp and the extensions' length field.
constexpr size_t kV1FixedPart = 1 + kLogIdLength + 8 + 2;
// Hash byte, signature byte, signature length and at least one byte.
constexpr size_t kMinSignaturePart = 5;

using Writer = int (*)(WPACKET *pkt, const void *obj);

// Counts what `write` would write.
int measure(Writer write, const void *obj, size_t *len) {
  WPACKET pkt;
  if (!wpacket_init_null(&pkt, 0)) return 0;
  const int ok = write(&pkt, obj) && wpacket_get_total_written(&pkt, len) && wpacket_finish(&pkt);
  wpacket_cleanup(&pkt);
  return ok && *len > 0;
}

// The writers' shared output convention: a null `out` asks only for the
// length, a buffer at *out is written and passed, a null *out gets a buffer
// of the exact length (not passed). `len` is what measure() found.
int emit(Writer write, const void *obj, size_t len, unsigned char **out) {
  if (out == nullptr) return static_cast<int>(len);
  unsigned char *buf = *out;
  const bool allocated = buf == nullptr;
  if (allocated) {
    buf = static_cast<unsigned char *>(KRVN_malloc(len));
    if (buf == nullptr) return -1;
  }
  WPACKET pkt;
  int ok = wpacket_init_static_len(&pkt, buf, len, 0) && write(&pkt, obj) && wpacket_finish(&pkt);
  wpacket_cleanup(&pkt);
  if (!ok) {
    if (allocated) KRVN_free(buf);
    return -1;
  }
  if (allocated)
    *out = buf;
  else
    *out += len;
  return static_cast<int>(len);
}

int write_signature(WPACKET *pkt, const void *obj) {
  const SCT *sct = static_cast<const SCT *>(obj);
  KRVN_RAISE_RETURN_IF(!SCT_signature_is_complete(sct), ERR_LIB_CT, CT_R_SCT_INVALID_SIGNATURE, 0);
  return wpacket_put_bytes(pkt, sct->hash_alg, 1) && wpacket_put_bytes(pkt, sct->sig_alg, 1) &&
         wpacket_sub_memcpy(pkt, sct->sig, sct->sig_len, 2);
}

int write_sct(WPACKET *pkt, const void *obj) {
  const SCT *sct = static_cast<const SCT *>(obj);
  KRVN_RAISE_RETURN_IF(!SCT_is_complete(sct), ERR_LIB_CT, CT_R_SCT_NOT_SET, 0);
  if (sct->version != SCT_VERSION_V1) return wpacket_memcpy(pkt, sct->sct, sct->sct_len);
  // An ID set before the version was, of another length, would shift every
  // later field of the fixed layout.
  KRVN_RAISE_RETURN_IF(sct->log_id_len != kLogIdLength, ERR_LIB_CT, CT_R_INVALID_LOG_ID_LENGTH, 0);
  return wpacket_put_bytes(pkt, 0, 1) && wpacket_memcpy(pkt, sct->log_id, kLogIdLength) &&
         wpacket_put_bytes(pkt, sct->timestamp, 8) && wpacket_sub_memcpy(pkt, sct->ext, sct->ext_len, 2) &&
         write_signature(pkt, sct);
}

int write_list(WPACKET *pkt, const void *obj) {
  const KORVANE_STACK_OF(SCT) *list = static_cast<const KORVANE_STACK_OF(SCT) *>(obj);
  if (!wpacket_start_sub_packet_len(pkt, 2)) return 0;
  for (int i = 0; i < sk_SCT_num(list); ++i) {
    if (!wpacket_start_sub_packet_len(pkt, 2) || !write_sct(pkt, sk_SCT_value(list, i)) || !wpacket_close(pkt))
      return 0;
  }
  size_t total = 0;
  return wpacket_get_total_written(pkt, &total) && total <= kMaxTlsLength && wpacket_close(pkt);
}

int measured_emit(Writer write, const void *obj, unsigned char **out) {
  size_t len = 0;
  if (!measure(write, obj, &len)) return -1;
  return emit(write, obj, len, out);
}

void empty_list(KORVANE_STACK_OF(SCT) * list) {
  while (sk_SCT_num(list) > 0) SCT_free(sk_SCT_pop(list));
}

// Reads the list's entries; `pkt` holds what follows the total length.
int read_list_entries(KORVANE_STACK_OF(SCT) * list, PACKET *pkt) {
  while (packet_remaining(pkt) > 0) {
    uint32_t sct_len = 0;
    KRVN_RAISE_RETURN_IF(!packet_get_net_2(pkt, &sct_len) || sct_len == 0 || sct_len > packet_remaining(pkt),
                         ERR_LIB_CT, CT_R_SCT_LIST_INVALID, 0);
    const unsigned char *p = packet_data(pkt);
    SCT *sct = o2i_SCT(nullptr, &p, sct_len);
    if (sct == nullptr) return 0;
    if (!sk_SCT_push(list, sct)) {
      SCT_free(sct);
      return 0;
    }
    packet_forward(pkt, sct_len);
  }
  return 1;
}

}  // namespace

int o2i_SCT_signature(SCT *sct, const unsigned char **in, size_t len) {
  KRVN_RAISE_RETURN_IF(sct->version != SCT_VERSION_V1, ERR_LIB_CT, CT_R_UNSUPPORTED_VERSION, -1);
  PACKET pkt;
  uint32_t hash_alg = 0;
  uint32_t sig_alg = 0;
  PACKET sig;
  KRVN_RAISE_RETURN_IF(len < kMinSignaturePart || !packet_buf_init(&pkt, *in, len) || !packet_get_1(&pkt, &hash_alg) ||
                           !packet_get_1(&pkt, &sig_alg),
                       ERR_LIB_CT, CT_R_SCT_INVALID_SIGNATURE, -1);
  sct->hash_alg = static_cast<unsigned char>(hash_alg);
  sct->sig_alg = static_cast<unsigned char>(sig_alg);
  KRVN_RAISE_RETURN_IF(SCT_get_signature_nid(sct) == 0 || !packet_get_length_prefixed_2(&pkt, &sig), ERR_LIB_CT,
                       CT_R_SCT_INVALID_SIGNATURE, -1);
  if (!packet_memdup(&sig, &sct->sig, &sct->sig_len)) return -1;
  const size_t used = 4 + packet_remaining(&sig);
  *in += used;
  return static_cast<int>(used);
}

int i2o_SCT_signature(const SCT *sct, unsigned char **out) { return measured_emit(write_signature, sct, out); }

extern "C" SCT *o2i_SCT(SCT **psct, const unsigned char **in, size_t len) {
  PACKET pkt;
  KRVN_RAISE_RETURN_IF(len == 0 || len > kMaxTlsLength || !packet_buf_init(&pkt, *in, len), ERR_LIB_CT,
                       CT_R_SCT_INVALID, nullptr);
  krvn::Owned<SCT, SCT_free> sct(SCT_new());
  if (!sct) return nullptr;
  uint32_t version = 0;
  packet_get_1(&pkt, &version);
  if (version != SCT_VERSION_V1) {
    // Kept whole, so that it can be passed on though it cannot be read.
    sct->version = static_cast<int>(version);
    PACKET all;
    if (!packet_buf_init(&all, *in, len) || !packet_memdup(&all, &sct->sct, &sct->sct_len)) return nullptr;
  } else {
    sct->version = SCT_VERSION_V1;
    uint32_t hi = 0;
    uint32_t lo = 0;
    PACKET log_id;
    PACKET ext;
    KRVN_RAISE_RETURN_IF(len < kV1FixedPart || !packet_get_sub_packet(&pkt, &log_id, kLogIdLength) ||
                             !packet_get_net_4(&pkt, &hi) || !packet_get_net_4(&pkt, &lo) ||
                             !packet_get_length_prefixed_2(&pkt, &ext),
                         ERR_LIB_CT, CT_R_SCT_INVALID, nullptr);
    sct->timestamp = (static_cast<uint64_t>(hi) << 32) | lo;
    if (!packet_memdup(&log_id, &sct->log_id, &sct->log_id_len) || !packet_memdup(&ext, &sct->ext, &sct->ext_len))
      return nullptr;
    const unsigned char *p = packet_data(&pkt);
    KRVN_RAISE_RETURN_IF(o2i_SCT_signature(sct.get(), &p, packet_remaining(&pkt)) <= 0, ERR_LIB_CT, CT_R_SCT_INVALID,
                         nullptr);
  }
  // The whole given length is the timestamp's, whatever its signature part
  // used.
  *in += len;
  if (psct != nullptr) {
    SCT_free(*psct);
    *psct = sct.get();
  }
  return sct.release();
}

extern "C" int i2o_SCT(const SCT *sct, unsigned char **out) { return measured_emit(write_sct, sct, out); }

extern "C" KORVANE_STACK_OF(SCT) * o2i_SCT_LIST(KORVANE_STACK_OF(SCT) * *a, const unsigned char **pp, size_t len) {
  PACKET pkt;
  PACKET entries;
  KRVN_RAISE_RETURN_IF(len < 2 || len > kMaxTlsLength || !packet_buf_init(&pkt, *pp, len) ||
                           !packet_get_length_prefixed_2(&pkt, &entries) || packet_remaining(&pkt) != 0,
                       ERR_LIB_CT, CT_R_SCT_LIST_INVALID, nullptr);
  KORVANE_STACK_OF(SCT) *list = a != nullptr ? *a : nullptr;
  const bool created = list == nullptr;
  if (created) {
    list = sk_SCT_new_null();
    if (list == nullptr) return nullptr;
  } else {
    empty_list(list);
  }
  if (!read_list_entries(list, &entries)) {
    if (created) SCT_LIST_free(list);
    return nullptr;
  }
  *pp += len;
  if (a != nullptr && created) *a = list;
  return list;
}

extern "C" int i2o_SCT_LIST(const KORVANE_STACK_OF(SCT) * a, unsigned char **pp) {
  size_t len = 0;
  if (!measure(write_list, a, &len)) {
    // Only a caller waiting for a buffer learns why none came.
    KRVN_RAISE_RETURN_IF(pp != nullptr && *pp == nullptr, ERR_LIB_CT, CT_R_SCT_LIST_INVALID, -1);
    return -1;
  }
  return emit(write_list, a, len, pp);
}

extern "C" KORVANE_STACK_OF(SCT) * d2i_SCT_LIST(KORVANE_STACK_OF(SCT) * *a, const unsigned char **pp, long len) {
  const unsigned char *p = *pp;
  krvn::Owned<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free> oct(d2i_ASN1_OCTET_STRING(nullptr, &p, len));
  if (!oct) return nullptr;
  const unsigned char *content = ASN1_STRING_get0_data(oct.get());
  KORVANE_STACK_OF(SCT) *list = o2i_SCT_LIST(a, &content, static_cast<size_t>(ASN1_STRING_length(oct.get())));
  if (list != nullptr) *pp += len;
  return list;
}

extern "C" int i2d_SCT_LIST(const KORVANE_STACK_OF(SCT) * a, unsigned char **pp) {
  unsigned char *tls = nullptr;
  const int tls_len = i2o_SCT_LIST(a, &tls);
  if (tls_len < 0) return -1;
  krvn::Owned<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free> oct(ASN1_OCTET_STRING_new());
  if (!oct) {
    KRVN_free(tls);
    return -1;
  }
  ASN1_STRING_set0(oct.get(), tls, tls_len);
  return i2d_ASN1_OCTET_STRING(oct.get(), pp);
}
