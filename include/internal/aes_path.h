// The AES routines one key set-up uses, in the function types the generic
// modes take: the vector-permute path where this opener's capability word
// allows it, the portable integer path otherwise. Schedules of one path are
// meaningless to the other, so a caller keeps the routines it chose with
// the schedule they built.
#ifndef QUORIX_INTERNAL_AES_PATH_H
#define QUORIX_INTERNAL_AES_PATH_H

#include "include/korvane/aes.h"
#include "include/korvane/modes.h"

struct krvn_aes_path {
  // 0, -1 for a null key or schedule, -2 for a length other than 128, 192
  // or 256 bits (the schedule is then left untouched), on either path.
  int (*set_encrypt_key)(const unsigned char *key, int bits, AES_KEY *ks);
  int (*set_decrypt_key)(const unsigned char *key, int bits, AES_KEY *ks);
  block128_f encrypt;
  block128_f decrypt;
  cbc128_f cbc;
  // Counter mode in 32 bits over whole blocks where the path has a faster
  // form than one block call each; null otherwise.
  ctr128_f ctr32;
};

// The path of this moment: the capability word is read at every call, so a
// key set-up follows the word as it stands.
const krvn_aes_path &krvn_aes_current_path();
// The integer path, for users that never take the vector one.
const krvn_aes_path &krvn_aes_portable_path();

#endif
