#include "engine/net/ImageDecoder.h"

#include <stb_image.h>
#include <zlib.h>

#include <climits>
#include <cstring>

namespace engine::net {
namespace {

// PNG header size read directly: stb refuses very large PNG headers without saying why.
bool pngSize(std::span<const uint8_t> b, int64_t& w, int64_t& h) {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (b.size() < 24 || std::memcmp(b.data(), sig, 8) != 0 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) return false;
    auto be32 = [&](size_t at) {
        return (int64_t(b[at]) << 24) | (int64_t(b[at + 1]) << 16) | (int64_t(b[at + 2]) << 8) | int64_t(b[at + 3]);
    };
    w = be32(16);
    h = be32(20);
    return true;
}

bool isPng(std::span<const uint8_t> b) {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return b.size() >= 8 && std::memcmp(b.data(), sig, 8) == 0;
}

bool isJpeg(std::span<const uint8_t> b) { return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

// The bit depth a PNG header names (byte 24, in IHDR), or 0 when the header is cut short.
int pngBitDepth(std::span<const uint8_t> b) { return b.size() >= 25 ? b[24] : 0; }

uint32_t be32At(std::span<const uint8_t> b, size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | uint32_t(b[at + 3]);
}

// The decoder trusts a PNG's chunk lengths and unpacks its pixel data without a bound, so a
// picture of a few bytes could make it reserve gigabytes. Checked here first: every chunk lies
// within the bytes, and the pixel data unpacks to no more than the header's size needs.
bool pngStructureSound(std::span<const uint8_t> b, std::string& why) {
    if (b.size() < 33) return true;  // too short for a header: the decoder says so
    uint64_t w = be32At(b, 16), h = be32At(b, 20);
    int depth = b[24], colour = b[25], interlace = b[28];
    int channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
    uint64_t rowBytes = (w * static_cast<uint64_t>(channels) * static_cast<uint64_t>(depth) + 7) / 8;
    uint64_t needed = h * (1 + rowBytes);
    // Interlaced pictures repeat the filter byte per pass row; twice the size covers it.
    uint64_t limit = (interlace ? needed * 2 : needed) + 4096;

    z_stream z{};
    if (inflateInit(&z) != Z_OK) return true;
    uint8_t scratch[16384];
    uint64_t unpacked = 0;
    bool sound = true, ended = false;
    size_t off = 8;
    while (off + 8 <= b.size()) {
        uint32_t len = be32At(b, off);
        if (b.size() - off < 12 || len > b.size() - off - 12) {
            why = "The picture is damaged: a part of it claims more bytes than there are.";
            sound = false;
            break;
        }
        const uint8_t* type = b.data() + off + 4;
        if (std::memcmp(type, "IDAT", 4) == 0 && !ended) {
            z.next_in = const_cast<Bytef*>(b.data() + off + 8);
            z.avail_in = len;
            while (z.avail_in > 0 && !ended) {
                z.next_out = scratch;
                z.avail_out = sizeof scratch;
                int rc = inflate(&z, Z_NO_FLUSH);
                unpacked += sizeof scratch - z.avail_out;
                if (unpacked > limit) {
                    why = "The picture is damaged: its pixel data unpacks to more than its size needs.";
                    sound = false;
                    break;
                }
                if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR)) ended = true;  // the decoder judges the rest
                if (rc == Z_BUF_ERROR && z.avail_out != 0) break;
            }
            if (!sound) break;
        }
        if (std::memcmp(type, "IEND", 4) == 0) break;
        off += 12 + static_cast<size_t>(len);
    }
    inflateEnd(&z);
    return sound;
}

std::string tooLarge(int64_t w, int64_t h, const ImageLimits& limits) {
    return "The picture is " + std::to_string(w) + "x" + std::to_string(h) + " pixels, beyond the limit of " +
           std::to_string(limits.maxWidth) + "x" + std::to_string(limits.maxHeight) + ".";
}

bool fits(int64_t w, int64_t h, const ImageLimits& limits) {
    return w > 0 && h > 0 && w <= limits.maxWidth && h <= limits.maxHeight && w * h <= limits.maxPixels;
}

}  // namespace

bool ImageDecoder::probe(std::span<const uint8_t> bytes, int& width, int& height) {
    width = height = 0;
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) return false;
    int comp = 0;
    return stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &comp) == 1;
}

ImageDecodeResult ImageDecoder::decode(std::span<const uint8_t> bytes, const ImageLimits& limits) {
    ImageDecodeResult r;
    if (bytes.empty()) {
        r.error = "The picture is empty.";
        return r;
    }
    if (bytes.size() > limits.maxBytes || bytes.size() > static_cast<size_t>(INT_MAX)) {
        r.error = "The picture is larger than " + std::to_string(limits.maxBytes) + " bytes.";
        return r;
    }
    // Only PNG and JPEG reach the decoder, and only with 8 bits (or fewer) per channel: the
    // other formats and depths the library knows are not used by the game, and some of its
    // readers for them trust their input.
    bool png = isPng(bytes);
    if (!png && !isJpeg(bytes)) {
        r.error = "The data is not a PNG or JPEG picture.";
        return r;
    }
    if ((png && pngBitDepth(bytes) > 8) ||
        stbi_is_16_bit_from_memory(bytes.data(), static_cast<int>(bytes.size())) != 0) {
        r.error = "The picture has 16 bits per channel; only pictures of 8 bits per channel are shown.";
        return r;
    }
    int64_t pw = 0, ph = 0;
    if (pngSize(bytes, pw, ph) && !fits(pw, ph, limits)) {
        r.error = tooLarge(pw, ph, limits);
        return r;
    }
    if (png && !pngStructureSound(bytes, r.error)) return r;
    int w = 0, h = 0;
    if (!probe(bytes, w, h)) {
        r.error = "The data is not a picture in a known format.";
        return r;
    }
    if (!fits(w, h, limits)) {
        r.error = tooLarge(w, h, limits);
        return r;
    }
    int dw = 0, dh = 0, comp = 0;
    stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &dw, &dh, &comp, 4);
    if (!data) {
        const char* why = stbi_failure_reason();
        r.error = std::string("The picture could not be decoded (") + (why ? why : "unknown reason") + ").";
        return r;
    }
    if (dw != w || dh != h) {
        stbi_image_free(data);
        r.error = "The picture's header and its data disagree on its size.";
        return r;
    }
    r.image.width = dw;
    r.image.height = dh;
    r.image.pixels.assign(data, data + static_cast<size_t>(dw) * static_cast<size_t>(dh) * 4);
    stbi_image_free(data);
    r.ok = true;
    return r;
}

}  // namespace engine::net
