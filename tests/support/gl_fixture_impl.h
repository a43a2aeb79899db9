// Template part of gl_fixture.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

namespace zven::test {

// Flushes before capture so earlier buffered text stays out, and after so everything action
// printed gets in.
template <class F>
std::string captureStdout(F&& action) {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    action();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

}  // namespace zven::test
