// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_FUZZ_FUZZ_CHECK_H_
#define MD2CONV_FUZZ_FUZZ_CHECK_H_

// What a fuzz target asserts. A broken property stops the process at once
// with the expression and its place, so libFuzzer keeps the input that broke
// it and a corpus replay fails.

#include <cstdio>
#include <cstdlib>

#define MD2CONV_FUZZ_CHECK(condition)                                                       \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (false)

#endif  // MD2CONV_FUZZ_FUZZ_CHECK_H_
