// IDEA's schedule for one direction: the inverted schedule where the block
// cipher runs backwards, the encryption schedule otherwise. The record and
// the provider both key through it.
#ifndef QUORIX_INTERNAL_IDEA_SCHEDULE_H
#define QUORIX_INTERNAL_IDEA_SCHEDULE_H

#include "include/korvane/crypto.h"
#include "include/korvane/idea.h"

inline void krvn_idea_schedule(const unsigned char key[16], IDEA_KEY_SCHEDULE *ks, bool backwards) {
  if (!backwards) {
    IDEA_set_encrypt_key(key, ks);
    return;
  }
  IDEA_KEY_SCHEDULE tmp;
  IDEA_set_encrypt_key(key, &tmp);
  IDEA_set_decrypt_key(&tmp, ks);
  KORVANE_cleanse(&tmp, sizeof(tmp));
}

#endif
