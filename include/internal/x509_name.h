// The name records: a flat entry list with each entry's RDN number, the DER
// bytes of the whole name and its canonical encoding, on which comparison
// and hashing run as one byte comparison.
#ifndef QUORIX_INTERNAL_X509_NAME_H
#define QUORIX_INTERNAL_X509_NAME_H

#include <cstdint>

#include "include/korvane/asn1.h"
#include "include/korvane/buffer.h"
#include "include/korvane/stack.h"
#include "include/korvane/x509.h"

struct X509_name_entry_st {
  ASN1_OBJECT *object;
  ASN1_STRING *value;
  // Not encoded: the RDN the entry belongs to.
  int32_t set;
};

struct X509_name_st {
  KORVANE_STACK_OF(X509_NAME_ENTRY) *entries;
  // Non-zero when the entries changed since bytes and canon_enc were built.
  int32_t modified;
  BUF_MEM *bytes;  // bytes_record, which only the name's item manages
  // The RDNs' canonical SETs without an outer header; null for an empty name.
  unsigned char *canon_enc;
  int32_t canon_enclen;
  BUF_MEM bytes_record;
};

#endif
