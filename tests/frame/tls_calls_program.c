/* A program of the library file that runs a TLS handshake with a GnuTLS
 * server and asks the connection the calls a program needs around one:
 * where the handshake stands, the suites it could use, and an extension of
 * the program's own sent in the ClientHello. The server's port and the
 * certificate it presents (trusted as it is) are the arguments; the
 * program's own socket carries what the connection's BIO pair writes. It
 * exits with 0 when every answer was right, and names the first that was
 * not. */
#define _POSIX_C_SOURCE 200112L

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "program_session.h"

/* The handshake states a program compares SSL_get_state with. */
#define STATE_BEFORE 0
#define STATE_OK 1
/* The custom extension: a private-use type GnuTLS ignores, in the
 * ClientHello only. */
#define OWN_EXT_TYPE 65280u
#define OWN_EXT_CONTEXT 0x0080u

struct run {
  unsigned short port;
  const char *cert_file;
  int sock;
  BIO *network;
  int added, freed;
};

static const unsigned char kOwnExt[] = {'q', 'x'};

static int add_own(SSL *s, unsigned int ext_type, unsigned int context, const unsigned char **out,
                   size_t *outlen, X509 *x, size_t chainidx, int *al, void *add_arg) {
  struct run *r = add_arg;
  (void)s, (void)x, (void)chainidx, (void)al;
  if (ext_type != OWN_EXT_TYPE || context != OWN_EXT_CONTEXT) return -1;
  *out = kOwnExt;
  *outlen = sizeof kOwnExt;
  r->added++;
  return 1;
}

static void free_own(SSL *s, unsigned int ext_type, unsigned int context, const unsigned char *out,
                     void *add_arg) {
  struct run *r = add_arg;
  (void)s, (void)ext_type, (void)context;
  if (out == kOwnExt) r->freed++;
}

/* The certificate file's first certificate, read by the program. */
static X509 *read_cert(const char *path) {
  FILE *f = fopen(path, "rb");
  if (f == NULL) return NULL;
  char pem[8192];
  size_t n = fread(pem, 1, sizeof pem, f);
  fclose(f);
  BIO *mem = BIO_new_mem_buf(pem, (int)n);
  X509 *cert = mem != NULL ? PEM_read_bio_X509(mem, NULL, NULL, NULL) : NULL;
  BIO_free(mem);
  return cert;
}

/* Moves what the connection wrote to the socket and, when it waits for
 * the peer, what the socket has to the connection: 0 when the socket
 * failed or closed. */
static int pump(struct run *r, int want_read) {
  char buf[4096];
  int n;
  while ((n = BIO_read(r->network, buf, sizeof buf)) > 0)
    if (send(r->sock, buf, (size_t)n, 0) != n) return 0;
  if (!want_read) return 1;
  struct pollfd p = {r->sock, POLLIN, 0};
  if (poll(&p, 1, 10000) != 1) return 0;
  ssize_t got = recv(r->sock, buf, sizeof buf, 0);
  return got > 0 && BIO_write(r->network, buf, (int)got) == (int)got;
}

static int connect_loopback(unsigned short port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in a;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && connect(fd, (struct sockaddr *)&a, sizeof a) != 0) {
    close(fd);
    fd = -1;
  }
  return fd;
}

/* Runs op until it succeeds, pumping while it waits for the peer. */
static int drive(struct run *r, SSL *ssl, int (*op)(SSL *)) {
  for (;;) {
    int rc = op(ssl);
    if (rc > 0) return pump(r, 0);
    int err = SSL_get_error_kind(ssl, rc);
    if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) return 0;
    if (!pump(r, err == SSL_ERROR_WANT_READ)) return 0;
  }
}

/* A library call is a slot, not an address: the steps drive() repeats are
 * the program's own functions. */
static int handshake(SSL *ssl) { return SSL_do_handshake(ssl); }
static int echo_write(SSL *ssl) { return SSL_write(ssl, "ping\n", 5); }

static int supported_holds(SSL *ssl, const SSL_CIPHER *current) {
  KORVANE_STACK_OF(SSL_CIPHER) *supported = SSL_get1_supported_ciphers(ssl);
  int found = 0;
  for (int i = 0; supported != NULL && i < sk_SSL_CIPHER_num(supported); i++)
    if (sk_SSL_CIPHER_value(supported, i) == current) found = 1;
  int ok = check(supported != NULL && sk_SSL_CIPHER_num(supported) > 0, "SSL_get1_supported_ciphers gives a list") &&
           check(found, "the negotiated suite is among the supported ones");
  sk_SSL_CIPHER_free(supported);
  return ok;
}

static int session(struct run *r, SSL_CTX *ctx) {
  SSL *ssl = SSL_new(ctx);
  BIO *inner = NULL;
  int ok = check(ssl != NULL && BIO_new_bio_pair(&inner, 0, &r->network, 0) == 1, "SSL_new and a BIO pair");
  if (!ok) {
    SSL_free(ssl);
    return 0;
  }
  SSL_set_bio(ssl, inner, inner);
  SSL_set_connect_state(ssl);
  ok = check(SSL_get_state(ssl) == STATE_BEFORE && !SSL_is_init_finished(ssl), "the state before the handshake") &&
       check(drive(r, ssl, handshake), "the handshake with GnuTLS") &&
       check(SSL_is_init_finished(ssl) == 1 && SSL_get_state(ssl) == STATE_OK, "the state after it") &&
       check(r->added == 1 && r->freed == 1, "the program's extension added once and given back") &&
       check(SSL_CTX_has_client_custom_ext(ctx, OWN_EXT_TYPE) == 1, "SSL_CTX_has_client_custom_ext") &&
       supported_holds(ssl, SSL_get_current_cipher(ssl)) && check(drive(r, ssl, echo_write), "a line written");
  char line[16] = {0};
  int got = 0;
  while (ok && got < 5) {
    int n = SSL_read(ssl, line + got, 5 - got);
    if (n > 0) {
      got += n;
    } else if (SSL_get_error_kind(ssl, n) != SSL_ERROR_WANT_READ || !pump(r, 1)) {
      ok = 0;
    }
  }
  ok = check(ok && memcmp(line, "ping\n", 5) == 0, "the line echoed back") && ok;
  if (ok) printf("%s with %s: state %d, finished %d, own extension sent %d time(s)\n", SSL_get_version(ssl),
                 SSL_CIPHER_get_name(SSL_get_current_cipher(ssl)), SSL_get_state(ssl), SSL_is_init_finished(ssl),
                 r->added);
  SSL_free(ssl);
  BIO_free(r->network);
  r->network = NULL;
  return ok;
}

static int calls(void *arg) {
  struct run *r = arg;
  X509 *trusted = read_cert(r->cert_file);
  SSL_CTX *ctx = SSL_CTX_new(TLS_any_version_client_method());
  int ok = check(trusted != NULL && ctx != NULL, "the certificate and a client context") &&
           check(X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx), trusted) == 1, "the certificate trusted");
  if (ok) {
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, NULL);
    ok = check(SSL_extension_supported(OWN_EXT_TYPE) == 0 && SSL_extension_supported(0) == 1,
               "SSL_extension_supported") &&
         check(SSL_CTX_add_custom_ext(ctx, OWN_EXT_TYPE, OWN_EXT_CONTEXT, add_own, free_own, r, NULL, NULL) == 1,
               "SSL_CTX_add_custom_ext");
  }
  r->sock = ok ? connect_loopback(r->port) : -1;
  ok = ok && check(r->sock >= 0, "the connection to the server") && session(r, ctx);
  if (r->sock >= 0) close(r->sock);
  SSL_CTX_free(ctx);
  X509_free(trusted);
  return ok;
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s PORT CERT.pem\n", argv[0]);
    return 2;
  }
  struct run r = {(unsigned short)atoi(argv[1]), argv[2], -1, NULL, 0, 0};
  return with_library(calls, &r) ? 0 : 1;
}
