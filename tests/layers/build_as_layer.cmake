# The body of the project the layer tests configure: the fixture tree's
# toolkit source built by quorix_layer(), the function that builds the
# library's layers, once as the toolkit and once as the providers, and its
# providers source once as the providers and once as TLS.
# QUORIX_SOURCE is the repository, QUORIX_FIXTURE_TREE the tree that stands
# in for it.
set(CMAKE_CXX_STANDARD 20)
include(${QUORIX_SOURCE}/cmake/quorix.cmake)
set(QUORIX_ROOT ${QUORIX_FIXTURE_TREE})
quorix_layer(fixture_as_toolkit toolkit ${QUORIX_ROOT}/crypto/bn/bn_fixture.cc)
quorix_layer(fixture_as_providers providers ${QUORIX_ROOT}/crypto/bn/bn_fixture.cc)
quorix_layer(tls_fixture_as_providers providers ${QUORIX_ROOT}/providers/common/prov_tls_fixture.cc)
quorix_layer(tls_fixture_as_ssl ssl ${QUORIX_ROOT}/providers/common/prov_tls_fixture.cc)
