// The packet sender the QUIC benchmarks time, on the host and on the
// target: a QTX keyed for 1-RTT under one suite that writes one datagram
// per call, 1200 bytes unless told otherwise (a short header of 11 bytes,
// the payload and the tag), and takes it off its queue, as a connection
// without a network BIO hands its datagrams on.
#ifndef QUORIX_BENCH_QUIC_PACKETS_H
#define QUORIX_BENCH_QUIC_PACKETS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "include/internal/quic_record_tx.h"

namespace qbench::quic {

inline constexpr size_t kDatagramLen = 1200;
inline constexpr size_t kDcidLen = 8;
inline constexpr size_t kPnLen = 2;
inline constexpr size_t kHeaderLen = 1 + kDcidLen + kPnLen;
inline constexpr size_t kTagLen = 16;
inline constexpr size_t kPayloadLen = kDatagramLen - kHeaderLen - kTagLen;
inline constexpr unsigned char kSecretByte = 0x42;

inline QUIC_PKT_HDR short_header() {
  QUIC_PKT_HDR h{};
  h.set_type(KRVN_QUIC_PKT_TYPE_1RTT);
  h.set_fixed(1);
  h.set_pn_len(kPnLen);
  h.dst_conn_id.id_len = kDcidLen;
  for (size_t i = 0; i < kDcidLen; ++i) h.dst_conn_id.id[i] = static_cast<uint8_t>(0xd0 + i);
  return h;
}

class Sender {
 public:
  explicit Sender(uint32_t suite, size_t datagram_len = kDatagramLen)
      : payload_(datagram_len - kHeaderLen - kTagLen, 0x5a) {
    KRVN_QTX_ARGS a{};
    a.mdpl = datagram_len;
    qtx_ = krvn_qtx_new(&a);
    const std::vector<unsigned char> secret(krvn_qrl_get_suite_secret_len(suite), kSecretByte);
    ok_ = qtx_ != nullptr && krvn_qtx_provide_secret(qtx_, KRVN_QUIC_ENC_LEVEL_1RTT, suite, nullptr, secret.data(),
                                                     secret.size()) == 1;
  }
  ~Sender() { krvn_qtx_free(qtx_); }
  Sender(const Sender &) = delete;
  Sender &operator=(const Sender &) = delete;
  bool ok() const { return ok_; }

  // The datagram of the next packet number, readable until the next call;
  // null on failure. A key that reached its suite's packet limit is
  // updated first, as a connection must (every 2^23 packets for AES-GCM).
  const BIO_MSG *send() {
    const uint32_t level = KRVN_QUIC_ENC_LEVEL_1RTT;
    if (krvn_qtx_get_cur_epoch_pkt_count(qtx_, level) >= krvn_qtx_get_max_epoch_pkt_count(qtx_, level) &&
        !krvn_qtx_trigger_key_update(qtx_))
      return nullptr;
    QUIC_PKT_HDR h = short_header();
    const KRVN_QTX_IOVEC iov{payload_.data(), payload_.size()};
    const KRVN_QTX_PKT p{&h, &iov, 1, nullptr, nullptr, pn_++, 0};
    if (krvn_qtx_write_pkt(qtx_, &p) != 1 || krvn_qtx_pop_net(qtx_, &msg_) != 1) return nullptr;
    return &msg_;
  }

 private:
  KRVN_QTX *qtx_ = nullptr;
  bool ok_ = false;
  std::vector<unsigned char> payload_;
  uint64_t pn_ = 0;
  BIO_MSG msg_{};
};

}  // namespace qbench::quic

#endif
