// The levels of a build for any other processor, or of one asked to have
// only the portable level: that one alone.
#include "kernels/kernels.h"

namespace {

const KernelLevel* const kLevels[] = {&kPortableLevel};

}  // namespace

std::span<const KernelLevel* const> UsableKernelLevels() { return kLevels; }

const KernelLevel& Kernels() { return kPortableLevel; }
