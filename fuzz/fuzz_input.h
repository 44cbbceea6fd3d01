// What the fuzz targets share: the input and the output as stdio streams,
// and pm_error turned into an exception so that a rejected input ends one
// run, not the fuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

struct fuzz_rejected {};

void fuzz_reject_by_throwing();

// Runs a conversion, which closes its input through the library whether it
// succeeds or not; returns whether the input was accepted.
bool fuzz_run(const std::function<void()>& convert);
// The message of the last rejection that fuzz_run saw, or "".
const std::string& fuzz_last_message();
FILE* fuzz_open_input(const uint8_t* data, size_t size);

// A stream to write one run's output to, and, once closed, its bytes.
FILE* fuzz_open_output();
std::string fuzz_close_output(FILE* output);

// A disagreement with the reference: print it and abort, which the fuzzer
// reports as a finding and saves the input.
[[noreturn]] void fuzz_finding(const char* what);
