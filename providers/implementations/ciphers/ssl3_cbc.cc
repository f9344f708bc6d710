// The constant-time record MAC: every block that can end the message is
// built and hashed, and masks keep only the state after the block that
// really ends it. Branches and memory indexes depend on the public record
// length, the digest and the secret's length, never on the payload length.
#include "providers/implementations/ciphers/ssl3_cbc.h"

#include <cstdint>
#include <cstring>

#include "include/internal/byte_order.h"
#include "include/internal/constant_time.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/md5.h"
#include "include/korvane/sha.h"

namespace {

namespace ct = krvn::ct;

constexpr size_t kMaxBody = 1048576;  // bodies must be below 2^20 bytes
// The SHA-384 and SHA-512 block, the largest in kDigests; it sizes the stack buffers below.
constexpr size_t kMaxBlock = 128;
constexpr size_t kMaxTlsSecret = 128;
// Sequence number 8, type 1, version 2 and length 2 bytes.
constexpr size_t kTlsHeader = 13;

// SHA-224 runs in the sha256 member and SHA-384 in sha512: those pairs differ in initial values
// and output size, not in the block function.
union DigestState {
  MD5_CTX md5;
  SHA_CTX sha1;
  SHA256_CTX sha256;
  SHA512_CTX sha512;
};

// What the record code needs to know of a digest. block must be a power of two that agrees with
// block_shift, as offsets are taken with block - 1 as a mask. size can be smaller than what
// final_raw writes: 28 against 32 bytes for SHA-224.
struct CbcDigest {
  const char *name;
  size_t block;
  unsigned block_shift;  // log2 of block
  size_t size;
  size_t length_field;
  bool little_endian;
  size_t ssl3_pad;
  int (*init)(DigestState *);
  void (*transform)(DigestState *, const unsigned char *);
  // Writes out the chaining state with no padding or length added; the caller has put those into
  // the block itself.
  void (*final_raw)(void *, unsigned char *);
};

int md5_init(DigestState *s) { return MD5_Init(&s->md5); }
int sha1_init(DigestState *s) { return SHA1_Init(&s->sha1); }
int sha224_init(DigestState *s) { return SHA224_Init(&s->sha256); }
int sha256_init(DigestState *s) { return SHA256_Init(&s->sha256); }
int sha384_init(DigestState *s) { return SHA384_Init(&s->sha512); }
int sha512_init(DigestState *s) { return SHA512_Init(&s->sha512); }
void md5_block(DigestState *s, const unsigned char *b) { MD5_Transform(&s->md5, b); }
void sha1_block(DigestState *s, const unsigned char *b) { SHA1_Transform(&s->sha1, b); }
void sha256_block(DigestState *s, const unsigned char *b) { SHA256_Transform(&s->sha256, b); }
void sha512_block(DigestState *s, const unsigned char *b) { SHA512_Transform(&s->sha512, b); }

const CbcDigest kDigests[] = {
    {"MD5", 64, 6, 16, 8, true, 48, md5_init, md5_block, tls1_md5_final_raw},
    {"SHA1", 64, 6, 20, 8, false, 40, sha1_init, sha1_block, tls1_sha1_final_raw},
    {"SHA2-224", 64, 6, 28, 8, false, 40, sha224_init, sha256_block, tls1_sha256_final_raw},
    {"SHA2-256", 64, 6, 32, 8, false, 40, sha256_init, sha256_block, tls1_sha256_final_raw},
    {"SHA2-384", 128, 7, 48, 16, false, 40, sha384_init, sha512_block, tls1_sha512_final_raw},
    {"SHA2-512", 128, 7, 64, 16, false, 40, sha512_init, sha512_block, tls1_sha512_final_raw},
};

// Null for a digest outside kDigests, which the caller turns into a failure with size 0.
const CbcDigest *lookup(const EVP_MD *md) {
  for (const CbcDigest &d : kDigests)
    if (EVP_MD_is_a(md, d.name)) return &d;
  return nullptr;
}

// The outer step over the masked inner result, in a digest context of its
// own.
int outer(const EVP_MD *md, const CbcDigest &d, unsigned char *hmac_pad, const unsigned char *mac_secret,
          size_t secret_len, bool is_sslv3, const unsigned char *inner, unsigned char *md_out) {
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  if (ctx == nullptr) return 0;
  int ok = EVP_DigestInit_ex(ctx, md, nullptr);
  if (is_sslv3) {
    unsigned char pad[48];
    std::memset(pad, 0x5c, sizeof pad);
    ok = ok && EVP_DigestUpdate(ctx, mac_secret, secret_len) && EVP_DigestUpdate(ctx, pad, d.ssl3_pad);
  } else {
    // Changes the caller's pad in place, so it no longer holds the inner key afterwards.
    for (size_t i = 0; i < d.block; ++i) hmac_pad[i] ^= 0x6a;  // 0x36 becomes 0x5c
    ok = ok && EVP_DigestUpdate(ctx, hmac_pad, d.block);
  }
  unsigned int outl = 0;
  ok = ok && EVP_DigestUpdate(ctx, inner, d.size) && EVP_DigestFinal_ex(ctx, md_out, &outl);
  EVP_MD_CTX_free(ctx);
  return ok;
}

}  // namespace

extern "C" {

void tls1_md5_final_raw(void *ctx, unsigned char *md_out) {
  const MD5_CTX *md5 = static_cast<const MD5_CTX *>(ctx);
  for (int i = 0; i < 4; ++i) krvn::store_le32(md_out + 4 * i, md5->h[i]);
}

void tls1_sha1_final_raw(void *ctx, unsigned char *md_out) {
  const SHA_CTX *sha1 = static_cast<const SHA_CTX *>(ctx);
  for (int i = 0; i < 5; ++i) krvn::store_be32(md_out + 4 * i, sha1->h[i]);
}

void tls1_sha256_final_raw(void *ctx, unsigned char *md_out) {
  const SHA256_CTX *sha256 = static_cast<const SHA256_CTX *>(ctx);
  for (int i = 0; i < 8; ++i) krvn::store_be32(md_out + 4 * i, sha256->h[i]);
}

void tls1_sha512_final_raw(void *ctx, unsigned char *md_out) {
  const SHA512_CTX *sha512 = static_cast<const SHA512_CTX *>(ctx);
  for (int i = 0; i < 8; ++i) krvn::store_be64(md_out + 8 * i, sha512->h[i]);
}

// header holds the 13 TLS bytes, or for SSLv3 the secret, the pad and 11 more bytes. Returns 1
// with the MAC in md_out, 0 on failure. data must be readable for the full public size, since
// bytes past the payload are read too.
int ssl3_cbc_digest_record(const EVP_MD *md, unsigned char *md_out, size_t *md_out_size, const unsigned char *header,
                           const unsigned char *data, size_t data_size, size_t data_plus_mac_plus_padding_size,
                           const unsigned char *mac_secret, size_t mac_secret_length, char is_sslv3) {
  const size_t n = data_plus_mac_plus_padding_size;
  // The bound also keeps the bit count within the 32 bits that are stored as the length.
  if (n >= kMaxBody) return 0;
  const CbcDigest *found = lookup(md);
  if (found == nullptr) {
    if (md_out_size != nullptr) *md_out_size = 0;
    return 0;
  }
  const CbcDigest &d = *found;
  const bool sslv3 = is_sslv3 != 0;
  if (!sslv3 && mac_secret_length > kMaxTlsSecret) return 0;

  DigestState state;
  if (!d.init(&state)) return 0;
  const size_t B = d.block, S = d.size, L = d.length_field;
  const size_t h = sslv3 ? mac_secret_length + d.ssl3_pad + 11 : kTlsHeader;
  // How many trailing blocks have to be treated as a possible end. TLS padding with its length
  // byte spans up to 256 bytes, plus the MAC: SHA-1 gives (256 + 20 + 63) / 64 + 1 = 6.
  const size_t v = sslv3 ? 2 : (255 + 1 + S + B - 1) / B + 1;
  const size_t len = n + h;
  // A body too short to hold a MAC and its padding byte cannot be a record.
  if (len < S + 1) return 0;
  const size_t max_mac_bytes = len - S - 1;
  const size_t num_blocks = (max_mac_bytes + 1 + L + B - 1) / B;

  // mac_end and everything derived from it are secret: shifts and masks,
  // not a division whose time may depend on its operands.
  const size_t mac_end = data_size + h;
  // c is where the 0x80 byte goes in block index_a; the length ends block index_b. With SHA-1,
  // mac_end 119 gives c = 55 and both indexes 1, while 120 gives c = 56 and index_b = 2, as 8
  // length bytes no longer fit.
  const size_t c = mac_end & (B - 1);
  const size_t index_a = mac_end >> d.block_shift;
  const size_t index_b = (mac_end + L) >> d.block_shift;

  size_t start = 0, k = 0;
  // TLS with SHA-1 and n = 480: len is 493, max_mac_bytes 472 and num_blocks 8, above 6, so start
  // is 2 and 128 bytes are hashed unmasked. SSLv3 asks for one more block, so that start is at
  // least 2 and covers its two-block header.
  if (num_blocks > v + (sslv3 ? 1 : 0)) {
    start = num_blocks - v;
    k = B * start;
  }

  unsigned char hmac_pad[kMaxBlock] = {};
  unsigned char first_block[kMaxBlock];
  unsigned char block[kMaxBlock];
  unsigned char mac_out[EVP_MAX_MD_SIZE] = {};
  unsigned char length_bytes[16] = {};

  // HMAC keys with a secret longer than a block by its digest; the
  // secret's length is public, so the branch reveals nothing.
  unsigned char hashed_secret[EVP_MAX_MD_SIZE];
  if (!sslv3 && mac_secret_length > B) {
    unsigned int hashed_len = 0;
    if (!EVP_Digest(mac_secret, mac_secret_length, hashed_secret, &hashed_len, md, nullptr)) {
      KORVANE_cleanse(hashed_secret, sizeof hashed_secret);
      return 0;
    }
    mac_secret = hashed_secret;
    mac_secret_length = hashed_len;
  }

  // The inner hash also covers the padded key block in TLS, hence the extra 8 * B. For SSLv3 the
  // secret and pad are already part of h.
  uint32_t bits = static_cast<uint32_t>(8 * mac_end);
  if (!sslv3) {
    bits += static_cast<uint32_t>(8 * B);
    std::memcpy(hmac_pad, mac_secret, mac_secret_length);
    for (size_t i = 0; i < B; ++i) hmac_pad[i] ^= 0x36;
    d.transform(&state, hmac_pad);
  }
  if (d.little_endian)
    krvn::store_le32(length_bytes, bits);
  else
    krvn::store_be32(length_bytes + L - 4, bits);

  if (k > 0) {
    if (sslv3) {
      // The header has to reach into the second block: MD5 with a 16-byte secret gives 16 + 48 +
      // 11 = 75, an overhang of 11.
      if (h <= B) return 0;
      const size_t overhang = h - B;
      d.transform(&state, header);
      std::memcpy(first_block, header + B, overhang);
      std::memcpy(first_block + overhang, data, B - overhang);
      d.transform(&state, first_block);
      for (size_t i = 1; i < k / B - 1; ++i) d.transform(&state, data + B * i - overhang);
    } else {
      std::memcpy(first_block, header, kTlsHeader);
      std::memcpy(first_block + kTlsHeader, data, B - kTlsHeader);
      d.transform(&state, first_block);
      // Block i starts 13 bytes earlier in data than in the hashed stream: block 1 at data + 51
      // for a 64-byte block.
      for (size_t i = 1; i < k / B; ++i) d.transform(&state, data + B * i - kTlsHeader);
    }
  }

  // Runs v + 1 times whatever the payload length; k goes on from the blocks hashed above.
  for (size_t i = start; i <= start + v; ++i) {
    const unsigned char is_block_a = static_cast<unsigned char>(ct::eq<size_t>(i, index_a));
    const unsigned char is_block_b = static_cast<unsigned char>(ct::eq<size_t>(i, index_b));
    for (size_t j = 0; j < B; ++j, ++k) {
      unsigned char b = 0;
      if (k < h)
        b = header[k];
      else if (k < n + h)
        b = data[k - h];
      const unsigned char past_c = is_block_a & static_cast<unsigned char>(ct::ge<size_t>(j, c));
      const unsigned char past_c1 = is_block_a & static_cast<unsigned char>(ct::ge<size_t>(j, c + 1));
      // Before c the byte stays, at c it becomes 0x80, and after c the next step clears it again.
      b = ct::select<unsigned char>(past_c, 0x80, b);
      b &= static_cast<unsigned char>(~past_c1);
      // A block that holds only the length is zero before it.
      b &= static_cast<unsigned char>(~is_block_b | is_block_a);
      // Has to follow the clearing steps, which would wipe the length.
      if (j >= B - L) b = ct::select<unsigned char>(is_block_b, length_bytes[j - (B - L)], b);
      block[j] = b;
    }
    d.transform(&state, block);
    d.final_raw(&state, block);
    // One i equals index_b, so the OR takes that state and zeros from the others. Stopping at S
    // drops the state words a truncated digest does not output.
    for (size_t j = 0; j < S; ++j) mac_out[j] |= block[j] & is_block_b;
  }

  // Must come before the cleansing: it still needs hmac_pad, and mac_secret may point into
  // hashed_secret.
  const int ok = outer(md, d, hmac_pad, mac_secret, mac_secret_length, sslv3, mac_out, md_out);
  KORVANE_cleanse(hmac_pad, sizeof hmac_pad);
  KORVANE_cleanse(hashed_secret, sizeof hashed_secret);
  KORVANE_cleanse(&state, sizeof state);
  KORVANE_cleanse(block, sizeof block);
  KORVANE_cleanse(mac_out, sizeof mac_out);
  if (!ok) return 0;
  if (md_out_size != nullptr) *md_out_size = S;
  return 1;
}
}
