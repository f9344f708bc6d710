// Fuzz target of the stream filters beside Base64. The first byte picks
// the filter (bits 0 to 2: buffer, line buffer, read buffer, cipher, digest,
// reliable, prefix), the size of each read or write (bits 3 to 5) and
// whether lines are read with BIO_gets (bit 6) or the input written
// through the filter (bit 7). The cipher is AES-128-CBC under the key and
// IV of tests/vectors/bio_filters/sp800_38a_cbc.txt, the digest (of the
// digest and the reliable filters) SHA-256. What a buffering filter gives
// or passes on must be the input; what the cipher decrypts with a good
// status must be the one-shot decryption, and what it encrypts must
// decrypt to the input; the digest filter must give the input and its
// digest; what the reliable filter writes must read back through it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "include/korvane/bio.h"
#include "include/korvane/evp.h"

namespace {

using Bytes = std::vector<unsigned char>;

const unsigned char kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
const unsigned char kIv[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr int kChunks[] = {1, 2, 7, 16, 33, 100, 512, 4096};

enum Filter { kBuffer, kLineBuffer, kReadBuffer, kCipher, kDigest, kReliable, kPrefix };

BIO *filter(int which, bool encrypt) {
  switch (which) {
    case kBuffer:
      return BIO_new(BIO_f_buffer());
    case kLineBuffer:
      return BIO_new(BIO_f_linebuffer());
    case kReadBuffer:
      return BIO_new(BIO_f_readbuffer());
    case kCipher: {
      BIO *b = BIO_new(BIO_f_cipher());
      if (b != nullptr && BIO_set_cipher(b, EVP_aes_128_cbc(), kKey, kIv, encrypt ? 1 : 0) != 1) {
        BIO_free(b);
        return nullptr;
      }
      return b;
    }
    case kDigest:
    case kReliable: {
      BIO *b = BIO_new(which == kDigest ? BIO_f_md() : BIO_f_reliable());
      if (b != nullptr && BIO_set_md(b, EVP_sha256()) != 1) {
        BIO_free(b);
        return nullptr;
      }
      return b;
    }
    case kPrefix: {
      BIO *b = BIO_new(BIO_f_prefix());
      if (b != nullptr) {
        BIO_set_prefix(b, "> ");
        BIO_set_indent(b, 2);
      }
      return b;
    }
    default:
      return nullptr;
  }
}

Bytes one_shot(const uint8_t *data, size_t size, bool encrypt, bool *ok) {
  Bytes out(size + 32);
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  int n = 0, last = 0;
  *ok = ctx != nullptr && EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, kKey, kIv, encrypt ? 1 : 0) == 1 &&
        EVP_CipherUpdate(ctx, out.data(), &n, data, static_cast<int>(size)) == 1 &&
        EVP_CipherFinal_ex(ctx, out.data() + n, &last) == 1;
  EVP_CIPHER_CTX_free(ctx);
  out.resize(*ok ? static_cast<size_t>(n + last) : 0);
  return out;
}

void read_through(int which, const uint8_t *data, size_t size, int chunk, bool lines) {
  BIO *in = qfuzz::mem_in(data, size);
  BIO *f = filter(which, false);
  if (in == nullptr || f == nullptr) {
    BIO_free(in);
    BIO_free(f);
    return;
  }
  BIO *chain = BIO_push(f, in);
  Bytes got;
  char buf[4097];
  for (int n; (n = lines ? BIO_gets(chain, buf, chunk + 1) : BIO_read(chain, buf, chunk)) > 0;)
    got.insert(got.end(), buf, buf + n);
  const Bytes input(data, data + size);
  if ((which == kBuffer || which == kReadBuffer || which == kLineBuffer) && got != input) std::abort();
  if (which == kDigest && !lines) {
    if (got != input) std::abort();
    unsigned char md[EVP_MAX_MD_SIZE], expect[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (BIO_gets(f, reinterpret_cast<char *>(md), sizeof md) != 32 ||
        EVP_Digest(data, size, expect, &len, EVP_sha256(), nullptr) != 1 || std::memcmp(md, expect, 32) != 0)
      std::abort();
  }
  if (which == kCipher && !lines && BIO_get_cipher_status(f) == 1) {
    bool ok = false;
    const Bytes expect = one_shot(data, size, false, &ok);
    if (!ok || got != expect) std::abort();
  }
  BIO_pop(f);
  BIO_free(f);
  BIO_free(in);
}

// All the filter gives over the bytes, read in chunks.
Bytes read_all(int which, const unsigned char *data, size_t size, int chunk) {
  Bytes got;
  BIO *in = qfuzz::mem_in(data, size);
  BIO *f = filter(which, false);
  if (in != nullptr && f != nullptr) {
    BIO *chain = BIO_push(f, in);
    char buf[4096];
    for (int n; (n = BIO_read(chain, buf, chunk)) > 0;) got.insert(got.end(), buf, buf + n);
    BIO_pop(f);
  }
  BIO_free(f);
  BIO_free(in);
  return got;
}

void write_through(int which, const uint8_t *data, size_t size, int chunk) {
  if (which == kDigest) which = kCipher;
  BIO *out = BIO_new(BIO_s_mem());
  BIO *f = filter(which, true);
  if (out == nullptr || f == nullptr) {
    BIO_free(out);
    BIO_free(f);
    return;
  }
  BIO *chain = BIO_push(f, out);
  bool written = true;
  for (size_t at = 0; written && at < size; at += static_cast<size_t>(chunk)) {
    const int n = static_cast<int>(size - at < static_cast<size_t>(chunk) ? size - at : static_cast<size_t>(chunk));
    written = BIO_write(chain, data + at, n) == n;
  }
  if (written && BIO_flush(chain) == 1) {
    const unsigned char *p = nullptr;
    const long len = BIO_get_mem_data(out, &p);
    const Bytes got(p, p + len), input(data, data + size);
    if (which != kPrefix && which != kCipher && which != kReliable && got != input) std::abort();
    if (which == kReliable && read_all(kReliable, got.data(), got.size(), chunk) != input) std::abort();
    if (which == kCipher) {
      bool ok = false;
      const Bytes plain = one_shot(got.data(), got.size(), false, &ok);
      if (!ok || plain != input) std::abort();
    }
  }
  BIO_pop(f);
  BIO_free(f);
  BIO_free(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const int which = data[0] & 7;
  const int chunk = kChunks[data[0] >> 3 & 7];
  if (which > kPrefix) return 0;
  if ((data[0] & 0x80) != 0)
    write_through(which, data + 1, size - 1, chunk);
  else if (which != kPrefix)
    read_through(which, data + 1, size - 1, chunk, (data[0] & 0x40) != 0);
  qfuzz::settle();
  return 0;
}
