// A ChaCha20 keystream position over the core: the key words, the counter
// block, the keystream of a block left part-used and how much of it is
// used. The built-in record and the provider cipher keep one each and run
// the same carry and buffering through these functions.
#ifndef QUORIX_INTERNAL_CHACHA_STREAM_H
#define QUORIX_INTERNAL_CHACHA_STREAM_H

#include <cstddef>
#include <cstdint>

extern "C" {

typedef struct krvn_chacha_stream_st {
  uint32_t key_words[8];       // key bytes 4i..4i+3, little-endian
  uint32_t counter[4];         // word 0 the block counter, words 1..3 the nonce
  unsigned char keystream[64]; // the current block's keystream while partial_len > 0
  unsigned int partial_len;    // bytes of keystream used; 0 when none pending
} KRVN_CHACHA_STREAM;

// A new key keeps the counter; either call drops pending keystream.
void krvn_chacha_stream_set_key(KRVN_CHACHA_STREAM *st, const unsigned char key[32]);
// iv: a 4-byte block counter then the 12-byte nonce, little-endian words.
void krvn_chacha_stream_set_iv(KRVN_CHACHA_STREAM *st, const unsigned char iv[16]);
// XORs len bytes with the keystream from the current position and moves it
// on. The block counter is 32 bits wide and carries into counter word 1 (the
// first nonce word), so the position is a 64-bit block number.
void krvn_chacha_stream_xor(KRVN_CHACHA_STREAM *st, unsigned char *out, const unsigned char *in, size_t len);
}

#endif
