// LZ block decoding against memcpy and zlib inflate, on 16 MiB of level-like data.
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/qzBench.h"
#include "engine/resource/qzLz.h"
#include "tools/qzLzWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// LevelLikeData cuts its output to exactly this size, so Finish can use the constant for both the
// throughput and the compression ratio.
constexpr size_t kDataSize = size_t{16} << 20;

// Deterministic generator: the same seed and the same sequence of calls give the same bytes on
// each run, which keeps the compression ratio repeatable. Adding, dropping or reordering a draw in
// a generator below changes all data made after it.
class Lcg {
public:
    explicit Lcg(uint32_t seed) : seed_(seed) {}
    uint32_t Next() {
        seed_ = seed_ * 214013u + 2531011u;
        // Takes bits 16 to 30 of the state, as the low bits of a power-of-two generator repeat
        // after short periods. Results run from 0 to 32767.
        return (seed_ >> 16) & 0x7FFF;
    }
    // n must not be zero, and an n above 32768 gains nothing, since Next stops at 32767.
    uint32_t Below(uint32_t n) { return Next() % n; }

private:
    uint32_t seed_;
};

// Tile map of a side-scrolling level: 16-bit tile indices, row by row. Sky above a ground line
// that wanders, a grass edge, a two-tile fill pattern below with a few ore tiles, floating
// platforms and decorations on the ground.
void TileMap(Lcg& rng, Bytes* out, size_t bytes) {
    const size_t width = 128 + 64 * rng.Below(4);
    // Rounds up so that the map holds at least the requested bytes: 64 KiB at width 128 gives
    // 65536 / 256 + 1 = 257 rows, and the copy at the end drops the surplus.
    const size_t height = bytes / (2 * width) + 1;
    // A multiple of 64 from 0x40 to 0x400. It is never 0, so tile 0 can stand for sky in the
    // platform test below, and offsets up to 23 stay clear of the next base.
    const uint16_t base = static_cast<uint16_t>(0x40 * (1 + rng.Below(16)));
    std::vector<uint16_t> map(width * height, 0);
    size_t ground = height / 2;
    for (size_t x = 0; x < width; ++x) {
        // One column in ten rises and one in ten falls; the two guards keep the ground line
        // between row 4 and height - 4.
        const uint32_t step = rng.Below(10);
        if (step == 0 && ground > 4) --ground;
        if (step == 1 && ground + 4 < height) ++ground;
        for (size_t y = ground; y < height; ++y) {
            // The edge cycles through three tiles by column, so x = 5 gives base + 3; below it
            // base + 4 and base + 5 alternate as a checkerboard.
            uint16_t tile = y == ground ? static_cast<uint16_t>(base + 1 + x % 3)
                                        : static_cast<uint16_t>(base + 4 + ((x + y) & 1));
            if (y > ground && rng.Below(50) == 0) tile = static_cast<uint16_t>(base + 6 + rng.Below(3));
            map[y * width + x] = tile;
        }
        if (ground > 0 && rng.Below(12) == 0)
            map[(ground - 1) * width + x] = static_cast<uint16_t>(base + 16 + rng.Below(8));
    }
    // One platform per 400 cells, 3 to 10 tiles long, clipped at the row's right end and written
    // only over sky. A length of 4 gives offsets 8, 9, 9, 10.
    for (size_t n = width * height / 400; n > 0; --n) {
        const size_t y = rng.Below(static_cast<uint32_t>(height)),
                     x = rng.Below(static_cast<uint32_t>(width));
        const size_t length = 3 + rng.Below(8);
        for (size_t i = 0; i < length && x + i < width; ++i)
            if (map[y * width + x + i] == 0)
                map[y * width + x + i] = static_cast<uint16_t>(base + (i == 0            ? 8
                                                                       : i + 1 == length ? 10
                                                                                         : 9));
    }
    // Low byte first, stopping at the requested size.
    for (size_t i = 0; i < map.size() && i * 2 < bytes; ++i) {
        out->push_back(static_cast<uint8_t>(map[i]));
        out->push_back(static_cast<uint8_t>(map[i] >> 8));
    }
}

// Sprite sheet: 256 pixels wide, bands of eight 32 x 32 cells that are the frames of one animation.
// Each frame is the band's sprite, a blob of colour runs from a small ramp of the palette, shifted
// by a pixel or two, with a few pixels changed; index 0 (transparent) around it. 4-bit sheets pack
// two pixels per byte.
void SpriteSheet(Lcg& rng, Bytes* out, size_t bytes, bool fourBit) {
    constexpr size_t kWidth = 256, kCell = 32;
    const size_t rowBytes = fourBit ? kWidth / 2 : kWidth;
    std::vector<uint8_t> row(kWidth);
    for (size_t done = 0; done < bytes; done += rowBytes * kCell) {
        // The ramp starts at 1 or above, so no sprite pixel is the transparent 0. In 4-bit sheets
        // the highest colour is 1 + 14 = 15, which lets the packing below go without a mask.
        const uint8_t ramp = fourBit ? 1 : static_cast<uint8_t>(1 + 16 * rng.Below(15));
        const int radiusX = 5 + static_cast<int>(rng.Below(6)), radiusY = 8 + static_cast<int>(rng.Below(7));
        // Leaves one pixel of margin on each side for the shift of -1 to 1. With radiusX 5 the
        // centre is 6 to 25, so the sprite spans columns 0 to 31 at the extremes and never enters
        // the next cell.
        const int centre =
            radiusX + 1 + static_cast<int>(rng.Below(static_cast<uint32_t>(kCell - 2 * radiusX - 2)));
        // The sprite's rows: colour runs across its widest extent.
        std::vector<std::vector<uint8_t>> sprite(kCell, std::vector<uint8_t>(2 * radiusX + 1));
        for (auto& line : sprite)
            for (size_t x = 0; x < line.size();) {
                const uint8_t c = static_cast<uint8_t>(ramp + rng.Below(fourBit ? 15 : 12));
                for (size_t n = 1 + rng.Below(6); n > 0 && x < line.size(); --n) line[x++] = c;
            }
        int shift[kWidth / kCell];
        for (int& s : shift) s = static_cast<int>(rng.Below(3)) - 1;
        for (size_t y = 0; y < kCell; ++y) {
            std::fill(row.begin(), row.end(), 0);
            const int dy = static_cast<int>(y) - 16;
            for (size_t cell = 0; cell < kWidth / kCell; ++cell) {
                // The half width shrinks linearly away from the middle row: radiusX 6, radiusY 8
                // and dy 4 give 6 * 4 / 8 = 3. Rows outside the sprite get -1, so the loop below
                // draws nothing.
                const int half =
                    dy * dy >= radiusY * radiusY ? -1 : radiusX * (radiusY - std::abs(dy)) / radiusY;
                // All eight cells read the same sprite row, so a row repeats itself about 32
                // pixels back, off by at most two for the shifts.
                for (int x = -half; x <= half; ++x)
                    row[cell * kCell + centre + shift[cell] + x] = sprite[y][x + radiusX];
                if (rng.Below(4) == 0)
                    row[cell * kCell + rng.Below(kCell)] = static_cast<uint8_t>(ramp + rng.Below(12));
            }
            if (fourBit) {
                // The left pixel goes into the low nibble: 3 followed by 5 becomes 0x53.
                for (size_t x = 0; x < kWidth; x += 2)
                    out->push_back(static_cast<uint8_t>(row[x] | row[x + 1] << 4));
            } else {
                out->insert(out->end(), row.begin(), row.end());
            }
        }
    }
}

// 8-bit backdrop art: runs of colour indices, rows that mostly follow the row above.
void Backdrop(Lcg& rng, Bytes* out, size_t bytes) {
    const size_t width = 256;
    const uint32_t colours = 64 + rng.Below(192);
    std::vector<uint8_t> row(width, 0);
    for (size_t done = 0; done < bytes; done += width) {
        // The first row has nothing above it to follow, so it is always drawn afresh. Otherwise
        // row keeps its previous contents and at most three pixels change, giving long matches 256
        // bytes back.
        if (done == 0 || rng.Below(6) == 0) {
            for (size_t x = 0; x < width;) {
                const uint8_t c = static_cast<uint8_t>(rng.Below(colours));
                for (size_t n = 1 + rng.Below(24); n > 0 && x < width; --n) row[x++] = c;
            }
        } else {
            for (size_t n = rng.Below(4); n > 0; --n)
                row[rng.Below(width)] = static_cast<uint8_t>(rng.Below(colours));
        }
        out->insert(out->end(), row.begin(), row.end());
    }
}

// Writes whole sentences of 4 to 13 words, so it may overshoot the requested size by part of a
// sentence.
void Text(Lcg& rng, Bytes* out, size_t bytes) {
    static const char* const words[] = {
        "the",    "castle", "gate",   "opens", "slowly",  "and",    "a",      "cold",   "wind",   "moves",
        "across", "hall",   "where",  "old",   "banners", "hang",   "from",   "stone",  "beams",  "you",
        "hear",   "steps",  "above",  "torch", "light",   "falls",  "on",     "silver", "door",   "key",
        "found",  "under",  "broken", "stair", "guard",   "sleeps", "beside", "empty",  "throne", "room"};
    size_t written = 0;
    while (written < bytes) {
        std::string sentence;
        for (size_t n = 4 + rng.Below(10); n > 0; --n) {
            // The 40 must equal the number of entries in words.
            sentence += words[rng.Below(40)];
            sentence += n > 1 ? " " : ".\n";
        }
        // Relies on each word starting with a lowercase ASCII letter.
        sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
        out->insert(out->end(), sentence.begin(), sentence.end());
        written += sentence.size();
    }
}

// 16 MiB of pieces of 64..256 KiB: tile maps, 4-bit and 8-bit sprite sheets, backdrops, text.
Bytes LevelLikeData() {
    Lcg rng(1234);
    Bytes data;
    // The extra 1 MiB has room for the last piece, which starts below kDataSize and may run past
    // it, so the vector never reallocates.
    data.reserve(kDataSize + (1 << 20));
    while (data.size() < kDataSize) {
        const size_t piece = (size_t{64} << 10) * (1 + rng.Below(4));
        // Out of 20 draws on average: 5 tile maps, 5 4-bit sheets, 4 8-bit sheets, 3 backdrops and
        // 3 texts.
        const uint32_t kind = rng.Below(20);
        if (kind < 5) {
            TileMap(rng, &data, piece);
        } else if (kind < 10) {
            SpriteSheet(rng, &data, piece, true);
        } else if (kind < 14) {
            SpriteSheet(rng, &data, piece, false);
        } else if (kind < 17) {
            Backdrop(rng, &data, piece);
        } else {
            Text(rng, &data, piece);
        }
    }
    data.resize(kDataSize);
    return data;
}

struct LzBenchData {
    Bytes raw;
    Bytes block;
    Bytes zlib;
    bool ok = false;
};

// Built once, on the first call, and shared by the benchmarks. Each calls it ahead of its timed
// loop, so generating and compressing are not measured.
const LzBenchData& Data() {
    static const LzBenchData data = [] {
        LzBenchData d;
        d.raw = LevelLikeData();
        d.block = LzCompressBlock(d.raw.data(), d.raw.size());
        uLongf zlibSize = compressBound(static_cast<uLong>(d.raw.size()));
        d.zlib.resize(zlibSize);
        // zlibSize goes in as the buffer's capacity and comes back as the compressed length, to
        // which the buffer is then cut.
        const bool zlibOk =
            compress2(d.zlib.data(), &zlibSize, d.raw.data(), static_cast<uLong>(d.raw.size()), 6) == Z_OK;
        d.zlib.resize(zlibSize);
        Bytes check(d.raw.size());
        d.ok = zlibOk && DecompressBlock(d.block.data(), d.block.size(), check.data(), check.size()) &&
               check == d.raw;
        return d;
    }();
    return data;
}

// Throughput counts decompressed bytes, so the three benchmarks compare directly. A compressedSize
// of 0 means there is no ratio to report.
void Finish(benchmark::State& state, size_t compressedSize) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kDataSize));
    if (compressedSize != 0)
        state.counters["ratio"] = static_cast<double>(kDataSize) / static_cast<double>(compressedSize);
}

void LzMemcpy16M(benchmark::State& state) {
    const LzBenchData& d = Data();
    // Allocated and zero-filled before the loop, so the first touch of its pages is not timed.
    Bytes out(d.raw.size());
    for (auto _ : state) {
        std::memcpy(out.data(), d.raw.data(), d.raw.size());
        // Together these two make the compiler treat the output as read, so it cannot drop the
        // copy.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    Finish(state, 0);
}

void LzBlock16M(benchmark::State& state) {
    const LzBenchData& d = Data();
    if (!d.ok) {
        state.SkipWithError("the LZ block or zlib data did not round-trip");
        return;
    }
    Bytes out(d.raw.size());
    for (auto _ : state) {
        if (!DecompressBlock(d.block.data(), d.block.size(), out.data(), out.size())) {
            state.SkipWithError("DecompressBlock failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    Finish(state, d.block.size());
}

void LzZlibInflate16M(benchmark::State& state) {
    const LzBenchData& d = Data();
    Bytes out(d.raw.size());
    for (auto _ : state) {
        // Reset on each pass, because uncompress overwrites it with the number of bytes produced.
        uLongf size = static_cast<uLongf>(out.size());
        if (uncompress(out.data(), &size, d.zlib.data(), static_cast<uLong>(d.zlib.size())) != Z_OK) {
            state.SkipWithError("zlib uncompress failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    Finish(state, d.zlib.size());
}

} // namespace

BENCHMARK(LzMemcpy16M);
BENCHMARK(LzBlock16M);
BENCHMARK(LzZlibInflate16M);

// The first benchmark's time over the second's: if memcpy takes 1 ms and the block decoder 3 ms,
// the figure is 0.33 and meets the goal. The names must match the registered functions.
QZ_FIGURE(lzBlock, "lz-block-vs-memcpy", "LzMemcpy16M", "LzBlock16M", ">=0.30", "memcpy");
QZ_FIGURE(lzZlib, "lz-vs-zlib-inflate", "LzZlibInflate16M", "LzBlock16M", ">=10", "zlib inflate");
