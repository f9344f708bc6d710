// What the Certificate and CertificateRequest messages of both roles
// carry: an X.509 chain (built from the store when none is configured),
// a raw public key, and a list of CA names; with the certificate_authorities
// extension, which carries the same list. The role code writes the fields
// around them.
#include "include/internal/owned.h"
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"
#include "ssl/ssl_sigalgs.h"
#include "ssl/statem/extensions.h"

namespace {

using krvn::ssl::treat_as_tls13;
using OwnedName = krvn::Owned<X509_NAME, X509_NAME_free>;
using OwnedKey = krvn::Owned<EVP_PKEY, EVP_PKEY_free>;

// A plain function with the stack's type, so that Owned can take it as its deleter. It frees the
// names as well as the stack.
void free_names(KORVANE_STACK_OF(X509_NAME) *names) { sk_X509_NAME_pop_free(names, X509_NAME_free); }
using OwnedNames = krvn::Owned<KORVANE_STACK_OF(X509_NAME), free_names>;

// Fatal unless the caller is only trying (a chain built for compression).
#define KRVN_CERTS_FATAL(s, quiet, al, reason) \
  do {                                         \
    if (!(quiet)) KRVN_SSLFATAL(s, al, reason); \
  } while (0)

// The chain the store builds for the leaf. Building may fail (a partial
// chain, no root): what it found is sent anyway, and its verification
// error is not left for the application to trip over.
int add_built_chain(SSL_CONNECTION *s, WPACKET *pkt, X509 *leaf, X509_STORE *store, int for_comp) {
  SSL_CTX *sctx = s->ssl.ctx;
  krvn::Owned<X509_STORE_CTX, X509_STORE_CTX_free> xs(X509_STORE_CTX_new_ex(sctx->libctx, sctx->propq));
  if (!xs || !X509_STORE_CTX_init(xs.get(), store, leaf, nullptr)) {
    KRVN_CERTS_FATAL(s, for_comp, SSL_AD_INTERNAL_ERROR, ERR_R_X509_LIB);
    return 0;
  }
  (void)X509_verify_cert(xs.get());
  ERR_clear_error();
  // The chain is borrowed from xs and lives only as long as it does. It already starts with the
  // leaf, so the security check gets no separate certificate and the loop below does not add the
  // leaf itself.
  KORVANE_STACK_OF(X509) *chain = X509_STORE_CTX_get0_built_chain(xs.get());
  const int sec = ssl_security_cert_chain(s, chain, nullptr, 0);
  // The check returns 1 or a reason code, and that code goes directly into the error record.
  if (sec != 1) {
    KRVN_CERTS_FATAL(s, for_comp, SSL_AD_INTERNAL_ERROR, sec);
    return 0;
  }
  // The index travels on to the extension code, where 0 stands for the leaf.
  for (int i = 0; i < sk_X509_num(chain); i++)
    if (!ssl_add_cert_to_wpacket(s, pkt, sk_X509_value(chain, i), i, for_comp)) return 0;
  return 1;
}

// Here the leaf is not part of the stack, so it is checked and written separately as entry 0 and
// extra[i] becomes entry i + 1. A leaf with two intermediates is numbered 0, 1, 2. The caller
// passes a null stack when nothing is configured and building is switched off.
int add_configured_chain(SSL_CONNECTION *s, WPACKET *pkt, X509 *leaf, KORVANE_STACK_OF(X509) *extra, int for_comp) {
  const int sec = ssl_security_cert_chain(s, extra, leaf, 0);
  if (sec != 1) {
    KRVN_CERTS_FATAL(s, for_comp, SSL_AD_INTERNAL_ERROR, sec);
    return 0;
  }
  if (!ssl_add_cert_to_wpacket(s, pkt, leaf, 0, for_comp)) return 0;
  for (int i = 0; i < sk_X509_num(extra); i++)
    if (!ssl_add_cert_to_wpacket(s, pkt, sk_X509_value(extra, i), i + 1, for_comp)) return 0;
  return 1;
}

// The public key to present, as SubjectPublicKeyInfo in a new buffer:
// the certificate's, else the bare key's. 0 when there is neither, -1
// for a certificate without a usable key.
int encode_own_key(const CERT_PKEY *cpk, unsigned char **der, X509 **x509) {
  *x509 = nullptr;
  if (cpk == nullptr) return 0;
  if (cpk->x509 != nullptr) {
    *x509 = cpk->x509;
    // The certificate's key wins even if a private key is also set. The certificate handed back in
    // x509 is borrowed, so the caller must not free it.
    const EVP_PKEY *pk = X509_get0_public_key(cpk->x509);
    return pk != nullptr ? i2d_PublicKeyInfo(pk, der) : -1;
  }
  return cpk->privatekey != nullptr ? i2d_PublicKeyInfo(cpk->privatekey, der) : 0;
}

// TLS 1.3: the certificate_request_context in front of the key. A server
// expects back what it sent with a post-handshake request, and nothing
// otherwise; a client always gets an empty one.
bool context_matches(SSL_CONNECTION *sc, PACKET *pkt) {
  PACKET context;
  // The context must be read even when it has to be empty, because its length byte stands before
  // the key list.
  if (!packet_get_length_prefixed_1(pkt, &context)) return false;
  if (sc->server && sc->pha_context != nullptr) return packet_equal(&context, sc->pha_context, sc->pha_context_len);
  return packet_remaining(&context) == 0;
}

// The extension block after a TLS 1.3 raw public key, run through the
// framework like a certificate entry's.
int process_rpk_extensions(SSL_CONNECTION *sc, PACKET *pkt) {
  PACKET extensions;
  // The block has to use up the rest of the packet exactly, so bytes after the extensions are a
  // decode error.
  if (!packet_as_length_prefixed_2(pkt, &extensions)) {
    KRVN_SSLFATAL(sc, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  RAW_EXTENSION *raw = nullptr;
  // Parsing runs only if collecting succeeded. The collected array is freed below on either
  // outcome.
  const int ok = tls_collect_extensions(sc, &extensions, EXT_CTX_TLS1_3_RAW_PUBLIC_KEY, &raw, nullptr, 1) &&
                 tls_parse_all_extensions(sc, EXT_CTX_TLS1_3_RAW_PUBLIC_KEY, raw, nullptr, 0, 1);
  KRVN_free(raw);
  return ok;
}

}  // namespace

extern "C" {

int ssl_add_cert_to_wpacket(SSL_CONNECTION *s, WPACKET *pkt, X509 *x, int chain, int for_comp) {
  // The first encoding only measures, the second writes into the space allocated behind a 3-byte
  // length. It moves out forward and must give the same length, or the field would hold bytes that
  // were never written.
  const int len = i2d_X509(x, nullptr);
  if (len < 0) {
    KRVN_CERTS_FATAL(s, for_comp, SSL_AD_INTERNAL_ERROR, ERR_R_BUF_LIB);
    return 0;
  }
  unsigned char *out = nullptr;
  if (!wpacket_sub_allocate_bytes(pkt, static_cast<size_t>(len), &out, 3) || i2d_X509(x, &out) != len) {
    KRVN_CERTS_FATAL(s, for_comp, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  // Below TLS 1.3 an entry is just the certificate. A chain made for compression is always in the
  // TLS 1.3 form, with extensions after each certificate, whatever version the connection has at
  // that moment.
  if (!treat_as_tls13(s) && !for_comp) return 1;
  const unsigned int context =
      EXT_CTX_TLS1_3_CERTIFICATE | (for_comp ? static_cast<unsigned int>(EXT_CTX_TLS1_3_CERTIFICATE_COMPRESSION) : 0u);
  return tls_construct_extensions(s, pkt, context, x, static_cast<size_t>(chain));
}

// Opens the 3-byte length of the list, writes the chain inside it and closes it. Without a
// certificate nothing is written between, which leaves a valid empty list of three zero bytes.
int ssl3_output_cert_chain(SSL_CONNECTION *s, WPACKET *pkt, CERT_PKEY *cpk, int for_comp) {
  if (!wpacket_start_sub_packet_len(pkt, 3)) {
    KRVN_CERTS_FATAL(s, for_comp, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  if (cpk != nullptr && cpk->x509 != nullptr) {
    SSL_CTX *sctx = s->ssl.ctx;
    // The chain set with this certificate comes first, then the context's extra certificates. Only
    // when both are missing, and automatic building is allowed, is a store used: the connection's
    // chain store if set, else the context's.
    KORVANE_STACK_OF(X509) *extra = cpk->chain != nullptr ? cpk->chain : sctx->extra_certs;
    X509_STORE *store = nullptr;
    if ((s->mode & SSL_MODE_NO_AUTO_CHAIN) == 0 && extra == nullptr)
      store = s->cert->chain_store != nullptr ? s->cert->chain_store : sctx->cert_store;
    // Without a store the configured path runs, even when extra is null, and the leaf is still
    // sent.
    const int ok = store != nullptr ? add_built_chain(s, pkt, cpk->x509, store, for_comp)
                                    : add_configured_chain(s, pkt, cpk->x509, extra, for_comp);
    if (!ok) return 0;
  }
  if (!wpacket_close(pkt)) {
    KRVN_CERTS_FATAL(s, for_comp, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return 1;
}

int tls_output_rpk(SSL_CONNECTION *sc, WPACKET *pkt, CERT_PKEY *cpk) {
  unsigned char *der = nullptr;
  X509 *x509 = nullptr;
  const int der_len = encode_own_key(cpk, &der, &x509);
  // Takes the encoded key at once, so every return below frees it.
  krvn::OwnedBytes<unsigned char> owned(der);
  // Only 0 means that there is no key. A certificate whose key cannot be used gives -1 and fails
  // below for a client too, rather than passing for a refusal.
  if (der_len == 0 && !sc->server) {
    // A client without a key declines with an empty list.
    if (!wpacket_put_bytes(pkt, 0, 3)) {
      KRVN_SSLFATAL(sc, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return 0;
    }
    return 1;
  }
  // A server that has no key also ends here, since it may not send an empty list.
  if (der_len <= 0) {
    KRVN_SSLFATAL(sc, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  const size_t n = static_cast<size_t>(der_len);
  // Below TLS 1.3 the message is the key alone behind one 3-byte length.
  if (!treat_as_tls13(sc)) {
    if (!wpacket_sub_memcpy(pkt, der, n, 3)) {
      KRVN_SSLFATAL(sc, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return 0;
    }
    return 1;
  }
  // TLS 1.3 wraps the key in a list, so there is an outer length around the key's own and the
  // extensions. A 91-byte key with no extensions gives an outer length of 3 + 91 + 2 = 96.
  if (!wpacket_start_sub_packet_len(pkt, 3) || !wpacket_sub_memcpy(pkt, der, n, 3)) {
    KRVN_SSLFATAL(sc, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  // x509 is null when a bare private key supplied the public key.
  if (!tls_construct_extensions(sc, pkt, EXT_CTX_TLS1_3_RAW_PUBLIC_KEY, x509, 0)) return 0;
  if (!wpacket_close(pkt)) {
    KRVN_SSLFATAL(sc, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return 1;
}

int tls_process_rpk(SSL_CONNECTION *sc, PACKET *pkt, EVP_PKEY **peer_rpk) {
  // Cleared first, so that the caller sees null after any failure and after an empty list. The
  // pointer itself may be null if the key is not wanted.
  if (peer_rpk != nullptr) *peer_rpk = nullptr;
  const bool tls13 = treat_as_tls13(sc);
  if (tls13 && !context_matches(sc, pkt)) {
    KRVN_SSLFATAL(sc, SSL_AD_DECODE_ERROR, SSL_R_INVALID_CONTEXT);
    return 0;
  }
  uint32_t list_len = 0;
  // The list must fill the rest of the message exactly, with neither missing nor extra bytes.
  if (!packet_get_net_3(pkt, &list_len) || packet_remaining(pkt) != list_len) {
    KRVN_SSLFATAL(sc, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  // An empty list is a peer without a key. That is a success here, so the caller has to tell it
  // from a received key by the null result.
  if (list_len == 0) return 1;
  // Below TLS 1.3 the length just read is already that of the key; TLS 1.3 replaces it with the
  // inner length.
  uint32_t key_len = list_len;
  if (tls13) {
    if (!packet_get_net_3(pkt, &key_len)) {
      KRVN_SSLFATAL(sc, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
      return 0;
    }
    if (key_len == 0) {
      KRVN_SSLFATAL(sc, SSL_AD_DECODE_ERROR, SSL_R_EMPTY_RAW_PUBLIC_KEY);
      return 0;
    }
  }
  const unsigned char *spki = nullptr;
  if (!packet_get_bytes(pkt, &spki, key_len)) {
    KRVN_SSLFATAL(sc, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  // The decoder moves spki forward, so the end is worked out before it runs. A key that decodes
  // but stops short of this point has trailing bytes and is refused.
  const unsigned char *const spki_end = spki + key_len;
  SSL_CTX *sctx = sc->ssl.ctx;
  OwnedKey pkey(d2i_PublicKeyInfo_ex(nullptr, &spki, static_cast<long>(key_len), sctx->libctx, sctx->propq));
  if (!pkey || spki != spki_end) {
    KRVN_SSLFATAL(sc, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  // Some key types can be encoded without their domain parameters, and such a key cannot verify
  // anything.
  if (EVP_PKEY_missing_parameters(pkey.get())) {
    KRVN_SSLFATAL(sc, SSL_AD_INTERNAL_ERROR, SSL_R_UNABLE_TO_FIND_PUBLIC_KEY_PARAMETERS);
    return 0;
  }
  if (tls13) {
    // What is left must be the list less the inner length field and the key: 96 - 3 - 91 = 2 for
    // an empty extension block. The subtraction cannot wrap, because the key's bytes were already
    // read from within the list.
    if (packet_remaining(pkt) != list_len - 3 - key_len) {
      KRVN_SSLFATAL(sc, SSL_AD_DECODE_ERROR, SSL_R_BAD_LENGTH);
      return 0;
    }
    if (!process_rpk_extensions(sc, pkt)) return 0;
  }
  // Ownership passes to the caller only after every check. On the earlier failures pkey frees the
  // key itself.
  if (peer_rpk != nullptr) *peer_rpk = pkey.release();
  return 1;
}

// Returns a borrowed key that belongs to the session. A raw public key is preferred to the
// certificate's, and null means that the peer presented neither.
EVP_PKEY *tls_get_peer_pkey(const SSL_CONNECTION *sc) {
  const SSL_SESSION *ss = sc->session;
  if (ss == nullptr) return nullptr;
  if (ss->peer_rpk != nullptr) return ss->peer_rpk;
  return ss->peer != nullptr ? X509_get0_public_key(ss->peer) : nullptr;
}

const KORVANE_STACK_OF(X509_NAME) *get_ca_names(SSL_CONNECTION *s) {
  SSL *ssl = krvn::ssl::object_of(s);
  if (s->server) {
    const KORVANE_STACK_OF(X509_NAME) *client_cas = SSL_get_client_CA_list(ssl);
    // An empty client CA list counts as not set, and the general list is used in its place.
    if (client_cas != nullptr && sk_X509_NAME_num(client_cas) > 0) return client_cas;
  }
  return SSL_get0_CA_list(ssl);
}

// Writes a 2-byte length for the whole list and one for each name, so names of 20 and 30 bytes
// give a list length of 54. With no names, or with SSL_OP_NO_CA_NAMES set, the list is still
// written, with length 0.
int construct_ca_names(SSL_CONNECTION *s, const KORVANE_STACK_OF(X509_NAME) *ca_sk, WPACKET *pkt) {
  if (!wpacket_start_sub_packet_len(pkt, 2)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  if (ca_sk != nullptr && (s->options & SSL_OP_NO_CA_NAMES) == 0) {
    for (int i = 0; i < sk_X509_NAME_num(ca_sk); i++) {
      const X509_NAME *name = sk_X509_NAME_value(ca_sk, i);
      const int len = i2d_X509_NAME(name, nullptr);
      unsigned char *out = nullptr;
      // The space is claimed with the measured length, so the second encoding has to match it.
      if (len < 0 || !wpacket_sub_allocate_bytes(pkt, static_cast<size_t>(len), &out, 2) ||
          i2d_X509_NAME(name, &out) != len) {
        KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
        return 0;
      }
    }
  }
  if (!wpacket_close(pkt)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return 1;
}

int parse_ca_names(SSL_CONNECTION *s, PACKET *pkt) {
  // Names gather in a local stack, which frees all of them if a later one turns out to be bad.
  OwnedNames names(sk_X509_NAME_new(ca_dn_cmp));
  if (!names) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB);
    return 0;
  }
  PACKET list;
  if (!packet_get_length_prefixed_2(pkt, &list)) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  // An empty list is accepted and yields an empty stack, not a null one.
  while (packet_remaining(&list) > 0) {
    uint32_t name_len = 0;
    const unsigned char *der = nullptr;
    if (!packet_get_net_2(&list, &name_len) || !packet_get_bytes(&list, &der, name_len)) {
      KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
      return 0;
    }
    // The decoder moves der, so the end is noted first. A name shorter than its length field is
    // refused.
    const unsigned char *const end = der + name_len;
    OwnedName name(d2i_X509_NAME(nullptr, &der, static_cast<long>(name_len)));
    if (!name) {
      KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, ERR_R_ASN1_LIB);
      return 0;
    }
    if (der != end) {
      KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_CA_DN_LENGTH_MISMATCH);
      return 0;
    }
    if (!sk_X509_NAME_push(names.get(), name.get())) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB);
      return 0;
    }
    // The stack owns the name once the push has succeeded, so the local owner must give it up or
    // it would be freed twice. After a failed push the local owner still frees it.
    name.release();
  }
  // The connection's names are replaced only when the whole list has parsed, so a bad list leaves
  // the former ones in place.
  free_names(s->s3.tmp.peer_ca_names);
  s->s3.tmp.peer_ca_names = names.release();
  return 1;
}

// The stack hands its comparison function pointers to its elements, which are pointers themselves,
// hence the double indirection.
int ca_dn_cmp(const X509_NAME *const *a, const X509_NAME *const *b) { return X509_NAME_compare(*a, *b); }

int init_certificate_authorities(SSL_CONNECTION *s, unsigned int) {
  free_names(s->s3.tmp.peer_ca_names);
  // Clears the pointer after the free, since parse_ca_names frees whatever it finds there before
  // storing a new list.
  s->s3.tmp.peer_ca_names = nullptr;
  return 1;
}

EXT_RETURN tls_construct_certificate_authorities(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  const KORVANE_STACK_OF(X509_NAME) *ca_sk = get_ca_names(s);
  // An extension without names is left out altogether.
  if (ca_sk == nullptr || sk_X509_NAME_num(ca_sk) == 0) return EXTRET_NOT_SENT;
  // The extension has a length of its own around the list's. For names of 20 and 30 bytes the list
  // length is 54 and the extension length 56.
  if (!wpacket_put_bytes(pkt, TLSEXT_TYPE_certificate_authorities, 2) || !wpacket_start_sub_packet_len(pkt, 2)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return EXTRET_FAIL;
  }
  // The fatal error has already been raised inside, so only the result is passed on.
  if (!construct_ca_names(s, ca_sk, pkt)) return EXTRET_FAIL;
  if (!wpacket_close(pkt)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return EXTRET_FAIL;
  }
  return EXTRET_SENT;
}

int tls_parse_certificate_authorities(SSL_CONNECTION *s, PACKET *pkt, unsigned int, X509 *, size_t) {
  if (!parse_ca_names(s, pkt)) return 0;
  // The list must be all there is in the extension. The names are already stored by now, but the
  // fatal alert ends the handshake.
  if (packet_remaining(pkt) != 0) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
    return 0;
  }
  return 1;
}

}  // extern "C"
