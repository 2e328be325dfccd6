#pragma once

// Marks a hot resampling loop to be built once per instruction set and chosen when the
// program starts: AVX-512, AVX2 and the plain build on x86-64. Other targets build the
// plain function only.
#if defined(__x86_64__)
#define VNTRL_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define VNTRL_VECTOR_CLONES
#endif
