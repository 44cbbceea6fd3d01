// What both fuzz targets share: the input as a stdio stream, and pm_error
// turned into an exception so that a rejected input ends one run, not the
// fuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

struct fuzz_rejected {};

void fuzz_reject_by_throwing();
FILE* fuzz_open_input(const uint8_t* data, size_t size);

// A disagreement with the reference: print it and abort, which the fuzzer
// reports as a finding and saves the input.
[[noreturn]] void fuzz_finding(const char* what);
