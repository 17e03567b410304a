// Pictures of the editor drawn at a larger scale, brought back to the 100 %
// picture's size and compared with it: each pixel of the smaller picture is
// the area-weighted mean of the larger one's pixels it covers, so a drawing
// that is the same at both scales differs only where antialiasing and font
// rasterising place their edges differently.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

namespace qeltest
{
// `picture` scaled to width x height by area averaging; any ratio, each axis its own.
inline juce::Image scaledDownByArea (const juce::Image& picture, int width, int height)
{
    const auto sourceWidth = picture.getWidth();
    const auto sourceHeight = picture.getHeight();
    const auto ratioX = (double) sourceWidth / width;
    const auto ratioY = (double) sourceHeight / height;

    // The weight of source index `s` in target index `t` along one axis.
    const auto overlap = [] (int t, int s, double ratio)
    {
        const auto start = t * ratio, end = (t + 1) * ratio;
        return std::max (0.0, std::min (end, s + 1.0) - std::max (start, (double) s));
    };

    // Rows first: sourceHeight rows of `width` pixels, three channels each.
    std::vector<double> rows ((size_t) (sourceHeight * width * 3), 0.0);
    for (int y = 0; y < sourceHeight; ++y)
        for (int x = 0; x < width; ++x)
            for (auto s = (int) std::floor (x * ratioX); s < std::min (sourceWidth, (int) std::ceil ((x + 1) * ratioX)); ++s)
            {
                const auto pixel = picture.getPixelAt (s, y);
                const auto weight = overlap (x, s, ratioX) / ratioX;
                auto* out = &rows[(size_t) ((y * width + x) * 3)];
                out[0] += weight * pixel.getRed();
                out[1] += weight * pixel.getGreen();
                out[2] += weight * pixel.getBlue();
            }

    juce::Image scaled (juce::Image::RGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            double sum[3] {};
            for (auto s = (int) std::floor (y * ratioY); s < std::min (sourceHeight, (int) std::ceil ((y + 1) * ratioY)); ++s)
                for (int c = 0; c < 3; ++c)
                    sum[c] += overlap (y, s, ratioY) / ratioY * rows[(size_t) ((s * width + x) * 3 + c)];

            const auto level = [] (double value) { return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (value)); };
            scaled.setPixelAt (x, y, juce::Colour (level (sum[0]), level (sum[1]), level (sum[2])));
        }

    return scaled;
}

// How two pictures of one size differ, channel by channel, in levels of 255.
struct PictureDifference
{
    double meanLevels = 0.0; // mean absolute difference over every channel of every pixel
    double shareFar = 0.0;   // share of pixels with a channel more than farLevels apart
    int largest = 0;         // the largest difference of any channel

    static constexpr int farLevels = 32;
    // The most that one drawing of the editor at two scales differs by: its
    // pictures at 1.5 and 2 differ from the 1 one by a mean of 1.75 and 0.83
    // levels, with 1.4 and 0.9 % of their pixels far apart (text and key edges).
    static constexpr double sameDrawingMeanLevels = 3.0;
    static constexpr double sameDrawingShareFar = 0.03;
};

inline PictureDifference differenceOf (const juce::Image& a, const juce::Image& b)
{
    PictureDifference difference;
    long long total = 0, far = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const int channels[] { std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                   std::abs (p.getBlue() - q.getBlue()) };
            const auto worst = std::max ({ channels[0], channels[1], channels[2] });
            total += channels[0] + channels[1] + channels[2];
            far += worst > PictureDifference::farLevels ? 1 : 0;
            difference.largest = std::max (difference.largest, worst);
        }

    const auto pixels = (double) a.getWidth() * a.getHeight();
    difference.meanLevels = (double) total / (3.0 * pixels);
    difference.shareFar = (double) far / pixels;
    return difference;
}

inline std::ostream& operator<< (std::ostream& os, const PictureDifference& d)
{
    return os << "mean " << d.meanLevels << " levels, " << 100.0 * d.shareFar << " % of pixels more than "
              << PictureDifference::farLevels << " levels apart, largest " << d.largest;
}
} // namespace qeltest
