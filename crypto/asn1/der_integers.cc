// DER integers and signature values written and read without the template
// codec: signing and verifying call this for every signature, so it works
// straight on packets and big numbers.
#include "include/internal/der_integers.h"

#include <cstdint>

#include "include/internal/sig_pair.h"
#include "include/korvane/bn.h"
#include "include/korvane/buffer.h"

namespace {

constexpr unsigned kIdInteger = 0x02;
constexpr unsigned kIdSequence = 0x30;
constexpr size_t kMaxContent = 0xFFFF;

}  // namespace

int krvn_encode_der_length(WPACKET *pkt, size_t cont_len) {
  if (cont_len > kMaxContent) return 0;
  if (cont_len > 0xFF)
    return wpacket_put_bytes(pkt, 0x82, 1) && wpacket_put_bytes(pkt, cont_len, 2);
  if (cont_len > 0x7F)
    return wpacket_put_bytes(pkt, 0x81, 1) && wpacket_put_bytes(pkt, cont_len, 1);
  return wpacket_put_bytes(pkt, cont_len, 1);
}

namespace {

// One byte more than the magnitude needs whenever the bit count is a
// multiple of 8, so the top bit never reads as a sign; zero takes one.
size_t integer_content_len(const BIGNUM *n) { return static_cast<size_t>(BN_num_bits(n)) / 8 + 1; }

// The identifier, the length and the content of one element.
size_t element_len(size_t cont_len) { return 1 + (cont_len > 0xFF ? 3 : cont_len > 0x7F ? 2 : 1) + cont_len; }

}  // namespace

int krvn_encode_der_integer(WPACKET *pkt, const BIGNUM *n) {
  if (n == nullptr || BN_is_negative(n)) return 0;
  const size_t cont_len = integer_content_len(n);
  unsigned char *bytes = nullptr;
  if (!wpacket_start_sub_packet(pkt) || !wpacket_put_bytes(pkt, kIdInteger, 1) ||
      !krvn_encode_der_length(pkt, cont_len) || !wpacket_allocate_bytes(pkt, cont_len, &bytes))
    return 0;
  if (bytes != nullptr &&
      BN_bn2binpad(n, bytes, static_cast<int>(cont_len)) != static_cast<int>(cont_len))
    return 0;
  return wpacket_close(pkt);
}

int krvn_encode_der_dsa_sig(WPACKET *pkt, const BIGNUM *r, const BIGNUM *s) {
  const bool counting = wpacket_is_null_buf(pkt) != 0;
  if (!wpacket_start_sub_packet(pkt)) return 0;
  // The length goes in front of the integers, so measure them first: a
  // counting writer measures in itself, a real one in a scratch counter.
  WPACKET scratch;
  WPACKET *measure = pkt;
  if (!counting) {
    if (!wpacket_init_null(&scratch, 0)) return 0;
    measure = &scratch;
  }
  size_t cont_len = 0;
  if (!krvn_encode_der_integer(measure, r) || !krvn_encode_der_integer(measure, s) ||
      !wpacket_get_length(measure, &cont_len) || (!counting && !wpacket_finish(measure))) {
    if (!counting) wpacket_cleanup(measure);
    return 0;
  }
  if (!wpacket_put_bytes(pkt, kIdSequence, 1) || !krvn_encode_der_length(pkt, cont_len)) return 0;
  if (!counting && (!krvn_encode_der_integer(pkt, r) || !krvn_encode_der_integer(pkt, s))) return 0;
  return wpacket_close(pkt);
}

int krvn_der_dsa_sig_size(const BIGNUM *bound) {
  if (bound == nullptr || BN_is_negative(bound)) return -1;
  const size_t int_len = integer_content_len(bound);
  if (int_len > kMaxContent) return -1;
  const size_t cont_len = 2 * element_len(int_len);
  if (cont_len > kMaxContent) return -1;
  return static_cast<int>(element_len(cont_len));
}

int krvn_decode_der_length(PACKET *pkt, PACKET *subpkt) {
  uint32_t first = 0;
  if (!packet_get_1(pkt, &first)) return 0;
  if (first < 0x80) return packet_get_sub_packet(pkt, subpkt, first);
  // The long forms need not be minimal; only their size is limited.
  if (first == 0x81) return packet_get_length_prefixed_1(pkt, subpkt);
  if (first == 0x82) return packet_get_length_prefixed_2(pkt, subpkt);
  return 0;
}

int krvn_decode_der_integer(PACKET *pkt, BIGNUM *n) {
  uint32_t id = 0;
  PACKET content;
  if (!packet_get_1(pkt, &id) || id != kIdInteger || !krvn_decode_der_length(pkt, &content))
    return 0;
  const size_t len = packet_remaining(&content);
  uint32_t first = 0, second = 0;
  if (!packet_peek_1(&content, &first) || first >= 0x80) return 0;
  // A leading zero is allowed only to keep a set top bit from meaning a sign.
  if (first == 0 && len > 1) {
    PACKET rest = content;
    if (!packet_forward(&rest, 1) || !packet_peek_1(&rest, &second) || second < 0x80) return 0;
  }
  return BN_bin2bn(packet_data(&content), static_cast<int>(len), n) != nullptr;
}

size_t krvn_decode_der_dsa_sig(BIGNUM *r, BIGNUM *s, const unsigned char **ppin, long len) {
  if (ppin == nullptr || *ppin == nullptr || len <= 0) return 0;
  PACKET pkt, content;
  uint32_t id = 0;
  if (!packet_buf_init(&pkt, *ppin, static_cast<size_t>(len)) || !packet_get_1(&pkt, &id) ||
      id != kIdSequence || !krvn_decode_der_length(&pkt, &content) ||
      !krvn_decode_der_integer(&content, r) || !krvn_decode_der_integer(&content, s) ||
      packet_remaining(&content) != 0)
    return 0;
  const size_t consumed = static_cast<size_t>(len) - packet_remaining(&pkt);
  *ppin += consumed;
  return consumed;
}

int krvn_sig_pair_i2d(const BIGNUM *r, const BIGNUM *s, unsigned char **pp) {
  WPACKET pkt;
  BUF_MEM *buf = nullptr;
  const bool grow = pp != nullptr && *pp == nullptr;
  int ok;
  if (pp == nullptr) {
    ok = wpacket_init_null(&pkt, 0);
  } else if (grow) {
    buf = BUF_MEM_new();
    ok = buf != nullptr && wpacket_init_len(&pkt, buf, 0);
  } else {
    // The caller's buffer holds the most any signature of its key takes
    // (the size query's answer).
    ok = wpacket_init_static_len(&pkt, *pp, SIZE_MAX, 0);
  }
  if (!ok) {
    BUF_MEM_free(buf);
    return -1;
  }
  size_t len = 0;
  if (!krvn_encode_der_dsa_sig(&pkt, r, s) || !wpacket_get_total_written(&pkt, &len) || !wpacket_finish(&pkt) ||
      len > INT32_MAX) {
    wpacket_cleanup(&pkt);
    BUF_MEM_free(buf);
    return -1;
  }
  if (grow) {
    *pp = reinterpret_cast<unsigned char *>(buf->data);
    buf->data = nullptr;
    BUF_MEM_free(buf);
  } else if (pp != nullptr) {
    *pp += len;
  }
  return static_cast<int>(len);
}
