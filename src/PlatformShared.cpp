/*
 * Keeps the latest failure text for each direction in two file-local strings, and lends std::cin
 * and std::cout other buffers for the life of an object.
 */
#include "PlatformShared.h"

#include <iostream>
#include <utility>

#include "Platform.h"

namespace {

std::string outputError;  // Set by the write that failed.
std::string inputError;   // Set by the read that failed.

}  // namespace

void SetOutputError(std::string reason) { outputError = std::move(reason); }

void SetInputError(std::string reason) { inputError = std::move(reason); }

std::string OutputError() { return outputError; }

std::string InputError() { return inputError; }

StreamSwap::StreamSwap(std::streambuf* input, std::streambuf* output) {
  if (input != nullptr) originalInput_ = std::cin.rdbuf(input);
  if (output != nullptr) originalOutput_ = std::cout.rdbuf(output);
}

StreamSwap::~StreamSwap() {
  std::cout.flush();
  // Only a recorded buffer goes back; a null passed to rdbuf would set the stream's badbit.
  if (originalOutput_ != nullptr) std::cout.rdbuf(originalOutput_);
  if (originalInput_ != nullptr) std::cin.rdbuf(originalInput_);
}
