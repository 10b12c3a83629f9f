// The level table of a build for any other processor, or of one asked to
// have only the portable level: that one alone.
#include "kernels/kernels.h"

namespace {

constexpr KernelLevel kPortable = KernelLevelEntry<PortableLevel>();
const KernelLevel* const kLevels[] = {&kPortable};

}  // namespace

std::span<const KernelLevel* const> UsableKernelLevels() { return kLevels; }

const KernelLevel& Kernels() { return kPortable; }
