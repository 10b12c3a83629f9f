// The level types of a build for any other processor, or of one asked to
// have only the portable level: that one alone.
#ifndef CTYCONV_KERNELS_LEVELS_PORTABLE_H_
#define CTYCONV_KERNELS_LEVELS_PORTABLE_H_

#include "kernels/kernels.h"
#include "kernels/level_portable.h"

using KernelLevels = KernelLevelList<PortableLevel>;

#endif  // CTYCONV_KERNELS_LEVELS_PORTABLE_H_
