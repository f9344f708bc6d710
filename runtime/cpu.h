// What exec reports of the processor, for the toolkit's capability word.
#ifndef QUORIX_RUNTIME_CPU_H
#define QUORIX_RUNTIME_CPU_H

#include <cstdint>

extern "C" {

// Processor models and vector units, numbered as exec numbers them.
#define RT_CPU_MODEL_MPC7450 7
#define RT_CPU_MODEL_PPC440 8
#define RT_CPU_VECTOR_NONE 0
#define RT_CPU_VECTOR_ALTIVEC 1

struct rt_cpu_info {
  uint32_t model;        // 0 when exec cannot be asked
  uint32_t vector_unit;  // RT_CPU_VECTOR_NONE when exec cannot be asked
  // Whether exec saves the vector registers across task switches (51.12
  // and later).
  int vector_state_kept;
};

void rt_cpu_query(struct rt_cpu_info *info);
}

#endif
