// The host's intrinsics outside an x86_64/ folder: refused.
#include <immintrin.h>
