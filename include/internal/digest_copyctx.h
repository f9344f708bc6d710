// A digest function the toolkit's own digests add to their dispatch tables
// and only the envelope reads: copying one context's state over another
// context of the same implementation. A copy into a context that already
// holds that digest (an HMAC restarting from its padded state, over and
// over) then reuses the context instead of freeing it and making a
// duplicate. Another provider's table never has it, and such a digest is
// copied by duplication as before. The number lies far from the public
// ones, so that no number an application knows will ever meet it.
#ifndef QUORIX_INTERNAL_DIGEST_COPYCTX_H
#define QUORIX_INTERNAL_DIGEST_COPYCTX_H

#define KRVN_FUNC_DIGEST_COPYCTX_OWN 0x4B01

extern "C" {
typedef int(krvn_digest_copyctx_fn)(void *dst, const void *src);
}

#endif
