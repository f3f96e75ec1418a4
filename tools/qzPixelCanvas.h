// A small canvas of palette indices that the demo data's drawings paint with discs, rings, lines and
// arcs; row-major, index 0 clear.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

class qzPixelCanvas {
public:
    qzPixelCanvas(uint32_t width, uint32_t height)
        : w(int32_t(width)), h(int32_t(height)), pixels(width * height, 0) {}

    void Put(int32_t x, int32_t y, uint8_t ink) {
        if (x >= 0 && y >= 0 && x < w && y < h) pixels[size_t(y) * size_t(w) + size_t(x)] = ink;
    }
    // Points within r of (cx, cy) (in half pixels: centres between pixels are allowed).
    void Disc(double cx, double cy, double r, uint8_t ink) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (std::hypot(x - cx, y - cy) <= r) Put(x, y, ink);
    }
    void Ring(double cx, double cy, double r, uint8_t ink) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const double d = std::hypot(x - cx, y - cy);
                if (d <= r && d > r - 1.2) Put(x, y, ink);
            }
    }
    void Line(double x0, double y0, double x1, double y1, uint8_t ink) {
        const int32_t n = int32_t(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
        for (int32_t i = 0; i <= n; ++i) {
            const double t = double(i) / n;
            Put(int32_t(std::lround(x0 + (x1 - x0) * t)), int32_t(std::lround(y0 + (y1 - y0) * t)), ink);
        }
    }
    // An arc of radius r from angle a0 to a1 (radians, 0 = right, clockwise on screen), thickness t.
    void Arc(double cx, double cy, double r, double a0, double a1, double t, uint8_t ink) {
        constexpr double kTurn = 6.28318530717958647692;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const double d = std::hypot(x - cx, y - cy);
                double a = std::atan2(y - cy, x - cx);
                if (a < a0) a += kTurn;
                if (d <= r && d > r - t && a >= a0 && a <= a1) Put(x, y, ink);
            }
    }

    // The rectangle from (x0, y0) to (x1, y1), both corners included.
    void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t ink) {
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) Put(x, y, ink);
    }
    // Clear pixels beside a drawn one (not across corners) take the edge ink.
    void Outline(uint8_t edge) {
        const std::vector<uint8_t> before = pixels;
        auto drawn = [&](int32_t x, int32_t y) {
            return x >= 0 && y >= 0 && x < w && y < h && before[size_t(y * w + x)] != 0;
        };
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (!drawn(x, y) &&
                    (drawn(x - 1, y) || drawn(x + 1, y) || drawn(x, y - 1) || drawn(x, y + 1)))
                    Put(x, y, edge);
    }

    int32_t w, h;
    std::vector<uint8_t> pixels;
};
