#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "engine/run/ParallelRun.h"

namespace {

using tarnwell::CoresFromCpuMax;

// A control group's CPU quota, in cores' worth of time rounded up.
TEST(UsableCoresTest, CpuMaxQuotaInWholeCores) {
    const struct {
        std::string_view text;
        std::optional<int> cores;
    } cases[] = {
        {"max 100000\n", std::nullopt},  // no limit
        {"200000 100000\n", 2},
        {"150000 100000", 2},  // one and a half cores' time: two threads
        {"50000 100000", 1},
        {"1 100000", 1},
        {"400000 100000", 4},
        {"", std::nullopt},
        {"garbage", std::nullopt},
        {"-5 100000", std::nullopt},
        {"100000 0", std::nullopt},
        {"12x 100000", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(CoresFromCpuMax(c.text), c.cores) << c.text;
    EXPECT_GE(tarnwell::UsableCores(), 1);
}

}  // namespace
