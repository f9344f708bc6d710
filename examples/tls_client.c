/* A TLS client of one's own against quorix_v341.library: it connects to
 * HOST:PORT, sends NAME as the server name and "http/1.1" as its
 * application protocol, verifies the server's chain against the CA
 * certificates of CAFILE and the certificate's name against NAME, and
 * then prints what the handshake settled (version, suite, group,
 * application protocol), sends an HTTP GET and prints the reply.
 *
 * A chain or name that does not verify ends the handshake: the program
 * prints the verification's verdict and exits with 1.
 *
 * usage: quorix_tls_client HOST PORT NAME CAFILE */
#include "program_task.h"

#include <stdio.h>
#include <string.h>

/* The application protocols offered, each behind its length byte. */
static const unsigned char alpn[] = "\x08http/1.1";

/* A toolkit call is a macro through the interface, not a function a
 * program can pass: the verification callback is the program's own. It
 * puts the whole report of a failed verification on the error queue. */
static int print_verify(int ok, X509_STORE_CTX *ctx) { return X509_STORE_CTX_print_verify_cb(ok, ctx); }

static SSL_CTX *client_context(const char *cafile) {
  SSL_CTX *ctx = SSL_CTX_new(TLS_any_version_client_method());
  if (ctx == NULL) return NULL;
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, print_verify);
  /* The protocol setters answer 0 on success; the control calls 1. */
  if (SSL_CTX_load_verify_file(ctx, cafile) != 1 || SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1 ||
      SSL_CTX_set1_groups_list(ctx, "X25519:P-256") != 1 ||
      SSL_CTX_set_alpn_protos(ctx, alpn, sizeof alpn - 1) != 0) {
    SSL_CTX_free(ctx);
    return NULL;
  }
  return ctx;
}

/* What the handshake settled. */
static void show_session(SSL *ssl) {
  const unsigned char *proto = NULL;
  unsigned int proto_len = 0;
  char subject[256];
  X509 *peer = SSL_get0_peer_certificate(ssl);
  SSL_get0_alpn_selected(ssl, &proto, &proto_len);
  printf("verify:   %s\n", X509_verify_error_text((int)SSL_get_verify_result(ssl)));
  if (peer != NULL) printf("server:   %s\n", X509_NAME_oneline(X509_get0_subject_name(peer), subject, sizeof subject));
  printf("version:  %s\n", SSL_get_version(ssl));
  printf("suite:    %s\n", SSL_CIPHER_standard_name(SSL_get_current_cipher(ssl)));
  printf("group:    %s\n", SSL_get0_group_name(ssl));
  printf("alpn:     %.*s\n", (int)proto_len, proto != NULL ? (const char *)proto : "");
}

/* Sends the request and prints the reply as it comes, to the end of the
 * stream; 1 when the server closed the connection cleanly. */
static int get(SSL *ssl, const char *name) {
  char request[300], reply[1024];
  int n;
  snprintf(request, sizeof request, "GET / HTTP/1.0\r\nHost: %s\r\n\r\n", name);
  if (SSL_write(ssl, request, (int)strlen(request)) != (int)strlen(request)) return 0;
  printf("request:  GET / HTTP/1.0\n");
  printf("reply:\n");
  while ((n = SSL_read(ssl, reply, sizeof reply)) > 0) fwrite(reply, 1, (size_t)n, stdout);
  return SSL_get_error_kind(ssl, n) == SSL_ERROR_ZERO_RETURN;
}

static int client(int argc, char **argv) {
  char address[300];
  SSL_CTX *ctx;
  SSL *ssl = NULL;
  BIO *conn = NULL;
  int rc = 20;
  if (argc != 5) {
    fprintf(stderr, "usage: %s HOST PORT NAME CAFILE\n", argv[0]);
    return 20;
  }
  ctx = client_context(argv[4]);
  snprintf(address, sizeof address, "%s:%s", argv[1], argv[2]);
  if (ctx != NULL) conn = BIO_new_connect(address);
  if (conn != NULL && BIO_do_connect(conn) > 0 && (ssl = SSL_new(ctx)) != NULL) {
    /* The connection owns the stream from here on. */
    SSL_set_bio(ssl, conn, conn);
    conn = NULL;
    if (SSL_set_tlsext_host_name(ssl, argv[3]) == 1 && SSL_set1_host(ssl, argv[3]) == 1) {
      printf("connect:  %s, name %s\n", argv[1], argv[3]);
      if (SSL_connect(ssl) == 1) {
        show_session(ssl);
        rc = get(ssl, argv[3]) ? 0 : 20;
        SSL_shutdown(ssl);
      } else if (SSL_get_verify_result(ssl) != X509_V_OK) {
        /* The report is on the queue; the verdict is the connection's. */
        printf("verify:   %s\n", X509_verify_error_text((int)SSL_get_verify_result(ssl)));
        printf("handshake refused\n");
        ERR_clear_error();
        rc = 1;
      }
    }
  }
  SSL_free(ssl);
  BIO_free(conn);
  SSL_CTX_free(ctx);
  return rc;
}

int main(int argc, char **argv) { return run_task(client, argc, argv, 1); }
