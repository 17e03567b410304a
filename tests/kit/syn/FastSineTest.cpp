// The polynomial sine against the library sine, alone and over spans.
#include "kit/syn/FastSine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
TEST (FastSineTest, MatchesTheLibrarySineAcrossTheVoicesArguments)
{
    // Engine phases times 2π, FM arguments up to 2π + 3 either way, and a
    // few far turns.
    double worst = 0.0;
    for (double x = -20.0; x <= 20.0; x += 1.0e-4)
        worst = std::max (worst, std::abs (qel::syn::fastSin (x) - std::sin (x)));
    for (double x : { 0.0, 1.5707963267948966, 3.141592653589793, 4.71238898038469, 6.28318530718, 1000.25, -777.5 })
        worst = std::max (worst, std::abs (qel::syn::fastSin (x) - std::sin (x)));
    EXPECT_LT (worst, 1e-11);
}

TEST (FastSineTest, RoundsToTheSameFloatAsTheLibrarySineAlmostEverywhere)
{
    int differing = 0, total = 0;
    for (double x = 0.0; x < 6.28318530718; x += 3.0e-5, ++total)
    {
        const auto a = (float) qel::syn::fastSin (x);
        const auto b = (float) std::sin (x);
        EXPECT_LE (std::abs (a - b), 6.0e-8f) << x;
        differing += a != b ? 1 : 0;
    }
    EXPECT_LT (differing, total / 1000) << differing << " of " << total;
}

TEST (FastSineTest, SpansGiveThePerValueResults)
{
    std::vector<double> x (1001), out (1001);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = -9.0 + 0.0183 * (double) i;
    qel::syn::fastSines (x.data(), 6.28318530718, out.data(), (int) x.size());
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (out[i], qel::syn::fastSin (6.28318530718 * x[i]), 1e-15) << "x " << x[i];
}
} // namespace
