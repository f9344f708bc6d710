// The vector-permute AES path on the AltiVec unit (PowerPC build only).
#define KRVN_VPERM_ENTRY(name) vpaes_##name
#include "crypto/aes/aes_vperm.inc"
