#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Run-time settings for programs built with MD2CONV_SANITIZE=ON (sourced by
# scripts/test.sh and scripts/fuzz.sh): stop at the first report of any
# sanitizer, and check for leaks at exit.
md2conv_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
# Leaks inside libraries we do not build (they are not instrumented) are
# suppressed one library at a time in this file; ours are always reported.
export LSAN_OPTIONS=suppressions=$md2conv_root/scripts/lsan.supp:print_suppressions=0
unset md2conv_root
