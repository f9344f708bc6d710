// What the x86-64 test host's own processor offers the toolkit's host-only
// forms, asked of the processor itself: there is no exec call for these
// instructions, and the target has none of them. Only that host compiles
// this folder; runtime/runtime.h brings it in there.
#ifndef QUORIX_RUNTIME_X86_64_HOST_CPU_H
#define QUORIX_RUNTIME_X86_64_HOST_CPU_H

extern "C" {

struct rt_host_cpu_info {
  int mulx_adx;  // mulx (BMI2) with adcx and adox (ADX)
  // AVX-512 F, VL and IFMA (52-bit multiply-add), with the operating system
  // saving the vector state they need.
  int avx512_ifma;
};

void rt_host_cpu_query(struct rt_host_cpu_info *info);
}

#endif
