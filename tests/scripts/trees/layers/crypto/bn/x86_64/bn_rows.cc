// The host's intrinsics in an x86_64/ folder: allowed.
#include <immintrin.h>
