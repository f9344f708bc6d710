// Writes tls12_records.txt: TLS 1.0 to 1.2 and DTLS 1.2 records built by
// Nettle from the record rules alone (RFC 5246 6.2.3, RFC 7366 for
// encrypt-then-MAC, RFC 5288 for AES-GCM, RFC 6655 for AES-CCM, RFC 7905 for ChaCha20-Poly1305,
// RFC 6347 4.1.2.1 for the DTLS MAC and nonce input, RFC 6101 5.2.3 for
// SSL 3.0's MAC and padding); with "refused",
// tls12_refused.txt: such records each with one fault, and the refusal a
// reader owes them; with "dtls", dtls12_records.txt: DTLS 1.2 AES-128-GCM
// records across epochs and the 48-bit sequence. Built in the host test
// build as ssl_record_make_tls12; run it once and keep its output:
//   ssl_record_make_tls12 > tests/vectors/ssl/record/tls12_records.txt
//   ssl_record_make_tls12 refused > tests/vectors/ssl/record/tls12_refused.txt
//   ssl_record_make_tls12 dtls > tests/vectors/ssl/record/dtls12_records.txt
#include <nettle/aes.h>
#include <nettle/cbc.h>
#include <nettle/ccm.h>
#include <nettle/chacha-poly1305.h>
#include <nettle/gcm.h>
#include <nettle/hmac.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/kat_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The i >> 3 term moves the run on by 32 every 256 bytes, so long contents do not repeat with that
// period. Sums wrap to a byte: pattern(4, 0x44) is 44 61 7e 9b. Nothing but the arguments goes in,
// so a second run gives the same records.
Bytes pattern(size_t n, unsigned seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(seed + i * 29 + (i >> 3));
  return b;
}

// The left side is a copy, so it can grow while the caller's buffer keeps its bytes. An empty
// operand adds nothing, which emit relies on when random is empty for TLS 1.0.
Bytes operator+(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Writes the low n bytes of v, highest first, and drops what lies above them: be(0x0102030405, 6)
// is 00 01 02 03 04 05, and be(300, 2) is 01 2c. n must not exceed 8, since a shift by 64 or more
// is undefined.
Bytes be(uint64_t v, size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[n - 1 - i] = static_cast<unsigned char>(v >> (8 * i));
  return b;
}

std::string hex(const Bytes &b) { return qtest::hex(b.data(), b.size()); }

// Any name other than SHA1 and SHA256 takes the SHA384 branch, so a new digest needs a branch of
// its own. The result is the whole digest: 20, 32 or 48 bytes.
Bytes hmac(const std::string &digest, const Bytes &key, const Bytes &msg) {
  Bytes out;
  if (digest == "SHA1") {
    hmac_sha1_ctx c;
    hmac_sha1_set_key(&c, key.size(), key.data());
    hmac_sha1_update(&c, msg.size(), msg.data());
    out.resize(SHA1_DIGEST_SIZE);
    hmac_sha1_digest(&c, out.size(), out.data());
  } else if (digest == "SHA256") {
    hmac_sha256_ctx c;
    hmac_sha256_set_key(&c, key.size(), key.data());
    hmac_sha256_update(&c, msg.size(), msg.data());
    out.resize(SHA256_DIGEST_SIZE);
    hmac_sha256_digest(&c, out.size(), out.data());
  } else {
    hmac_sha384_ctx c;
    hmac_sha384_set_key(&c, key.size(), key.data());
    hmac_sha384_update(&c, msg.size(), msg.data());
    out.resize(SHA384_DIGEST_SIZE);
    hmac_sha384_digest(&c, out.size(), out.data());
  }
  return out;
}

// SSL 3.0's MAC: hash(secret, pad2, hash(secret, pad1, seq, type, length,
// data)), the pads 48 bytes for MD5 and 40 for SHA-1.
Bytes ssl3_mac(const std::string &digest, const Bytes &secret, const Bytes &msg) {
  // A name other than MD5 hashes with SHA-1. With the secrets emit passes, secret and pad come to
  // 16 + 48 = 64 bytes for MD5 and 20 + 40 = 60 for SHA-1.
  const bool md5 = digest == "MD5";
  const size_t npad = md5 ? 48 : 40;
  auto hash = [&](const Bytes &in) {
    Bytes out(md5 ? MD5_DIGEST_SIZE : SHA1_DIGEST_SIZE);
    if (md5) {
      md5_ctx c;
      md5_init(&c);
      md5_update(&c, in.size(), in.data());
      md5_digest(&c, out.size(), out.data());
    } else {
      sha1_ctx c;
      sha1_init(&c);
      sha1_update(&c, in.size(), in.data());
      sha1_digest(&c, out.size(), out.data());
    }
    return out;
  };
  return hash(secret + Bytes(npad, 0x5c) + hash(secret + Bytes(npad, 0x36) + msg));
}

// Adds no padding, so pt must already be a multiple of 16 bytes long. A 16-byte key selects
// AES-128; any other length is read as a 32-byte AES-256 key.
Bytes cbc(const Bytes &key, const Bytes &iv, const Bytes &pt) {
  Bytes out(pt.size());
  // Nettle writes the last ciphertext block back into the IV buffer, so the chain runs on a copy
  // and emit can still print the IV the record started from.
  Bytes v(iv);
  if (key.size() == 16) {
    aes128_ctx c;
    aes128_set_encrypt_key(&c, key.data());
    cbc_encrypt(&c, reinterpret_cast<nettle_cipher_func *>(aes128_encrypt), AES_BLOCK_SIZE, v.data(), pt.size(),
                out.data(), pt.data());
  } else {
    aes256_ctx c;
    aes256_set_encrypt_key(&c, key.data());
    cbc_encrypt(&c, reinterpret_cast<nettle_cipher_func *>(aes256_encrypt), AES_BLOCK_SIZE, v.data(), pt.size(),
                out.data(), pt.data());
  }
  return out;
}

// Padding of pad bytes, each of value pad - 1, to a whole block.
Bytes padded(const Bytes &b) {
  // pad runs from 1 to 16, never 0, because the receiver needs at least the length byte. Content
  // of 13 and a MAC of 32 make 45, so 3 bytes of value 2 bring it to 48; 32 and 32 make 64, which
  // gains a whole block of value 15.
  const size_t pad = AES_BLOCK_SIZE - b.size() % AES_BLOCK_SIZE;
  return b + Bytes(pad, static_cast<unsigned char>(pad - 1));
}

// The tables fill this by position, so a field added in the middle shifts their values. Rows that
// leave out the last two fields describe good records. For DTLS, seq must fit in 48 bits, as be
// cuts off the rest.
struct Case {
  const char *name;
  const char *suite;  // CBC, CBC-ETM, GCM or CHACHA
  int version;
  const char *cipher;
  const char *digest;  // "" for the AEADs
  size_t keylen;
  uint64_t seq;
  int epoch;  // DTLS only, else -1
  int type;
  size_t content;
  // A refused record's fault: mac, padbyte, padlen (the MAC-then-encrypt
  // plaintext), etmpad (under a good MAC), tag (the last byte), or a body
  // of its own: short15, empty, ivonly, etmshort.
  const char *fault = "";
  const char *alert = "";
};

bool is(const char *a, const char *b) { return std::string(a) == b; }

// The pseudo-header: sequence (TLS) or epoch and low six sequence bytes
// (DTLS), type, version, length.
Bytes pseudo_header(const Case &c, size_t len) {
  // CCM and ChaCha20-Poly1305 also take these 8 bytes for their nonces. Epoch 2 with sequence
  // 0x0102030405 gives 00 02 00 01 02 03 04 05.
  const Bytes seq = c.epoch >= 0 ? be(static_cast<uint64_t>(c.epoch), 2) + be(c.seq, 6) : be(c.seq, 8);
  return seq + Bytes{static_cast<unsigned char>(c.type)} + be(static_cast<uint64_t>(c.version), 2) + be(len, 2);
}

// body is the length after protection, so it counts the explicit IV or nonce and the MAC or tag.
// The result is 5 bytes for TLS and 13 for DTLS.
Bytes header(const Case &c, size_t body) {
  if (c.epoch >= 0)
    return Bytes{static_cast<unsigned char>(c.type)} + be(static_cast<uint64_t>(c.version), 2) +
           be(static_cast<uint64_t>(c.epoch), 2) + be(c.seq, 6) + be(body, 2);
  return Bytes{static_cast<unsigned char>(c.type)} + be(static_cast<uint64_t>(c.version), 2) + be(body, 2);
}

// Derives keys and content from the case, protects the content by the suite's rules, applies the
// fault and prints one block. Faults in the plaintext are set before encryption, so the record
// still decrypts to them; those on the finished body follow the suite branches. mackey and random
// stay empty where a suite has none, and their lines are then left out.
void emit(const Case &c) {
  const Bytes key = pattern(c.keylen, 0x11);
  const Bytes content = pattern(c.content, 0x5a + static_cast<unsigned>(c.content));
  const std::string suite = c.suite;
  // True for TLS 1.1, TLS 1.2 and DTLS 1.2. The SSL 3.0 branch does not read it and chains
  // straight from iv.
  const bool explicit_iv = c.version != 0x0301;
  Bytes mackey, iv, random, body;
  if (suite == "SSL3") {
    // Padding of pad bytes, the last pad - 1 and the others (free) zero.
    mackey = pattern(std::string(c.digest) == "MD5" ? 16 : 20, 0x78);
    iv = pattern(AES_BLOCK_SIZE, 0x34);
    // SSL 3.0 leaves the version out of the MAC input, so pseudo_header does not serve here.
    Bytes mac = ssl3_mac(c.digest, mackey, be(c.seq, 8) + Bytes{static_cast<unsigned char>(c.type)} +
                                               be(content.size(), 2) + content);
    // Flipped before encryption, so the padding still reads right and the MAC alone is wrong.
    if (is(c.fault, "mac")) mac[0] ^= 1;
    Bytes pt = content + mac;
    // Content of 13 and a SHA-1 MAC of 20 make 33, so pad is 15: 14 zeros and then 0x0e fill 48
    // bytes. With pad at 1 there are no zeros, just a length byte of 0.
    const size_t pad = AES_BLOCK_SIZE - pt.size() % AES_BLOCK_SIZE;
    pt = pt + Bytes(pad - 1, 0) + Bytes{static_cast<unsigned char>(pad - 1)};
    body = cbc(key, iv, pt);
  } else if (suite == "CBC" || suite == "CBC-ETM") {
    mackey = pattern(std::string(c.digest) == "SHA384" ? 48 : std::string(c.digest) == "SHA1" ? 20 : 32, 0x77);
    // TLS 1.0 chains from the key block's IV. Later versions start each
    // record with a random block encrypted under the running IV (RFC 5246
    // 6.2.3.2, note (2)(b)): its ciphertext is the explicit IV the
    // receiver decrypts the rest with.
    iv = pattern(AES_BLOCK_SIZE, 0x33);
    if (explicit_iv) random = pattern(AES_BLOCK_SIZE, 0x9d + static_cast<unsigned>(c.seq));
    if (suite == "CBC") {
      Bytes mac = hmac(c.digest, mackey, pseudo_header(c, content.size()) + content);
      if (is(c.fault, "mac")) mac[0] ^= 1;
      Bytes pt = padded(content + mac);
      // This is the first padding byte. With content of 13 and a MAC of 32, byte 45 turns from 2
      // to 3 while the length byte at 47 still says 2. The MAC does not cover padding, so it stays
      // right.
      if (is(c.fault, "padbyte")) pt[content.size() + mac.size()] ^= 1;
      // The length byte now claims 255 padding bytes in a plaintext of 48.
      if (is(c.fault, "padlen")) pt.back() = 0xff;
      body = cbc(key, iv, random + pt);
    } else {
      Bytes pt = padded(content);
      // Set before the MAC is taken over the ciphertext, so the MAC holds and the fault shows only
      // after decryption.
      if (is(c.fault, "etmpad")) pt[content.size()] ^= 1;
      body = cbc(key, iv, random + pt);
      // The MAC covers the explicit IV and the ciphertext, and the length it authenticates is
      // theirs without the MAC: 32 for 13 bytes of content.
      body = body + hmac(c.digest, mackey, pseudo_header(c, body.size()) + body);
    }
  } else if (suite == "GCM") {
    iv = pattern(4, 0x44);
    random = pattern(8, 0xc1 + static_cast<unsigned>(c.seq));
    const Bytes nonce = iv + random;
    // The additional data carries the content length, 13 in the first GCM case, not the 37 bytes
    // of nonce, ciphertext and tag that the record header gives.
    const Bytes aad = pseudo_header(c, content.size());
    gcm_aes128_ctx g;
    gcm_aes128_set_key(&g, key.data());
    gcm_aes128_set_iv(&g, nonce.size(), nonce.data());
    gcm_aes128_update(&g, aad.size(), aad.data());
    Bytes ct(content.size() + GCM_DIGEST_SIZE);
    gcm_aes128_encrypt(&g, content.size(), ct.data(), content.data());
    gcm_aes128_digest(&g, GCM_DIGEST_SIZE, ct.data() + content.size());
    body = random + ct;
  } else if (suite == "CCM") {
    // The explicit nonce is the record's sequence number.
    iv = pattern(4, 0x45);
    const Bytes seq = pseudo_header(c, 0);
    // This nonce is derived and not drawn, so it stays out of random and no Random line is
    // printed.
    const Bytes explicit_nonce(seq.begin(), seq.begin() + 8);
    const Bytes nonce = iv + explicit_nonce;
    const Bytes aad = pseudo_header(c, content.size());
    ccm_aes128_ctx m;
    ccm_aes128_set_key(&m, key.data());
    // CCM binds the message length into its first block, so the message goes through in one call.
    // ct.size() counts the 16-byte tag too.
    Bytes ct(content.size() + 16);
    ccm_aes128_encrypt_message(&m, nonce.size(), nonce.data(), aad.size(), aad.data(), 16, ct.size(), ct.data(),
                               content.data());
    body = explicit_nonce + ct;
  } else {
    iv = pattern(CHACHA_POLY1305_NONCE_SIZE, 0x66);
    Bytes nonce = iv;
    const Bytes seq = pseudo_header(c, 0);
    // The sequence goes into the last 8 of the 12 nonce bytes; sequence 1 changes just the final
    // byte, from a6 to a7. iv keeps its value for printing.
    for (size_t i = 0; i < 8; ++i) nonce[4 + i] ^= seq[i];
    const Bytes aad = pseudo_header(c, content.size());
    chacha_poly1305_ctx p;
    chacha_poly1305_set_key(&p, key.data());
    chacha_poly1305_set_nonce(&p, nonce.data());
    chacha_poly1305_update(&p, aad.size(), aad.data());
    body.resize(content.size() + CHACHA_POLY1305_DIGEST_SIZE);
    chacha_poly1305_encrypt(&p, content.size(), body.data(), content.data());
    chacha_poly1305_digest(&p, CHACHA_POLY1305_DIGEST_SIZE, body.data() + content.size());
  }
  if (is(c.fault, "tag") || is(c.fault, "etmmac")) body.back() ^= 1;
  if (is(c.fault, "short15")) body = pattern(15, 0x21);
  if (is(c.fault, "empty")) body.clear();
  // Keeps the encrypted random block, so nothing is left for content, MAC or padding.
  if (is(c.fault, "ivonly")) body.resize(AES_BLOCK_SIZE);
  if (is(c.fault, "etmshort")) body = pattern(20, 0x22);
  // Even an empty GCM record needs 8 + 16 = 24 bytes.
  if (is(c.fault, "aeadshort")) body.resize(16);
  std::printf("Name = %s\nSuite = %s\nVersion = %04x\nCipher = %s\n", c.name, c.suite, c.version, c.cipher);
  if (!mackey.empty()) std::printf("Digest = %s\nMacKey = %s\n", c.digest, hex(mackey).c_str());
  std::printf("Key = %s\nIV = %s\n", hex(key).c_str(), hex(iv).c_str());
  if (!random.empty()) std::printf("Random = %s\n", hex(random).c_str());
  std::printf("Sequence = %s\n", hex(be(c.seq, 8)).c_str());
  if (c.epoch >= 0) std::printf("Epoch = %d\n", c.epoch);
  std::printf("Type = %d\n", c.type);
  if (*c.alert != 0)
    std::printf("Alert = %s\n", c.alert);
  else
    std::printf("Content = %s\n", hex(content).c_str());
  // The header is built after the faults, so its length field matches the altered body and the
  // fault lies in the protected part, not in the framing.
  std::printf("Record = %s\n\n", hex(header(c, body.size()) + body).c_str());
}

// The low 32 bits are zero, so a counter cut to 32 bits would act as sequence 0 and give a
// different record.
constexpr uint64_t k2to32 = uint64_t{1} << 32;
constexpr uint64_t kLast = ~uint64_t{0} - 1;

const Case kCases[] = {
    {"TLS 1.2 AES-128-CBC HMAC-SHA256, first record", "CBC", 0x0303, "AES-128-CBC", "SHA256", 16, 0, -1, 23, 13},
    {"TLS 1.2 AES-128-CBC HMAC-SHA256, a whole block of padding", "CBC", 0x0303, "AES-128-CBC", "SHA256", 16, 1, -1,
     23, 32},
    {"TLS 1.2 AES-256-CBC HMAC-SHA384, the sequence at 2^32", "CBC", 0x0303, "AES-256-CBC", "SHA384", 32, k2to32, -1,
     22, 100},
    {"TLS 1.2 AES-128-CBC HMAC-SHA1, the last sequence number but one", "CBC", 0x0303, "AES-128-CBC", "SHA1", 16,
     kLast, -1, 23, 777},
    {"TLS 1.1 AES-128-CBC HMAC-SHA1", "CBC", 0x0302, "AES-128-CBC", "SHA1", 16, 1, -1, 21, 2},
    {"TLS 1.0 AES-128-CBC HMAC-SHA1, IV from the key block", "CBC", 0x0301, "AES-128-CBC", "SHA1", 16, 1, -1, 22,
     40},
    {"TLS 1.2 AES-128-CBC HMAC-SHA256 encrypt-then-MAC", "CBC-ETM", 0x0303, "AES-128-CBC", "SHA256", 16, 0, -1, 23,
     13},
    {"TLS 1.2 AES-128-CBC HMAC-SHA1 encrypt-then-MAC, the sequence at 2^32", "CBC-ETM", 0x0303, "AES-128-CBC", "SHA1",
     16, k2to32, -1, 23, 300},
    {"TLS 1.2 AES-128-GCM, first record", "GCM", 0x0303, "AES-128-GCM", "", 16, 0, -1, 23, 13},
    {"TLS 1.2 AES-128-GCM, the sequence at 2^32", "GCM", 0x0303, "AES-128-GCM", "", 16, k2to32, -1, 22, 64},
    {"TLS 1.2 AES-128-GCM, the last sequence number but one", "GCM", 0x0303, "AES-128-GCM", "", 16, kLast, -1, 23,
     1000},
    {"TLS 1.2 AES-128-CCM, the sequence at 2^32", "CCM", 0x0303, "AES-128-CCM", "", 16, k2to32, -1, 23, 77},
    {"TLS 1.2 ChaCha20-Poly1305, second record", "CHACHA", 0x0303, "ChaCha20-Poly1305", "", 32, 1, -1, 23, 13},
    {"TLS 1.2 ChaCha20-Poly1305, the last sequence number but one", "CHACHA", 0x0303, "ChaCha20-Poly1305", "", 32,
     kLast, -1, 23, 500},
    {"SSL 3.0 AES-128-CBC, SHA-1 MAC", "SSL3", 0x0300, "AES-128-CBC", "SHA1", 16, 0, -1, 22, 13},
    {"SSL 3.0 AES-128-CBC, MD5 MAC", "SSL3", 0x0300, "AES-128-CBC", "MD5", 16, 7, -1, 22, 50},
    {"DTLS 1.2 AES-128-GCM, epoch 1", "GCM", 0xfefd, "AES-128-GCM", "", 16, 5, 1, 23, 20},
    {"DTLS 1.2 AES-128-CBC HMAC-SHA256, epoch 2", "CBC", 0xfefd, "AES-128-CBC", "SHA256", 16, 0x0102030405, 2, 23,
     20},
};

// This is 0xfffffffffffe, which fills all six sequence bytes of a DTLS header.
constexpr uint64_t kLast48 = (uint64_t{1} << 48) - 2;

// A 1200-byte datagram holds 1163 bytes of content: header 13, explicit
// nonce 8, tag 16.
const Case kDtls[] = {
    {"DTLS 1.2 AES-128-GCM, epoch 1, first record", "GCM", 0xfefd, "AES-128-GCM", "", 16, 0, 1, 22, 30},
    {"DTLS 1.2 AES-128-GCM, the sequence at 2^32", "GCM", 0xfefd, "AES-128-GCM", "", 16, k2to32, 1, 23, 64},
    {"DTLS 1.2 AES-128-GCM, the last epoch and the last sequence number but one", "GCM", 0xfefd, "AES-128-GCM", "",
     16, kLast48, 0xffff, 23, 100},
    {"DTLS 1.2 AES-128-GCM, a 1200-byte datagram", "GCM", 0xfefd, "AES-128-GCM", "", 16, 7, 2, 23, 1163},
    {"DTLS 1.2 AES-128-GCM, an alert", "GCM", 0xfefd, "AES-128-GCM", "", 16, 0x0a0b0c0d0e, 3, 21, 2},
};

constexpr char kBadMac[] = "20 decryption failed or bad record mac";

// The cases share sequence 3, type 23 and 13 bytes of content, and differ by suite, digest,
// version and fault. fault must be a word that emit tests for; an unknown one would print a good
// record under an Alert line.
Case refused(const char *name, const char *suite, const char *digest, const char *fault,
             const char *alert = kBadMac, int version = 0x0303) {
  const bool aead = is(suite, "GCM") || is(suite, "CHACHA");
  const char *cipher = is(suite, "GCM") ? "AES-128-GCM" : is(suite, "CHACHA") ? "ChaCha20-Poly1305" : "AES-128-CBC";
  Case c{name, suite, version, cipher, digest, is(suite, "CHACHA") ? size_t{32} : size_t{16}, 3, -1, 23, 13};
  if (aead) c.digest = "";
  c.fault = fault;
  c.alert = alert;
  return c;
}

const Case kRefused[] = {
    refused("wrong MAC byte", "CBC", "SHA256", "mac"),
    refused("wrong padding byte", "CBC", "SHA256", "padbyte"),
    refused("padding length byte beyond the record", "CBC", "SHA256", "padlen"),
    refused("wrong MAC byte, SHA-1", "CBC", "SHA1", "mac"),
    refused("CBC record of 15 bytes", "CBC", "SHA256", "short15"),
    refused("CBC record of no bytes", "CBC", "SHA256", "empty"),
    refused("CBC record of the explicit IV alone", "CBC", "SHA256", "ivonly"),
    refused("GCM tag flipped", "GCM", "", "tag"),
    refused("GCM record shorter than its explicit nonce and tag", "GCM", "", "aeadshort"),
    refused("ChaCha20-Poly1305 tag flipped", "CHACHA", "", "tag"),
    refused("encrypt-then-MAC: MAC flipped", "CBC-ETM", "SHA256", "etmmac"),
    refused("encrypt-then-MAC: bad padding under a good MAC", "CBC-ETM", "SHA256", "etmpad"),
    refused("encrypt-then-MAC: record shorter than the MAC", "CBC-ETM", "SHA256", "etmshort",
            "50 length too short"),
    refused("SSL 3.0: wrong MAC byte", "SSL3", "SHA1", "mac", kBadMac, 0x0300),
};

}  // namespace

// The first argument picks the table; with none, or with a word not known here, the main set is
// written.
int main(int argc, char **argv) {
  if (argc > 1 && is(argv[1], "refused")) {
    std::printf(
        "# Records a TLS 1.2 reader refuses, made by Nettle from the record rules\n"
        "# with one fault each (make_tls12_records.cc beside this file; the\n"
        "# fields as in tls12_records.txt). Alert: the alert number and the reason\n"
        "# text; a record that does not decrypt, has bad padding or a bad MAC\n"
        "# reads alike.\n\n");
    for (const Case &c : kRefused) emit(c);
    return 0;
  }
  if (argc > 1 && is(argv[1], "dtls")) {
    std::printf(
        "# DTLS 1.2 AES-128-GCM records made by Nettle from the record rules\n"
        "# (make_tls12_records.cc beside this file; the fields as in\n"
        "# tls12_records.txt): the nonce and the additional data carry the epoch\n"
        "# and the low 48 bits of the sequence.\n\n");
    for (const Case &c : kDtls) emit(c);
    return 0;
  }
  std::printf(
      "# TLS 1.0 to 1.2 and DTLS 1.2 records made by Nettle from the record rules\n"
      "# (make_tls12_records.cc beside this file). Suite: CBC (MAC then\n"
      "# encrypt), CBC-ETM (encrypt then MAC), GCM (4-byte fixed IV, 8-byte\n"
      "# explicit nonce), CCM (4-byte fixed IV, the sequence as explicit nonce,\n"
      "# 16-byte tag), CHACHA (12-byte IV XOR the sequence), SSL3 (CBC with\n"
      "# SSL 3.0's MAC and padding). Random: the bytes\n"
      "# the writer draws (the CBC random first block per record, encrypted into\n"
      "# the explicit IV; the GCM explicit nonce\n"
      "# at set-up). Sequence: the layer's counter before the record; Epoch:\n"
      "# DTLS only. Record: the whole record, header included.\n\n");
  for (const Case &c : kCases) emit(c);
  return 0;
}
