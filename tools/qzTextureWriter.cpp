/*
 * Converts pictures of A8R8G8B8 words into a texture format's level-0 bytes and wraps such bytes
 * in a header and an LZ block. WritePicture chains the two steps, Convert and then Write. Failure
 * travels as an empty vector: Convert returns one for bad input, Write refuses size 0, and
 * WriteFile returns false for it without opening the path. Both DXT encoders share ColourBlock,
 * which picks two end colours, orders them to select the block's mode and gives each pixel its
 * nearest palette entry.
 */
#include "tools/qzTextureWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tools/qzLzWriter.h"

namespace {

// Shifts put the low byte first whatever the host's byte order.
void PutTextureU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

void PutBytes(std::vector<uint8_t>& out, const void* bytes, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), p, p + size);
}

struct Rgb {
    int r, g, b;
};

Rgb Channels(uint32_t argb) {
    return {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)};
}

uint16_t To565(uint32_t argb) {
    const Rgb c = Channels(argb);
    return uint16_t((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3));
}

// The top bits are repeated in the low bits so that the full range is reached: 31 becomes 248 | 7
// = 255, and 16 becomes 128 | 4 = 132.
Rgb From565(uint16_t v) {
    const int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
    return {r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2};
}

int Distance(const Rgb& a, const Rgb& b) {
    return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

// A weighted mean, rounded down: 255 and 0 mixed 2 to 1 give 170, mixed 1 to 2 give 85.
Rgb MixRgb(const Rgb& a, const Rgb& b, int wa, int wb) {
    const int sum = wa + wb;
    return {(wa * a.r + wb * b.r) / sum, (wa * a.g + wb * b.g) / sum, (wa * a.b + wb * b.b) / sum};
}

// The weights add up to 256, so the shift by 8 keeps white at 255.
uint8_t Luminance(uint32_t argb) {
    const Rgb c = Channels(argb);
    return uint8_t((77 * c.r + 150 * c.g + 29 * c.b) >> 8);
}

// Rebiases the exponent from 127 to 15 and rounds the mantissa from 23 bits to 10, halves upwards:
// 1.0 becomes 0x3C00. Values too large become infinity, and so does NaN. Convert passes 0 or 1/255
// to 1, which needs neither that branch nor the subnormal one.
uint16_t ToHalf(float value) {
    uint32_t x;
    std::memcpy(&x, &value, 4);
    const uint16_t sign = uint16_t((x >> 16) & 0x8000);
    if ((x & 0x7FFFFFFF) == 0) return sign;
    int exponent = int((x >> 23) & 0xFF) - 127 + 15;
    uint32_t mantissa = x & 0x7FFFFF;
    if (exponent >= 31) return uint16_t(sign | 0x7C00);
    if (exponent <= 0) {
        // At exponent -10 the shift is 24 and the implicit bit is the rounding bit, so values from
        // 2^-25 still round up to the smallest half. Anything below becomes a signed zero.
        if (exponent < -10) return sign;
        mantissa |= 0x800000;
        const int shift = 14 - exponent;
        uint32_t half = mantissa >> shift;
        if ((mantissa >> (shift - 1)) & 1) ++half;
        return uint16_t(sign | half);
    }
    uint32_t half = uint32_t(exponent) << 10 | mantissa >> 13;
    if (mantissa & 0x1000) ++half; // a carry into the exponent is the right rounding too
    return uint16_t(sign | half);
}

// The two entries of the palette farthest apart, as 565 words.
void EndColours(const uint32_t* argb16, const bool* use, uint16_t* c0, uint16_t* c1) {
    // Starting below 0 lets a pair at distance 0 win, and j starts at i, so a block with a single
    // usable pixel still gets its colour as both ends.
    int best = -1;
    *c0 = *c1 = 0;
    for (int i = 0; i < 16; ++i) {
        if (!use[i]) continue;
        for (int j = i; j < 16; ++j) {
            if (!use[j]) continue;
            const int d = Distance(From565(To565(argb16[i])), From565(To565(argb16[j])));
            if (d > best) best = d, *c0 = To565(argb16[i]), *c1 = To565(argb16[j]);
        }
    }
}

// Colour block: c0, c1 and two index bits per pixel. fourColours: c0 > c1 (or the DXT5 colour
// block, which always has four); otherwise three colours and index 3 transparent.
void ColourBlock(const uint32_t* argb16, bool transparentAllowed, bool dxt5, uint8_t out[8]) {
    bool use[16], transparent[16];
    bool anyOpaque = false, anyTransparent = false;
    for (int i = 0; i < 16; ++i) {
        transparent[i] = transparentAllowed && (argb16[i] >> 24) < 128;
        use[i] = !transparent[i];
        anyOpaque |= use[i];
        anyTransparent |= transparent[i];
    }
    uint16_t c0 = 0, c1 = 0;
    // A block with no opaque pixel keeps both ends at 0, and its pixels all take index 3.
    if (anyOpaque) EndColours(argb16, use, &c0, &c1);
    const bool three = anyTransparent && !dxt5;
    // The order of the two words tells a DXT1 decoder the mode: c0 <= c1 means three colours and
    // transparency, c0 > c1 means four. The swap must come before the palette is built, or the
    // indices would name the wrong ends.
    if (three ? c0 > c1 : c0 < c1) std::swap(c0, c1);
    Rgb palette[4];
    palette[0] = From565(c0), palette[1] = From565(c1);
    // Equal ends put a DXT1 block in three-colour mode, where index 3 is transparent, so an opaque
    // block of one colour uses index 0 alone.
    const int count = three ? 3 : (c0 == c1 && !dxt5 ? 1 : 4);
    if (three) {
        palette[2] = MixRgb(palette[0], palette[1], 1, 1);
    } else {
        palette[2] = MixRgb(palette[0], palette[1], 2, 1);
        palette[3] = MixRgb(palette[0], palette[1], 1, 2);
    }
    uint32_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        uint32_t index = 0;
        if (transparent[i]) {
            index = 3;
        } else {
            const Rgb c = Channels(argb16[i]);
            int best = Distance(c, palette[0]);
            for (int k = 1; k < count; ++k)
                if (int d = Distance(c, palette[k]); d < best) best = d, index = uint32_t(k);
        }
        // Pixel 0 takes the lowest two bits; pixel 5 takes bits 10 and 11.
        indices |= index << (2 * i);
    }
    out[0] = uint8_t(c0), out[1] = uint8_t(c0 >> 8), out[2] = uint8_t(c1), out[3] = uint8_t(c1 >> 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(indices >> (8 * i));
}

} // namespace

void qzTextureWriter::EncodeDxt1Block(const uint32_t* argb16, uint8_t out[8]) {
    ColourBlock(argb16, true, false, out);
}

void qzTextureWriter::EncodeDxt5Block(const uint32_t* argb16, uint8_t out[16]) {
    // The limits start at the opposite extremes, so the first pixel sets both.
    int a0 = 0, a1 = 255;
    for (int i = 0; i < 16; ++i) {
        const int a = int(argb16[i] >> 24);
        a0 = std::max(a0, a), a1 = std::min(a1, a);
    }
    // a0 > a1: eight alphas from a0 down to a1; equal: every index 0.
    int palette[8] = {a0, a1};
    // The six steps between the ends, rounded down: for 255 and 0 they run from 6 x 255 / 7 = 218
    // to 255 / 7 = 36.
    for (int k = 1; k <= 6; ++k) palette[1 + k] = ((7 - k) * a0 + k * a1) / 7;
    uint64_t indices = 0;
    // With a0 equal to a1 a decoder would use the six-alpha mode, where indices 6 and 7 mean 0 and
    // 255. Index 0 still gives a0 there, so the search is skipped.
    for (int i = 0; i < 16 && a0 != a1; ++i) {
        const int a = int(argb16[i] >> 24);
        uint64_t index = 0;
        int best = 256;
        for (int k = 0; k < 8; ++k)
            if (int d = std::abs(a - palette[k]); d < best) best = d, index = uint64_t(k);
        indices |= index << (3 * i);
    }
    out[0] = uint8_t(a0), out[1] = uint8_t(a1);
    // Sixteen indices of three bits fill 48 bits, hence six bytes.
    for (int i = 0; i < 6; ++i) out[2 + i] = uint8_t(indices >> (8 * i));
    ColourBlock(argb16, false, true, out + 8);
}

std::vector<uint8_t> qzTextureWriter::Convert(uint32_t format, uint32_t width, uint32_t height,
                                              const std::vector<uint32_t>& argb) {
    std::vector<uint8_t> out;
    if (!qzTexture::Format(format) || argb.size() != size_t(width) * height) return out;
    if (format == QZ_DXT1 || format == QZ_DXT5) {
        // Pixels outside the picture repeat its edge.
        for (uint32_t by = 0; by < height; by += 4)
            for (uint32_t bx = 0; bx < width; bx += 4) {
                // The clamping lets sizes that are no multiple of 4 work: at width 6 the second
                // block reads columns 4, 5, 5, 5.
                uint32_t block[16];
                for (uint32_t y = 0; y < 4; ++y)
                    for (uint32_t x = 0; x < 4; ++x)
                        block[y * 4 + x] =
                            argb[size_t(std::min(by + y, height - 1)) * width + std::min(bx + x, width - 1)];
                uint8_t bytes[16];
                if (format == QZ_DXT1) {
                    EncodeDxt1Block(block, bytes);
                    PutBytes(out, bytes, 8);
                } else {
                    EncodeDxt5Block(block, bytes);
                    PutBytes(out, bytes, 16);
                }
            }
        return out;
    }
    for (uint32_t pixel : argb) {
        const float r = float((pixel >> 16) & 0xFF) / 255.0f, g = float((pixel >> 8) & 0xFF) / 255.0f,
                    b = float(pixel & 0xFF) / 255.0f, a = float(pixel >> 24) / 255.0f;
        switch (format) {
        case QZ_XRGB:
            PutTextureU32(out, pixel | 0xFF000000u);
            break;
        case QZ_A8R8:
            out.push_back(Luminance(pixel));
            out.push_back(uint8_t(pixel >> 24));
            break;
        case QZ_BYTE:
            out.push_back(Luminance(pixel));
            break;
        case QZ_F32: {
            const float l = float(Luminance(pixel)) / 255.0f;
            PutBytes(out, &l, 4);
            break;
        }
        case QZ_FLOAT4: {
            const float c[4] = {r, g, b, a};
            PutBytes(out, c, 16);
            break;
        }
        case QZ_HALF4: {
            const uint16_t c[4] = {ToHalf(r), ToHalf(g), ToHalf(b), ToHalf(a)};
            PutBytes(out, c, 8);
            break;
        }
        case QZ_U16: {
            const Rgb c = Channels(pixel);
            // Opaque red, for example, becomes 0x8000 | 31 << 10 = 0xFC00.
            const uint16_t v = uint16_t(((pixel >> 24) >= 128 ? 0x8000 : 0) | (c.r >> 3) << 10 |
                                        (c.g >> 3) << 5 | (c.b >> 3));
            PutBytes(out, &v, 2);
            break;
        }
        default: // the four 32-bit colour formats
            PutTextureU32(out, pixel);
            break;
        }
    }
    return out;
}

std::vector<uint8_t> qzTextureWriter::Write(uint32_t format, uint32_t width, uint32_t height,
                                            const uint8_t* pixels, size_t size) {
    std::vector<uint8_t> out;
    if (!qzTexture::Format(format) || size == 0 || size != qzTexture::ByteSize(format, width, height))
        return out;
    PutTextureU32(out, format);
    PutTextureU32(out, width);
    PutTextureU32(out, height);
    // The three words fill 12 bytes; the resize adds the 20 zero bytes up to the LZ block.
    out.resize(kHeaderSize, 0);
    const std::vector<uint8_t> block = LzCompressBlock(pixels, size);
    // A failed compression returns nothing at all, not a lone header.
    if (block.empty()) return {};
    PutBytes(out, block.data(), block.size());
    return out;
}

std::vector<uint8_t> qzTextureWriter::WritePicture(uint32_t format, uint32_t width, uint32_t height,
                                                   const std::vector<uint32_t>& argb) {
    const std::vector<uint8_t> pixels = Convert(format, width, height, argb);
    return Write(format, width, height, pixels);
}

bool qzTextureWriter::WriteFile(const char* path, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return false;
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed after a short write too. Its result counts
    // because buffered bytes may fail to reach the disk only then.
    return std::fclose(file) == 0 && written;
}

std::vector<uint32_t> qzTextureWriter::TestPicture(uint32_t width, uint32_t height) {
    static const uint32_t kColours[8] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u,
                                         0xFFFF00FFu, 0xFF00FFFFu, 0xFFFFFFFFu, 0xFF000000u};
    std::vector<uint32_t> picture(size_t(width) * height);
    // The colour moves on by 1 per cell to the right and by 3 per cell down, so neighbouring cells
    // differ: pixel (8, 8) gets index 1 + 3 = 4, magenta.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            picture[size_t(y) * width + x] = kColours[(x / 8 + 3 * (y / 8)) % 8];
    return picture;
}

std::vector<uint8_t> qzTextureWriter::TestTexture(uint32_t format, uint32_t width, uint32_t height) {
    return WritePicture(format, width, height, TestPicture(width, height));
}
