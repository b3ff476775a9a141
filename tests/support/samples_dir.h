// The real sample models beside the source tree: LUMENO_SAMPLES_DIR, set by the build.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

// A test that reads the samples starts with this: without the folder it is skipped,
// and says why.
#define SKIP_WITHOUT_SAMPLES()                                  \
    if (!std::filesystem::is_directory(LUMENO_SAMPLES_DIR)) \
    GTEST_SKIP() << "no sample models at " LUMENO_SAMPLES_DIR
