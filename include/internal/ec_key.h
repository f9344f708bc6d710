// What the rest of the toolkit asks of an EC key beyond its public face.
#ifndef QUORIX_INTERNAL_EC_KEY_H
#define QUORIX_INTERNAL_EC_KEY_H

#include "include/korvane/ec.h"

extern "C" {
// Whether the key is driven by an engine or a method other than the
// built-in one.
int krvn_ec_key_is_foreign(const EC_KEY *ec);
}

#endif
