// TLS 1.3 record protection: one AEAD (or, for the integrity-only suites,
// one HMAC) per record under a nonce made from the IV and the sequence
// number, the record header as additional data, and the real content type
// hidden at the end of the plaintext behind optional zero padding.
#include <cstring>

#include "include/internal/constant_time.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/record/methods/recmethod_local.h"

namespace {

// Width in bytes of the record sequence number. It is also the shortest IV that tls13_cipher
// accepts, because build_nonce subtracts it from the IV length.
constexpr size_t kSeqLen = 8;
// TLS 1.3 keeps the TLS 1.2 number in its record header, so a received header naming any other
// version is refused.
constexpr int kRecordVersion = TLS1_2_VERSION;
// A protected body may carry 255 bytes of type, padding and tag beyond
// the largest plaintext.
constexpr size_t kMaxProtectedLength = KRVN_MAX_PLAIN_LENGTH + 256;
// Largest value the two length bytes of the header can hold.
constexpr size_t kMaxHeaderLength = 0xffff;

// Records a fatal internal_error alert and gives 0. Elsewhere in the cipher path a bare 0 sets no
// alert here and means that the record could not be processed.
int internal_error(TLS_RECORD_LAYER *rl) {
  return KRVN_RLAYERfatal(rl, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR), 0;
}

// Setup functions answer with KRVN_RECORD_RETURN codes rather than 1 and 0, and this failure goes
// on the error queue without raising an alert.
int setup_failed() { return ERR_raise(ERR_LIB_SSL, ERR_R_INTERNAL_ERROR), KRVN_RECORD_RETURN_FATAL; }

bool sending_layer(const TLS_RECORD_LAYER *rl) { return rl->direction == KRVN_RECORD_DIRECTION_WRITE; }

// The IV's last eight bytes XOR the big-endian sequence number; the
// caller has checked that the IV is at least that long.
void build_nonce(TLS_RECORD_LAYER *rl, size_t n) {
  // With a 12-byte IV, head is 4: bytes 0 to 3 are copied and bytes 4 to 11 are XORed, so sequence
  // number 1 changes only the lowest bit of byte 11.
  const size_t head = n - kSeqLen;
  std::memcpy(rl->nonce, rl->iv, head);
  for (size_t i = 0; i < kSeqLen; ++i) rl->nonce[head + i] = rl->iv[head + i] ^ rl->sequence[i];
}

// Leaves a keyed HMAC context in rl->mac_ctx. Its presence is what later sends tls13_cipher down
// the integrity-only path.
int set_up_mac(TLS_RECORD_LAYER *rl, const unsigned char *key, size_t keylen, const EVP_MD *md) {
  EVP_MAC *mac = EVP_MAC_fetch(rl->libctx, "HMAC", rl->propq);
  if (mac == nullptr) return setup_failed();
  rl->mac_ctx = EVP_MAC_CTX_new(mac);
  EVP_MAC_free(mac);
  if (rl->mac_ctx == nullptr) return setup_failed();
  const KRVN_PARAM params[] = {
      KRVN_PARAM_construct_utf8_string("digest", const_cast<char *>(EVP_MD_get0_name(md)), 0),
      KRVN_PARAM_construct_end(),
  };
  if (!EVP_MAC_init(rl->mac_ctx, key, keylen, params)) return setup_failed();
  return KRVN_RECORD_RETURN_SUCCESS;
}

// Prepares rl->enc_ctx with everything but the nonce, which aead_record supplies for each record.
int set_up_aead(TLS_RECORD_LAYER *rl, const unsigned char *key, size_t ivlen, const EVP_CIPHER *ciph,
                size_t taglen) {
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  if (ctx == nullptr) return setup_failed();
  rl->enc_ctx = ctx;
  const int enc = sending_layer(rl) ? 1 : 0;
  // The order matters: the cipher is chosen first, then the IV length and, for CCM, the tag length
  // are set, and the key comes last. CCM's key setup depends on both lengths.
  if (EVP_CipherInit_ex(ctx, ciph, nullptr, nullptr, nullptr, enc) <= 0 ||
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_IVLEN, static_cast<int>(ivlen), nullptr) <= 0 ||
      (EVP_CIPHER_get_mode(ciph) == EVP_CIPH_CCM_MODE &&
       EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, static_cast<int>(taglen), nullptr) <= 0) ||
      EVP_CipherInit_ex(ctx, nullptr, nullptr, key, nullptr, enc) <= 0)
    return setup_failed();
  return KRVN_RECORD_RETURN_SUCCESS;
}

// Computes HMAC over nonce, header and content, then appends the tag when sending or compares it
// when receiving. On receipt rec->length must already exclude the tag.
int mac_record(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec, int sending, size_t n, const unsigned char *hdr) {
  // Working on a duplicate leaves rl->mac_ctx in its freshly keyed state for the next record.
  EVP_MAC_CTX *ctx = EVP_MAC_CTX_dup(rl->mac_ctx);
  unsigned char tag[KRVN_MAX_MAC_SIZE];
  size_t taglen = 0;
  const bool ok = ctx != nullptr && EVP_MAC_update(ctx, rl->nonce, n) &&
                  EVP_MAC_update(ctx, hdr, KRVN_RT_HEADER_LENGTH) && EVP_MAC_update(ctx, rec->input, rec->length) &&
                  EVP_MAC_final(ctx, tag, &taglen, sizeof(tag));
  EVP_MAC_CTX_free(ctx);
  // A tag shorter than the one the record carries would leave bytes of it
  // unchecked.
  if (!ok || taglen < rl->taglen) return internal_error(rl);
  // The content is not encrypted in these suites, so it only has to be moved. This follows the
  // MAC, which reads rec->input, and memmove allows the two buffers to overlap.
  if (rec->data != rec->input) std::memmove(rec->data, rec->input, rec->length);
  if (sending) {
    std::memcpy(rec->data + rec->length, tag, rl->taglen);
    rec->length += rl->taglen;
    return 1;
  }
  // The verdict alone leaves the comparison; which byte differed does not.
  return krvn::ct::declassify(CRYPTO_memcmp(tag, rec->data + rec->length, rl->taglen)) == 0 ? 1 : 0;
}

// Encrypts or decrypts one record with the key kept from setup. When receiving, the expected tag
// is handed over before any data, and the final call fails if it does not match.
int aead_record(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec, int sending, const unsigned char *hdr) {
  EVP_CIPHER_CTX *ctx = rl->enc_ctx;
  const int taglen = static_cast<int>(rl->taglen);
  if (EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, rl->nonce, sending) <= 0 ||
      (!sending && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, taglen, rec->data + rec->length) <= 0))
    return internal_error(rl);
  const int len = static_cast<int>(rec->length);
  int outl = 0;
  int finl = 0;
  // CCM mixes the message length into its first block, so it must be told the length before the
  // additional data.
  if (EVP_CIPHER_get_mode(EVP_CIPHER_CTX_get0_cipher(ctx)) == EVP_CIPH_CCM_MODE &&
      EVP_CipherUpdate(ctx, nullptr, &outl, nullptr, len) <= 0)
    return 0;
  if (EVP_CipherUpdate(ctx, nullptr, &outl, hdr, static_cast<int>(KRVN_RT_HEADER_LENGTH)) <= 0 ||
      EVP_CipherUpdate(ctx, rec->data, &outl, rec->input, len) <= 0 ||
      EVP_CipherFinal_ex(ctx, rec->data + outl, &finl) <= 0 || static_cast<size_t>(outl) + finl != rec->length)
    return 0;
  if (sending) {
    if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, taglen, rec->data + rec->length) <= 0)
      return internal_error(rl);
    rec->length += rl->taglen;
  }
  return 1;
}

// Returns how many zero bytes to add, where len already counts the content type byte. A callback
// takes precedence over the block sizes, and its answer is limited by the caller.
size_t padding_for(TLS_RECORD_LAYER *rl, int type, size_t len) {
  if (rl->padding != nullptr) return krvn_call(rl->padding, rl->cbarg, type, len);
  size_t block = 0;
  if (type == KRVN_RT_HANDSHAKE || type == KRVN_RT_ALERT)
    block = rl->hs_padding;
  else if (type == KRVN_RT_APPLICATION_DATA)
    block = rl->block_padding;
  if (block == 0) return 0;
  // The mask is a cheaper remainder for powers of two. For block 64 and len 101, the remainder is
  // 37 and 27 zeros bring the length to 128; for block 100, the remainder is 1 and 99 zeros bring
  // it to 200.
  const size_t rem = (block & (block - 1)) == 0 ? len & (block - 1) : len % block;
  return rem == 0 ? 0 : block - rem;
}

// Shared by the choice of outer type and the padding step so that they agree: a plain alert gets
// neither an inner type byte nor padding.
bool plain_alert(const TLS_RECORD_LAYER *rl, const KRVN_RECORD_TEMPLATE *templ) {
  return rl->allow_plain_alerts && templ->type == KRVN_RT_ALERT;
}

}  // namespace

extern "C" {

// Copies the IV, allocates a nonce buffer of equal size and sets up one of two contexts. HMAC is
// chosen only for the NULL cipher with an HMAC key type and a digest.
int tls13_set_crypto_state(TLS_RECORD_LAYER *rl, int, unsigned char *key, size_t keylen, unsigned char *iv,
                           size_t ivlen, unsigned char *, size_t, const EVP_CIPHER *ciph, size_t taglen, int mactype,
                           const EVP_MD *md, COMP_METHOD *) {
  rl->iv = static_cast<unsigned char *>(CRYPTO_malloc(ivlen, KRVN_FILE, __LINE__));
  rl->nonce = static_cast<unsigned char *>(CRYPTO_malloc(ivlen, KRVN_FILE, __LINE__));
  if (rl->iv == nullptr || rl->nonce == nullptr) return KRVN_RECORD_RETURN_FATAL;
  if (ivlen != 0) std::memcpy(rl->iv, iv, ivlen);
  if (ciph != nullptr && EVP_CIPHER_is_a(ciph, "NULL") && mactype == EVP_PKEY_HMAC && md != nullptr)
    return set_up_mac(rl, key, keylen, md);
  return set_up_aead(rl, key, ivlen, ciph, taglen);
}

// Protects or opens exactly one record, and needs one of the contexts made by
// tls13_set_crypto_state.
int tls13_cipher(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *recs, size_t n_recs, int sending, RECORD_MAC_BUF *, size_t) {
  if (n_recs != 1 || (rl->enc_ctx == nullptr && rl->mac_ctx == nullptr)) return internal_error(rl);
  TLS_RL_RECORD *rec = &recs[0];
  // An outer type of alert means the record travels unencrypted. It returns before the nonce is
  // built, so it uses up no sequence number.
  if (rec->type == KRVN_RT_ALERT) {
    std::memmove(rec->data, rec->input, rec->length);
    rec->input = rec->data;
    return 1;
  }
  // Integrity-only suites use a nonce as long as the hash output, so the MAC size stands for the
  // IV length there.
  const int ivlen = rl->mac_ctx != nullptr ? static_cast<int>(EVP_MAC_CTX_get_mac_size(rl->mac_ctx))
                                           : EVP_CIPHER_CTX_get_iv_length(rl->enc_ctx);
  if (ivlen < 0) return internal_error(rl);
  if (!sending) {
    // A valid record holds at least the tag and one inner type byte. With a 16-byte tag, 16 bytes
    // are refused and 17 leave 1; the check also keeps the subtraction from wrapping.
    if (rec->length < rl->taglen + 1) return 0;
    rec->length -= rl->taglen;
  }
  const size_t n = static_cast<size_t>(ivlen);
  if (n < kSeqLen) return internal_error(rl);
  build_nonce(rl, n);
  // Advancing only after the nonce is built gives this record the current number and the next
  // record a new one.
  if (!tls_increment_sequence_ctr(rl)) return 0;

  // The header authenticates the length on the wire, tag included. Sending 101 bytes with a
  // 16-byte tag gives 117, written as 0x00 0x75; when receiving, this adds back the tag length
  // removed above.
  const size_t protected_len = rec->length + rl->taglen;
  if (protected_len > kMaxHeaderLength) return internal_error(rl);
  const unsigned char hdr[KRVN_RT_HEADER_LENGTH] = {
      static_cast<unsigned char>(rec->type),          static_cast<unsigned char>(rec->rec_version >> 8),
      static_cast<unsigned char>(rec->rec_version),   static_cast<unsigned char>(protected_len >> 8),
      static_cast<unsigned char>(protected_len),
  };
  if (rl->mac_ctx != nullptr) return mac_record(rl, rec, sending, n, hdr);
  return aead_record(rl, rec, sending, hdr);
}

// Checks the outer header before decryption. Besides application data, it admits
// change_cipher_spec only during the first handshake and alerts only while plain ones are allowed.
int tls13_validate_record_header(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec) {
  if (rec->type != KRVN_RT_APPLICATION_DATA && (rec->type != KRVN_RT_CHANGE_CIPHER_SPEC || !rl->is_first_handshake) &&
      (rec->type != KRVN_RT_ALERT || !rl->allow_plain_alerts))
    return KRVN_RLAYERfatal(rl, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_BAD_RECORD_TYPE), 0;
  if (rec->rec_version != kRecordVersion)
    return KRVN_RLAYERfatal(rl, SSL_AD_DECODE_ERROR, SSL_R_WRONG_VERSION_NUMBER), 0;
  if (rec->length > kMaxProtectedLength)
    return KRVN_RLAYERfatal(rl, KRVN_RL_AD_RECORD_OVERFLOW, SSL_R_ENCRYPTED_LENGTH_TOO_LONG), 0;
  return 1;
}

// Recovers the real type and length after decryption. A record still typed as an alert arrived in
// the clear and has no inner type to strip.
int tls13_post_process_record(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec) {
  if (rec->type != KRVN_RT_ALERT) {
    if (rec->type != KRVN_RT_APPLICATION_DATA || rec->length == 0)
      return KRVN_RLAYERfatal(rl, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_BAD_RECORD_TYPE), 0;
    // Scans back over the padding to the last nonzero byte, which is the type. For the five bytes
    // 'h', 'i', 22, 0, 0, end stops at 2, giving length 2 and type 22. If all bytes are zero, the
    // type becomes 0 and the common step rejects it.
    size_t end = rec->length - 1;
    while (end > 0 && rec->data[end] == 0) --end;
    rec->length = end;
    rec->type = rec->data[end];
  }
  if (rec->length > KRVN_MAX_PLAIN_LENGTH)
    return KRVN_RLAYERfatal(rl, KRVN_RL_AD_RECORD_OVERFLOW, SSL_R_DATA_LENGTH_TOO_LONG), 0;
  return tls13_common_post_process_record(rl, rec);
}

// Accepts only the three inner types and reports the type to the message callback. Empty
// application data is allowed, but an empty handshake or alert record is fatal.
int tls13_common_post_process_record(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec) {
  if (rec->type != KRVN_RT_ALERT && rec->type != KRVN_RT_HANDSHAKE && rec->type != KRVN_RT_APPLICATION_DATA)
    return KRVN_RLAYERfatal(rl, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_BAD_RECORD_TYPE), 0;
  if (rl->msg_callback != nullptr) {
    const unsigned char ctype = static_cast<unsigned char>(rec->type);
    krvn_call(rl->msg_callback, 0, rl->version, KRVN_RT_INNER_CONTENT_TYPE, &ctype, size_t{1}, rl->cbarg);
  }
  if ((rec->type == KRVN_RT_HANDSHAKE || rec->type == KRVN_RT_ALERT) && rec->length == 0)
    return KRVN_RLAYERfatal(rl, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_BAD_LENGTH), 0;
  return 1;
}

// Outer type for the header: protected records all look like application data, whatever they hold.
uint8_t tls13_get_record_type(TLS_RECORD_LAYER *rl, KRVN_RECORD_TEMPLATE *templ) {
  return plain_alert(rl, templ) ? KRVN_RT_ALERT : KRVN_RT_APPLICATION_DATA;
}

// Appends the inner type byte and then zeros, keeping rec->length in step with the packet so that
// both are encrypted with the content.
int tls13_add_record_padding(TLS_RECORD_LAYER *rl, KRVN_RECORD_TEMPLATE *templ, WPACKET *pkt, TLS_RL_RECORD *rec) {
  if (plain_alert(rl, templ)) return 1;
  if (!wpacket_put_bytes(pkt, templ->type, 1)) return internal_error(rl);
  rec->length += 1;
  // The type byte counts towards the fragment limit. A record already at the limit gets no
  // padding, and the early return keeps the next subtraction from wrapping.
  if (rec->length >= rl->max_frag_len) return 1;
  const size_t room = rl->max_frag_len - rec->length;
  size_t padding = padding_for(rl, templ->type, rec->length);
  if (padding > room) padding = room;
  if (padding != 0 && !wpacket_memset(pkt, 0, padding)) return internal_error(rl);
  rec->length += padding;
  return 1;
}

}  // extern "C"
