// The Camellia core below the public functions: key generation into a key
// table and the grand-round block functions.
#ifndef QUORIX_INTERNAL_CAMELLIA_H
#define QUORIX_INTERNAL_CAMELLIA_H

#include <cstdint>

#include "include/korvane/camellia.h"

extern "C" {
// Returns the grand-round count: 3 for 128-bit keys, 4 otherwise.
int Camellia_Ekeygen(int keyBitLength, const uint8_t *rawKey, KEY_TABLE_TYPE keyTable);
void Camellia_EncryptBlock_Rounds(int grandRounds, const uint8_t plaintext[], const KEY_TABLE_TYPE keyTable,
                                  uint8_t ciphertext[]);
void Camellia_DecryptBlock_Rounds(int grandRounds, const uint8_t ciphertext[], const KEY_TABLE_TYPE keyTable,
                                  uint8_t plaintext[]);
// 3 grand rounds for 128 bits, 4 for anything else.
void Camellia_EncryptBlock(int keyBitLength, const uint8_t plaintext[], const KEY_TABLE_TYPE keyTable,
                           uint8_t ciphertext[]);
void Camellia_DecryptBlock(int keyBitLength, const uint8_t ciphertext[], const KEY_TABLE_TYPE keyTable,
                           uint8_t plaintext[]);
}

#endif
