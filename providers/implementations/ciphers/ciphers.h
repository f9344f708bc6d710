// The ciphers of the built-in providers: each row's dispatch table, the
// capability answers of rows that a platform may lack, and the default
// provider's cipher algorithm table that its query hands out.
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHERS_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHERS_H

#include <cstddef>

#include "include/korvane/core.h"
#include "providers/common/provider_util.h"
#include "providers/implementations/ciphers/ciphercommon.h"

// Rows of krvn_default_cipher_algs, its end row included.
#define KRVN_DEFAULT_CIPHER_ALGS_SIZE 131

extern "C" {

// The tables are declared without a bound, so sizeof and range-for do not compile on them from
// this header alone; a user takes the pointer, as row() does for the legacy table. A const object
// at namespace scope has internal linkage in C++ unless an extern declaration comes first, so the
// file that defines a table must see its declaration, or the rows that point to it fail to link.
extern const KRVN_DISPATCH krvn_aes256ecb_functions[];
extern const KRVN_DISPATCH krvn_aes192ecb_functions[];
extern const KRVN_DISPATCH krvn_aes128ecb_functions[];
extern const KRVN_DISPATCH krvn_aes256cbc_functions[];
extern const KRVN_DISPATCH krvn_aes192cbc_functions[];
extern const KRVN_DISPATCH krvn_aes128cbc_functions[];
extern const KRVN_DISPATCH krvn_aes256ofb_functions[];
extern const KRVN_DISPATCH krvn_aes192ofb_functions[];
extern const KRVN_DISPATCH krvn_aes128ofb_functions[];
extern const KRVN_DISPATCH krvn_aes256cfb_functions[];
extern const KRVN_DISPATCH krvn_aes192cfb_functions[];
extern const KRVN_DISPATCH krvn_aes128cfb_functions[];
extern const KRVN_DISPATCH krvn_aes256cfb1_functions[];
extern const KRVN_DISPATCH krvn_aes192cfb1_functions[];
extern const KRVN_DISPATCH krvn_aes128cfb1_functions[];
extern const KRVN_DISPATCH krvn_aes256cfb8_functions[];
extern const KRVN_DISPATCH krvn_aes192cfb8_functions[];
extern const KRVN_DISPATCH krvn_aes128cfb8_functions[];
extern const KRVN_DISPATCH krvn_aes256ctr_functions[];
extern const KRVN_DISPATCH krvn_aes192ctr_functions[];
extern const KRVN_DISPATCH krvn_aes128ctr_functions[];
// Two key sizes and two digests give four tables, while the capability functions below are split
// by digest alone, so one answer covers both key sizes. With an answer of 0 the rows are left out
// on export, although the tables stay declared.
extern const KRVN_DISPATCH krvn_aes128cbc_hmac_sha1_functions[];
extern const KRVN_DISPATCH krvn_aes256cbc_hmac_sha1_functions[];
extern const KRVN_DISPATCH krvn_aes128cbc_hmac_sha256_functions[];
extern const KRVN_DISPATCH krvn_aes256cbc_hmac_sha256_functions[];
// ChaCha20 takes a 256-bit key and has no smaller variant here, so the names carry no size.
extern const KRVN_DISPATCH krvn_chacha20_functions[];
extern const KRVN_DISPATCH krvn_chacha20_poly1305_functions[];
// A KRVN_DISPATCH table is a different thing from the PROV_GCM_HW table behind ctx->hw, whose
// aadupdate, cipherupdate and cipherfinal entries krvn_gcm_hw_one_shot calls from inside the
// cipher.
extern const KRVN_DISPATCH krvn_aes256gcm_functions[];
extern const KRVN_DISPATCH krvn_aes192gcm_functions[];
extern const KRVN_DISPATCH krvn_aes128gcm_functions[];
// CCM encodes the message length in its first block, so unlike GCM it has to know the length
// before it processes data.
extern const KRVN_DISPATCH krvn_aes256ccm_functions[];
extern const KRVN_DISPATCH krvn_aes192ccm_functions[];
extern const KRVN_DISPATCH krvn_aes128ccm_functions[];
extern const KRVN_DISPATCH krvn_aes256ocb_functions[];
extern const KRVN_DISPATCH krvn_aes192ocb_functions[];
extern const KRVN_DISPATCH krvn_aes128ocb_functions[];
// Ciphertext stealing keeps the output as long as the input without padding, but needs at least
// one full block to steal from.
extern const KRVN_DISPATCH krvn_aes256cbc_cts_functions[];
extern const KRVN_DISPATCH krvn_aes192cbc_cts_functions[];
extern const KRVN_DISPATCH krvn_aes128cbc_cts_functions[];
// AES key wrap works on 8-byte units and adds 8 bytes of integrity check: a 32-byte key becomes 40
// bytes. The padded form below also takes lengths that are not a multiple of 8.
extern const KRVN_DISPATCH krvn_aes256wrap_functions[];
extern const KRVN_DISPATCH krvn_aes192wrap_functions[];
extern const KRVN_DISPATCH krvn_aes128wrap_functions[];
extern const KRVN_DISPATCH krvn_aes256wrappad_functions[];
extern const KRVN_DISPATCH krvn_aes192wrappad_functions[];
extern const KRVN_DISPATCH krvn_aes128wrappad_functions[];
extern const KRVN_DISPATCH krvn_aes256wrapinv_functions[];
extern const KRVN_DISPATCH krvn_aes192wrapinv_functions[];
extern const KRVN_DISPATCH krvn_aes128wrapinv_functions[];
extern const KRVN_DISPATCH krvn_aes256wrappadinv_functions[];
extern const KRVN_DISPATCH krvn_aes192wrappadinv_functions[];
extern const KRVN_DISPATCH krvn_aes128wrappadinv_functions[];
// XTS is defined for AES-128 and AES-256, hence no 192-bit table. It uses two AES keys, so the
// 256-bit form takes 64 bytes of key.
extern const KRVN_DISPATCH krvn_aes256xts_functions[];
extern const KRVN_DISPATCH krvn_aes128xts_functions[];
// GCM-SIV derives its tag from the plaintext and then encrypts under that tag, so encryption
// passes over the whole message twice.
extern const KRVN_DISPATCH krvn_aes256gcm_siv_functions[];
extern const KRVN_DISPATCH krvn_aes192gcm_siv_functions[];
extern const KRVN_DISPATCH krvn_aes128gcm_siv_functions[];
// SIV spends one half of its key on the tag and the other on counter mode: two AES-128 keys make
// 32 bytes. This group runs from 128 upwards, the reverse of the groups above.
extern const KRVN_DISPATCH krvn_aes128siv_functions[];
extern const KRVN_DISPATCH krvn_aes192siv_functions[];
extern const KRVN_DISPATCH krvn_aes256siv_functions[];
// ARIA shares the 16-byte block and the three key sizes of AES, so the same modes fit it.
extern const KRVN_DISPATCH krvn_aria256gcm_functions[];
extern const KRVN_DISPATCH krvn_aria192gcm_functions[];
extern const KRVN_DISPATCH krvn_aria128gcm_functions[];
extern const KRVN_DISPATCH krvn_aria256ccm_functions[];
extern const KRVN_DISPATCH krvn_aria192ccm_functions[];
extern const KRVN_DISPATCH krvn_aria128ccm_functions[];
extern const KRVN_DISPATCH krvn_aria256ecb_functions[];
extern const KRVN_DISPATCH krvn_aria192ecb_functions[];
extern const KRVN_DISPATCH krvn_aria128ecb_functions[];
extern const KRVN_DISPATCH krvn_aria256cbc_functions[];
extern const KRVN_DISPATCH krvn_aria192cbc_functions[];
extern const KRVN_DISPATCH krvn_aria128cbc_functions[];
extern const KRVN_DISPATCH krvn_aria256ofb_functions[];
extern const KRVN_DISPATCH krvn_aria192ofb_functions[];
extern const KRVN_DISPATCH krvn_aria128ofb_functions[];
extern const KRVN_DISPATCH krvn_aria256cfb_functions[];
extern const KRVN_DISPATCH krvn_aria192cfb_functions[];
extern const KRVN_DISPATCH krvn_aria128cfb_functions[];
extern const KRVN_DISPATCH krvn_aria256cfb1_functions[];
extern const KRVN_DISPATCH krvn_aria192cfb1_functions[];
extern const KRVN_DISPATCH krvn_aria128cfb1_functions[];
extern const KRVN_DISPATCH krvn_aria256cfb8_functions[];
extern const KRVN_DISPATCH krvn_aria192cfb8_functions[];
extern const KRVN_DISPATCH krvn_aria128cfb8_functions[];
extern const KRVN_DISPATCH krvn_aria256ctr_functions[];
extern const KRVN_DISPATCH krvn_aria192ctr_functions[];
extern const KRVN_DISPATCH krvn_aria128ctr_functions[];
// No GCM or CCM table is declared for Camellia, unlike ARIA; its extra mode is ciphertext
// stealing.
extern const KRVN_DISPATCH krvn_camellia256ecb_functions[];
extern const KRVN_DISPATCH krvn_camellia192ecb_functions[];
extern const KRVN_DISPATCH krvn_camellia128ecb_functions[];
extern const KRVN_DISPATCH krvn_camellia256cbc_functions[];
extern const KRVN_DISPATCH krvn_camellia192cbc_functions[];
extern const KRVN_DISPATCH krvn_camellia128cbc_functions[];
extern const KRVN_DISPATCH krvn_camellia128cbc_cts_functions[];
extern const KRVN_DISPATCH krvn_camellia192cbc_cts_functions[];
extern const KRVN_DISPATCH krvn_camellia256cbc_cts_functions[];
extern const KRVN_DISPATCH krvn_camellia256ofb_functions[];
extern const KRVN_DISPATCH krvn_camellia192ofb_functions[];
extern const KRVN_DISPATCH krvn_camellia128ofb_functions[];
extern const KRVN_DISPATCH krvn_camellia256cfb_functions[];
extern const KRVN_DISPATCH krvn_camellia192cfb_functions[];
extern const KRVN_DISPATCH krvn_camellia128cfb_functions[];
extern const KRVN_DISPATCH krvn_camellia256cfb1_functions[];
extern const KRVN_DISPATCH krvn_camellia192cfb1_functions[];
extern const KRVN_DISPATCH krvn_camellia128cfb1_functions[];
extern const KRVN_DISPATCH krvn_camellia256cfb8_functions[];
extern const KRVN_DISPATCH krvn_camellia192cfb8_functions[];
extern const KRVN_DISPATCH krvn_camellia128cfb8_functions[];
extern const KRVN_DISPATCH krvn_camellia256ctr_functions[];
extern const KRVN_DISPATCH krvn_camellia192ctr_functions[];
extern const KRVN_DISPATCH krvn_camellia128ctr_functions[];
// SM4 has a 128-bit key and no other size, so there is one table per mode.
extern const KRVN_DISPATCH krvn_sm4128gcm_functions[];
extern const KRVN_DISPATCH krvn_sm4128ccm_functions[];
extern const KRVN_DISPATCH krvn_sm4128ecb_functions[];
extern const KRVN_DISPATCH krvn_sm4128cbc_functions[];
extern const KRVN_DISPATCH krvn_sm4128ctr_functions[];
// The number after the mode is the feedback width in bits, which equals the block size: 128 here
// and for SEED, 64 for the legacy ciphers with 8-byte blocks.
extern const KRVN_DISPATCH krvn_sm4128ofb128_functions[];
extern const KRVN_DISPATCH krvn_sm4128cfb128_functions[];
extern const KRVN_DISPATCH krvn_sm4128xts_functions[];

// Triple DES, its key wrap, and the null cipher.
extern const KRVN_DISPATCH krvn_tdes_ede3_ecb_functions[];
// EDE3 takes three DES keys, 24 bytes with parity bits; the block stays at 8 bytes, and so does
// the CBC IV.
extern const KRVN_DISPATCH krvn_tdes_ede3_cbc_functions[];
extern const KRVN_DISPATCH krvn_tdes_ede3_ofb_functions[];
extern const KRVN_DISPATCH krvn_tdes_ede3_cfb_functions[];
extern const KRVN_DISPATCH krvn_tdes_ede3_cfb8_functions[];
extern const KRVN_DISPATCH krvn_tdes_ede3_cfb1_functions[];
extern const KRVN_DISPATCH krvn_tdes_wrap_cbc_functions[];
// EDE2 takes two keys, 16 bytes, and uses the first again as the third. It has no 1-bit or 8-bit
// CFB table.
extern const KRVN_DISPATCH krvn_tdes_ede2_ecb_functions[];
extern const KRVN_DISPATCH krvn_tdes_ede2_cbc_functions[];
extern const KRVN_DISPATCH krvn_tdes_ede2_ofb_functions[];
extern const KRVN_DISPATCH krvn_tdes_ede2_cfb_functions[];
// The 118 tables up to SM4 and the 12 of this group make 130, one less than
// KRVN_DEFAULT_CIPHER_ALGS_SIZE, which counts the end row too.
extern const KRVN_DISPATCH krvn_null_functions[];

// The legacy provider's ciphers, and its table (ended by a row whose
// names are null).
extern const KRVN_DISPATCH krvn_cast5128ecb_functions[];
// Adding a legacy cipher touches three places: a declaration here, a row in
// krvn_legacy_cipher_algs, and the size macro below.
extern const KRVN_DISPATCH krvn_cast5128cbc_functions[];
extern const KRVN_DISPATCH krvn_cast5128ofb64_functions[];
extern const KRVN_DISPATCH krvn_cast5128cfb64_functions[];
extern const KRVN_DISPATCH krvn_blowfish128ecb_functions[];
extern const KRVN_DISPATCH krvn_blowfish128cbc_functions[];
extern const KRVN_DISPATCH krvn_blowfish128ofb64_functions[];
extern const KRVN_DISPATCH krvn_blowfish128cfb64_functions[];
extern const KRVN_DISPATCH krvn_idea128ecb_functions[];
extern const KRVN_DISPATCH krvn_idea128cbc_functions[];
extern const KRVN_DISPATCH krvn_idea128ofb64_functions[];
extern const KRVN_DISPATCH krvn_idea128cfb64_functions[];
extern const KRVN_DISPATCH krvn_seed128ecb_functions[];
extern const KRVN_DISPATCH krvn_seed128cbc_functions[];
extern const KRVN_DISPATCH krvn_seed128ofb128_functions[];
extern const KRVN_DISPATCH krvn_seed128cfb128_functions[];
extern const KRVN_DISPATCH krvn_rc2128ecb_functions[];
extern const KRVN_DISPATCH krvn_rc2128cbc_functions[];
// 40 and 64 are key sizes in bits. The plain names "RC2" and "RC2-128" lead to the 128-bit CBC
// table instead.
extern const KRVN_DISPATCH krvn_rc240cbc_functions[];
extern const KRVN_DISPATCH krvn_rc264cbc_functions[];
extern const KRVN_DISPATCH krvn_rc2128cfb64_functions[];
extern const KRVN_DISPATCH krvn_rc2128ofb64_functions[];
// RC4 is a stream cipher, so no mode follows the key size; its row is called plain "RC4", the
// 40-bit one "RC4-40".
extern const KRVN_DISPATCH krvn_rc4128_functions[];
extern const KRVN_DISPATCH krvn_rc440_functions[];
extern const KRVN_DISPATCH krvn_rc4_hmac_md5_functions[];
extern const KRVN_DISPATCH krvn_rc5128ecb_functions[];
extern const KRVN_DISPATCH krvn_rc5128cbc_functions[];
extern const KRVN_DISPATCH krvn_rc5128ofb64_functions[];
extern const KRVN_DISPATCH krvn_rc5128cfb64_functions[];
// DESX is single DES with key material XORed in before and after the block, so it is not an EDE
// variant despite the prefix it shares with them.
extern const KRVN_DISPATCH krvn_tdes_desx_cbc_functions[];
extern const KRVN_DISPATCH krvn_des_ecb_functions[];
extern const KRVN_DISPATCH krvn_des_cbc_functions[];
extern const KRVN_DISPATCH krvn_des_ofb64_functions[];
extern const KRVN_DISPATCH krvn_des_cfb64_functions[];
extern const KRVN_DISPATCH krvn_des_cfb1_functions[];
extern const KRVN_DISPATCH krvn_des_cfb8_functions[];
// 36 cipher rows and the end row.
#define KRVN_LEGACY_CIPHER_ALGS_SIZE 37
// The definition leaves its own bound out, so a row added there without raising the macro does not
// compile.
extern const KRVN_ALGORITHM krvn_legacy_cipher_algs[KRVN_LEGACY_CIPHER_ALGS_SIZE];

// The stitched AES-CBC-HMAC ciphers: 0 on this platform, and no method
// tables.
int krvn_cipher_capable_aes_cbc_hmac_sha1(void);
// Ask this before fetching the SHA-256 method table, and the function above before the SHA-1 one;
// an answer of 0 means there is none to use.
int krvn_cipher_capable_aes_cbc_hmac_sha256(void);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aes_cbc_hmac_sha1(void);
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aes_cbc_hmac_sha256(void);

// Ended by a row whose names are null; rows whose capability answers 0 are
// left out when the provider exports the table.
extern const KRVN_ALGORITHM_CAPABLE krvn_default_cipher_algs[KRVN_DEFAULT_CIPHER_ALGS_SIZE];
}

#endif
