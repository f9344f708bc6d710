// CBC record unpadding for the TLS-mode provider ciphers and the record
// layer.
#include "providers/implementations/ciphers/tls_pad.h"

#include "providers/implementations/ciphers/tls_pad_impl.h"

namespace {

// Maps a protocol version to the CBC unpadding routine that fits its record layout, and gives the
// shared templates C entry points by instantiating them with an empty probe. Versions with an
// explicit IV drop that block first, then share the TLS 1.0 path. DTLS numbers count downwards, so
// versions are matched one by one and never compared by order.
constexpr unsigned int kSsl3 = 0x0300;
constexpr unsigned int kTls1 = 0x0301;
constexpr unsigned int kTls1_1 = 0x0302;
constexpr unsigned int kTls1_2 = 0x0303;
constexpr unsigned int kDtls1 = 0xFEFF;
constexpr unsigned int kDtls1_2 = 0xFEFD;
constexpr unsigned int kDtls1Pre = 0x0100;

}  // namespace

extern "C" {

// On entry *reclen already excludes the padding while origreclen still counts it. With origreclen
// 64, *reclen 52 and a 20-byte MAC, the MAC is bytes 32 to 51 and *reclen becomes 32.
int ssl3_cbc_copy_mac(size_t *reclen, size_t origreclen, unsigned char *recdata, unsigned char **mac, int *alloced,
                      size_t block_size, size_t mac_size, size_t good, KRVN_LIB_CTX *libctx) {
  krvn::tls_pad::NoProbe probe;
  return krvn::tls_pad::copy_mac(probe, reclen, origreclen, recdata, mac, alloced, block_size, mac_size, good,
                                 libctx);
}

// With aead set and a block size other than 1, only the lengths change: *mac and *alloced are left
// as they were.
int tls1_cbc_remove_padding_and_mac(size_t *reclen, size_t origreclen, unsigned char *recdata, unsigned char **mac,
                                    int *alloced, size_t block_size, size_t mac_size, int aead,
                                    KRVN_LIB_CTX *libctx) {
  krvn::tls_pad::NoProbe probe;
  return krvn::tls_pad::tls1_unpad(probe, reclen, origreclen, recdata, mac, alloced, block_size, mac_size, aead,
                                   libctx);
}

// The pad length must be below the block size, so at most 15 for 16-byte blocks.
int ssl3_cbc_remove_padding_and_mac(size_t *reclen, size_t origreclen, unsigned char *recdata, unsigned char **mac,
                                    int *alloced, size_t block_size, size_t mac_size, KRVN_LIB_CTX *libctx) {
  krvn::tls_pad::NoProbe probe;
  return krvn::tls_pad::ssl3_unpad(probe, reclen, origreclen, recdata, mac, alloced, block_size, mac_size, libctx);
}

int krvn_cipher_tls_remove_padding(KRVN_LIB_CTX *libctx, unsigned int tlsversion, unsigned char *rec, size_t *reclen,
                                   size_t blocksize, unsigned char **mac, int *alloced, size_t macsize, int aead) {
  switch (tlsversion) {
    case kSsl3:
      return ssl3_cbc_remove_padding_and_mac(reclen, *reclen, rec, mac, alloced, blocksize, macsize, libctx);
    case kTls1_2:
    case kDtls1_2:
    case kTls1_1:
    case kDtls1:
    case kDtls1Pre:
      // The explicit IV block stays in the caller's output but is no part
      // of the padded payload.
      if (*reclen < blocksize) return 0;
      // Moves only the local pointer, so the caller finds the payload one block into its buffer,
      // and *reclen no longer counts the IV. With 16-byte blocks, 80 becomes 64 before it is
      // passed on as the original length. A later failure leaves *reclen already reduced.
      rec += blocksize;
      *reclen -= blocksize;
      [[fallthrough]];
    case kTls1:
      return tls1_cbc_remove_padding_and_mac(reclen, *reclen, rec, mac, alloced, blocksize, macsize, aead, libctx);
    default:
      return 0;
  }
}
}
