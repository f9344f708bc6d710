// The reasons of the SM2 library. It has no reason texts: its own reasons
// render as "reason(n)", so they live here rather than in the generated
// reason tables, one list for the signature and the encryption code.
#ifndef QUORIX_INTERNAL_SM2ERR_H
#define QUORIX_INTERNAL_SM2ERR_H

#include "include/korvane/err.h"

#define SM2_R_ASN1_ERROR 100
#define SM2_R_BAD_SIGNATURE 101
#define SM2_R_INVALID_DIGEST 102
#define SM2_R_INVALID_ENCODING 104
#define SM2_R_BUFFER_TOO_SMALL 107
#define SM2_R_ID_TOO_LARGE 111
#define SM2_R_INVALID_PRIVATE_KEY 113

#endif
