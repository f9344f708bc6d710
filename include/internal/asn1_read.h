// Reading exactly one BER or DER object from a stream, for the modules
// that decode what they read (keys, certificates, the file store).
#ifndef QUORIX_INTERNAL_ASN1_READ_H
#define QUORIX_INTERNAL_ASN1_READ_H

#include "include/korvane/buffer.h"
#include "include/korvane/types.h"

extern "C" {
// The object's length, its bytes at the start of a new buffer in *pb (the
// caller frees it; bytes read beyond the object may follow), or -1.
int asn1_d2i_read_bio(BIO *in, BUF_MEM **pb);
}

#endif
