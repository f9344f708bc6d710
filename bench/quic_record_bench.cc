// The QUIC record layer's cost over the AEAD it drives: 1-RTT packets of
// 1200 bytes protected by the packet sender (header, payload sealed into
// the datagram, header protection) and opened by the packet receiver (from
// the demultiplexer's injection to the packet's release), beside the same
// work done by hand: through our cipher context and header protector, and
// through GnuTLS's AEAD with Nettle's AES and ChaCha20 for the header
// protection, with the same nonces and the same bytes. AES-128-GCM,
// AES-256-GCM and ChaCha20-Poly1305.
//
// GnuTLS and Nettle choose their processor code when they load; run the
// program again under GNUTLS_CPUID_OVERRIDE=0x1 NETTLE_FAT_OVERRIDE=none for
// the figures without acceleration (the context line "gnutls" says which).
#include <benchmark/benchmark.h>
#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <nettle/aes.h>
#include <nettle/chacha.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/quic_packets.h"
#include "include/internal/quic_record_rx.h"
#include "include/korvane/evp.h"
#include "include/korvane/init.h"

namespace {

using Bytes = std::vector<unsigned char>;
using namespace qbench::quic;

constexpr size_t kNonceLen = 12;
constexpr size_t kSampleOffset = 1 + kDcidLen + 4;
constexpr size_t kMaskLen = 5;

struct Suite {
  const char *name;
  uint32_t id;
  gnutls_cipher_algorithm_t gnutls;
};
const Suite kSuites[] = {{"AES-128-GCM", KRVN_QRL_SUITE_AES128GCM, GNUTLS_CIPHER_AES_128_GCM},
                         {"AES-256-GCM", KRVN_QRL_SUITE_AES256GCM, GNUTLS_CIPHER_AES_256_GCM},
                         {"ChaCha20-Poly1305", KRVN_QRL_SUITE_CHACHA20POLY1305, GNUTLS_CIPHER_CHACHA20_POLY1305}};

void count(benchmark::State &state) {
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kDatagramLen));
}

// ---- the packet sender and receiver ----

void protect_qtx(benchmark::State &state, const Suite &s) {
  Sender tx(s.id);
  if (!tx.ok() || tx.send() == nullptr) return state.SkipWithError("set-up failed");
  for (auto _ : state)
    if (tx.send() == nullptr) return state.SkipWithError("packet refused");
  count(state);
}

// One packet of the sender injected again and again; the receiver keeps no
// record of packet numbers seen (that is the ACK manager's).
void unprotect_qrx(benchmark::State &state, const Suite &s) {
  Sender tx(s.id);
  const BIO_MSG *m = tx.ok() ? tx.send() : nullptr;
  if (m == nullptr) return state.SkipWithError("set-up failed");
  const auto *sent = static_cast<const unsigned char *>(m->data);
  const Bytes wire(sent, sent + m->data_len);
  QUIC_DEMUX *demux = krvn_quic_demux_new(nullptr, kDcidLen, nullptr, nullptr);
  KRVN_QRX_ARGS a{};
  a.demux = demux;
  a.short_conn_id_len = kDcidLen;
  a.max_deferred = 8;
  KRVN_QRX *qrx = demux != nullptr ? krvn_qrx_new(&a) : nullptr;
  const Bytes secret(krvn_qrl_get_suite_secret_len(s.id), kSecretByte);
  bool ok = qrx != nullptr &&
            krvn_qrx_provide_secret(qrx, KRVN_QUIC_ENC_LEVEL_1RTT, s.id, nullptr, secret.data(), secret.size()) == 1 &&
            krvn_qrx_allow_1rtt_processing(qrx) == 1;
  if (ok)
    krvn_quic_demux_set_default_handler(
        demux, [](QUIC_RX_DATAGRAM *e, void *arg, const QUIC_CONN_ID *) {
          krvn_qrx_inject_urxe(static_cast<KRVN_QRX *>(arg), e);
        },
        qrx);
  auto once = [&] {
    KRVN_QRX_PKT *pkt = nullptr;
    if (krvn_quic_demux_inject(demux, wire.data(), wire.size(), nullptr, nullptr) != 1 ||
        krvn_qrx_read_pkt(qrx, &pkt) != 1)
      return false;
    const bool whole = pkt->hdr->len == kPayloadLen;
    krvn_qrx_pkt_release(pkt);
    return whole;
  };
  if (!ok || !once()) {
    state.SkipWithError("the packet did not open");
  } else {
    for (auto _ : state)
      if (!once()) {
        state.SkipWithError("the packet did not open");
        break;
      }
    count(state);
  }
  krvn_qrx_free(qrx);
  krvn_quic_demux_free(demux);
}

// ---- the same work by hand ----

// Keys of one suite's sizes, the same for both implementations.
struct Keys {
  explicit Keys(uint32_t suite)
      : key(krvn_qrl_get_suite_cipher_key_len(suite), 0x11),
        iv(kNonceLen, 0x22),
        hp(krvn_qrl_get_suite_hdr_prot_key_len(suite), 0x33) {}
  Bytes key, iv, hp;
};

void write_header(unsigned char *pkt, uint64_t pn) {
  pkt[0] = 0x40 | (kPnLen - 1);
  for (size_t i = 0; i < kDcidLen; ++i) pkt[1 + i] = static_cast<unsigned char>(0xd0 + i);
  pkt[1 + kDcidLen] = static_cast<unsigned char>(pn >> 8);
  pkt[2 + kDcidLen] = static_cast<unsigned char>(pn);
}

// The IV with the packet number xored into its last eight bytes.
void nonce_of(const Bytes &iv, uint64_t pn, unsigned char *nonce) {
  std::memcpy(nonce, iv.data(), kNonceLen);
  for (size_t i = 0; i < 8; ++i) nonce[kNonceLen - 1 - i] ^= static_cast<unsigned char>(pn >> (8 * i));
}

// Short header: five bits of the first byte, then the packet number, whose
// length is read from the clear first byte.
void mask_header(unsigned char *pkt, const unsigned char *mask, bool protect) {
  const size_t pn_len = protect ? (pkt[0] & 3u) + 1 : ((pkt[0] ^ mask[0]) & 3u) + 1;
  pkt[0] ^= mask[0] & 0x1f;
  for (size_t i = 0; i < pn_len; ++i) pkt[1 + kDcidLen + i] ^= mask[1 + i];
}

// Protects into pkt (kDatagramLen bytes), or opens it into out, with our
// cipher contexts.
class Ours {
 public:
  Ours(const Suite &s, const Keys &k)
      : c_((KORVANE_init_crypto(0, nullptr), EVP_CIPHER_fetch(nullptr, s.name, nullptr))),
        ctx_(EVP_CIPHER_CTX_new()),
        iv_(k.iv) {
    ok_ = c_ != nullptr && ctx_ != nullptr && EVP_CipherInit_ex(ctx_, c_, nullptr, k.key.data(), nullptr, 1) == 1 &&
          krvn_quic_hdr_protector_init(&hpr_, nullptr, nullptr, krvn_qrl_get_suite_hdr_prot_cipher_id(s.id),
                                       k.hp.data(), k.hp.size()) == 1;
  }
  ~Ours() {
    krvn_quic_hdr_protector_cleanup(&hpr_);
    EVP_CIPHER_CTX_free(ctx_);
    EVP_CIPHER_free(c_);
  }
  Ours(const Ours &) = delete;
  Ours &operator=(const Ours &) = delete;
  bool ok() const { return ok_; }

  bool protect(unsigned char *pkt, const unsigned char *payload, uint64_t pn) {
    write_header(pkt, pn);
    if (!aead(pkt, payload, pkt + kHeaderLen, pn, 1)) return false;
    unsigned char *pn_bytes = pkt + 1 + kDcidLen;
    return krvn_quic_hdr_protector_encrypt(&hpr_, pkt + kSampleOffset, 16, pkt, pn_bytes) == 1;
  }
  bool open(unsigned char *pkt, uint64_t pn, unsigned char *out) {
    if (krvn_quic_hdr_protector_decrypt(&hpr_, pkt + kSampleOffset, 16, pkt, pkt + 1 + kDcidLen) != 1) return false;
    return aead(pkt, pkt + kHeaderLen, out, pn, 0);
  }

 private:
  // The header is the additional data; the tag follows the payload in pkt.
  bool aead(unsigned char *pkt, const unsigned char *in, unsigned char *out, uint64_t pn, int enc) {
    unsigned char nonce[kNonceLen];
    nonce_of(iv_, pn, nonce);
    unsigned char *tag = pkt + kHeaderLen + kPayloadLen;
    int l = 0;
    return EVP_CipherInit_ex(ctx_, nullptr, nullptr, nullptr, nonce, enc) == 1 &&
           (enc || EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_AEAD_SET_TAG, kTagLen, tag) == 1) &&
           EVP_CipherUpdate(ctx_, nullptr, &l, pkt, kHeaderLen) == 1 &&
           EVP_CipherUpdate(ctx_, out, &l, in, kPayloadLen) == 1 && EVP_CipherFinal_ex(ctx_, out + l, &l) == 1 &&
           (!enc || EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_AEAD_GET_TAG, kTagLen, tag) == 1);
  }

  EVP_CIPHER *c_;
  EVP_CIPHER_CTX *ctx_;
  QUIC_HDR_PROTECTOR hpr_{};
  Bytes iv_;
  bool ok_ = false;
};

// The same with GnuTLS's AEAD and Nettle's header-protection ciphers.
class Peer {
 public:
  Peer(const Suite &s, const Keys &k)
      : iv_(k.iv),
        chacha_(s.id == KRVN_QRL_SUITE_CHACHA20POLY1305),
        wide_(s.id == KRVN_QRL_SUITE_AES256GCM) {
    gnutls_datum_t key{const_cast<unsigned char *>(k.key.data()), static_cast<unsigned int>(k.key.size())};
    ok_ = gnutls_aead_cipher_init(&h_, s.gnutls, &key) == 0;
    if (chacha_)
      chacha_set_key(&chacha_ctx_, k.hp.data());
    else if (wide_)
      aes256_set_encrypt_key(&aes256_, k.hp.data());
    else
      aes128_set_encrypt_key(&aes128_, k.hp.data());
  }
  ~Peer() {
    if (ok_) gnutls_aead_cipher_deinit(h_);
  }
  Peer(const Peer &) = delete;
  Peer &operator=(const Peer &) = delete;
  bool ok() const { return ok_; }

  bool protect(unsigned char *pkt, const unsigned char *payload, uint64_t pn) {
    write_header(pkt, pn);
    unsigned char nonce[kNonceLen];
    nonce_of(iv_, pn, nonce);
    size_t out_len = kPayloadLen + kTagLen;
    if (gnutls_aead_cipher_encrypt(h_, nonce, kNonceLen, pkt, kHeaderLen, kTagLen, payload, kPayloadLen,
                                   pkt + kHeaderLen, &out_len) != 0)
      return false;
    unsigned char mask[16];
    mask_of(pkt + kSampleOffset, mask);
    mask_header(pkt, mask, true);
    return true;
  }
  bool open(unsigned char *pkt, uint64_t pn, unsigned char *out) {
    unsigned char mask[16];
    mask_of(pkt + kSampleOffset, mask);
    mask_header(pkt, mask, false);
    unsigned char nonce[kNonceLen];
    nonce_of(iv_, pn, nonce);
    size_t out_len = kPayloadLen;
    return gnutls_aead_cipher_decrypt(h_, nonce, kNonceLen, pkt, kHeaderLen, kTagLen, pkt + kHeaderLen,
                                      kPayloadLen + kTagLen, out, &out_len) == 0 &&
           out_len == kPayloadLen;
  }

 private:
  void mask_of(const unsigned char *sample, unsigned char *mask) {
    if (chacha_) {
      static const unsigned char kZeros[kMaskLen] = {};
      chacha_set_nonce96(&chacha_ctx_, sample + 4);
      chacha_set_counter32(&chacha_ctx_, sample);
      chacha_crypt32(&chacha_ctx_, kMaskLen, mask, kZeros);
    } else if (wide_) {
      aes256_encrypt(&aes256_, 16, mask, sample);
    } else {
      aes128_encrypt(&aes128_, 16, mask, sample);
    }
  }

  gnutls_aead_cipher_hd_t h_{};
  Bytes iv_;
  bool chacha_, wide_, ok_ = false;
  chacha_ctx chacha_ctx_{};
  aes128_ctx aes128_{};
  aes256_ctx aes256_{};
};

// Both hand-made paths write the same packet, which the receiving rows
// then open; a difference skips every row of the suite.
bool same_packets(const Suite &s, Bytes &wire) {
  const Keys k(s.id);
  Ours ours(s, k);
  Peer peer(s, k);
  const Bytes payload(kPayloadLen, 0x5a);
  Bytes other(kDatagramLen);
  wire.assign(kDatagramLen, 0);
  return ours.ok() && peer.ok() && ours.protect(wire.data(), payload.data(), 7) &&
         peer.protect(other.data(), payload.data(), 7) && wire == other;
}

// Each packet protected anew, or the same packet opened again and again,
// copied in first each time as the receiver's injection copies the
// datagram.
template <class Impl, bool Open>
void by_hand(benchmark::State &state, const Suite &s) {
  Bytes wire;
  if (!same_packets(s, wire)) return state.SkipWithError("the two implementations disagree");
  const Keys k(s.id);
  Impl impl(s, k);
  const Bytes payload(kPayloadLen, 0x5a);
  Bytes pkt(kDatagramLen), out(kPayloadLen);
  uint64_t pn = 0;
  for (auto _ : state) {
    if constexpr (Open) std::memcpy(pkt.data(), wire.data(), kDatagramLen);
    const bool done =
        Open ? impl.open(pkt.data(), 7, out.data()) : impl.protect(pkt.data(), payload.data(), pn++ & 0xffff);
    if (!done) return state.SkipWithError(Open ? "open failed" : "protect failed");
    benchmark::DoNotOptimize(pkt.data());
    benchmark::DoNotOptimize(out.data());
  }
  count(state);
}

void register_all() {
  gnutls_global_init();
  benchmark::AddCustomContext("gnutls", qbench::gnutls_mode());
  for (const Suite &s : kSuites) {
    const std::string tail = std::string("/") + s.name;
    benchmark::RegisterBenchmark(("protect/qtx" + tail).c_str(), protect_qtx, s);
    benchmark::RegisterBenchmark(("protect/ours-by-hand" + tail).c_str(), by_hand<Ours, false>, s);
    benchmark::RegisterBenchmark(("protect/gnutls-nettle" + tail).c_str(), by_hand<Peer, false>, s);
    benchmark::RegisterBenchmark(("unprotect/qrx" + tail).c_str(), unprotect_qrx, s);
    benchmark::RegisterBenchmark(("unprotect/ours-by-hand" + tail).c_str(), by_hand<Ours, true>, s);
    benchmark::RegisterBenchmark(("unprotect/gnutls-nettle" + tail).c_str(), by_hand<Peer, true>, s);
  }
}

}  // namespace

int main(int argc, char **argv) { return qbench::run_interleaved(argc, argv, register_all); }
