// The polynomial sine against the library sine, alone and over spans.
#include "kit/syn/FastSine.h"
#include "kit/syn/VectorPathForTests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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

    // Arguments already in radians give what a scale of 1 gives, bit for bit.
    std::vector<double> inRadians (x.size()), scaledByOne (x.size());
    qel::syn::fastSines (x.data(), inRadians.data(), (int) x.size());
    qel::syn::fastSines (x.data(), 1.0, scaledByOne.data(), (int) x.size());
    ASSERT_EQ (std::memcmp (inRadians.data(), scaledByOne.data(), x.size() * sizeof (double)), 0);
}

// The AVX-512 build fuses the very multiply-adds the AVX2 build fuses, so the
// two must agree to the last bit, over an odd count that leaves a tail.
TEST (FastSineTest, TheFusedBuildsGiveTheSameDoubles)
{
    using qel::syn::VectorPath;
    if (! qel::syn::processorRuns (VectorPath::avx512))
        GTEST_SKIP() << "this processor lacks AVX-512";

    std::vector<double> x (4099);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = -20.0 + 0.0097 * (double) i + (i % 7 == 0 ? 777.5 : 0.0);

    const auto chosen = qel::syn::vectorPath();
    const auto sinesOn = [&x] (VectorPath path)
    {
        qel::syn::forceVectorPath (path);
        std::vector<double> out (x.size());
        qel::syn::fastSines (x.data(), 1.0, out.data(), (int) x.size());
        return out;
    };
    const auto avx2 = sinesOn (VectorPath::avx2Fma), avx512 = sinesOn (VectorPath::avx512);
    qel::syn::forceVectorPath (chosen);

    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ (std::memcmp (&avx2[i], &avx512[i], sizeof (double)), 0) << "x " << x[i];
}
} // namespace
