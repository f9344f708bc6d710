// A TLS header, which the providers below must not reach.
#ifndef QUORIX_FIXTURE_TLS_FIXTURE_H
#define QUORIX_FIXTURE_TLS_FIXTURE_H

inline int tls_fixture_value() { return 2; }

#endif
