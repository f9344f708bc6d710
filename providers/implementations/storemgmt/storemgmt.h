// The store loaders of the built-in providers and the object decoders the
// "file" loader builds its decoding chain from.
#ifndef QUORIX_PROVIDERS_IMPLEMENTATIONS_STOREMGMT_STOREMGMT_H
#define QUORIX_PROVIDERS_IMPLEMENTATIONS_STOREMGMT_STOREMGMT_H

#include "include/korvane/core.h"

extern "C" {

extern const KRVN_DISPATCH krvn_file_store_functions[];

// The loader's own decoder rows, ended by an empty row: each reads one
// object of its form and hands its bytes on whole.
extern const KRVN_ALGORITHM krvn_file_store_object_decoders[];
}

#endif
