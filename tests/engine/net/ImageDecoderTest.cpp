/*
 * Feeds PNG, JPEG and deliberately wrong byte strings to ImageDecoder::decode and checks either
 * the RGBA result or the exact wording of the refusal. Small builders make the input in memory, so
 * no picture files are needed: stb writes valid pictures, while pngHeaderOnly and chunk put PNG
 * bytes together by hand so that sizes and lengths can lie. Each input goes through bytes() into
 * the decoder. The last test serves such pictures from a loopback HTTP server and collects the
 * decoded results by pumping a WebClient.
 */
#include "LoopbackServers.h"

#include "engine/net/ImageDecoder.h"
#include "engine/net/WebClient.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <zlib.h>
#include <cstdlib>
#include <cstring>

// Built into libstb but declared only in stb_image_write's implementation part.
extern "C" unsigned char* stbi_write_png_to_mem(const unsigned char* pixels, int stride, int x, int y, int n,
                                                int* outLength);
// The writer hands its output to func, with context passed through unchanged as the first
// argument.
extern "C" int stbi_write_jpg_to_func(void (*func)(void*, void*, int), void* context, int x, int y, int comp,
                                      const void* data, int quality);

using namespace engine::net;

namespace {

// Red is the pixel index times 7 cut to a byte, so pixel 1 has red 7 and pixel 37 wraps from 259
// to 3. The other channels are constant, which lets a test spot swapped channels or shifted
// pixels.
std::string makePng(int w, int h) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w * h * 4));
    for (int i = 0; i < w * h; ++i) {
        rgba[i * 4 + 0] = static_cast<uint8_t>(i * 7);
        rgba[i * 4 + 1] = 10;
        rgba[i * 4 + 2] = 200;
        rgba[i * 4 + 3] = 255;
    }
    int len = 0;
    // The stride is in bytes, w * 4 for tightly packed RGBA. The returned buffer belongs to the
    // caller and comes from malloc, so it is copied into a string and then released with free.
    unsigned char* png = stbi_write_png_to_mem(rgba.data(), w * 4, w, h, 4, &len);
    std::string out(reinterpret_cast<char*>(png), static_cast<size_t>(len));
    std::free(png);
    return out;
}

std::string makeJpeg(int w, int h) {
    std::vector<uint8_t> rgb(static_cast<size_t>(w * h * 3), 120);
    std::string out;
    // The writer may call back several times for one picture, so each piece is appended; assigning
    // would keep just the last piece.
    stbi_write_jpg_to_func([](void* ctx, void* data, int n) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), n); },
                           &out, w, h, 3, rgb.data(), 90);
    return out;
}

// A PNG whose header claims a size, with no pixel data behind it.
std::string pngHeaderOnly(uint32_t w, uint32_t h, uint8_t bitDepth = 8) {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    // PNG stores integers with the most significant byte first, so 13 becomes 00 00 00 0d.
    auto be32 = [&](uint32_t v) {
        for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (i * 8)) & 0xff);
    };
    // The IHDR data length: 4 bytes of width, 4 of height, 1 of bit depth and the 4 bytes added
    // last make 13.
    be32(13);
    s += "IHDR";
    be32(w);
    be32(h);
    s += static_cast<char>(bitDepth);
    // Colour type 6 (RGBA) followed by zero for compression, filter and interlace. The explicit
    // length is needed because a plain literal would end at the first zero byte.
    s += std::string("\x06\x00\x00\x00", 4);
    be32(0);  // CRC, not checked by the header probe
    return s;
}

// A view that owns nothing, so the string must outlive its use. A temporary passed here lasts
// until the end of the full expression, which covers the decode call it is built in.
std::span<const uint8_t> bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

TEST(ImageDecoderTest, DecodesASmallPngToRgba) {
    std::string png = makePng(3, 2);
    ImageDecodeResult r = ImageDecoder::decode(bytes(png));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.image.width, 3);
    EXPECT_EQ(r.image.height, 2);
    ASSERT_EQ(r.image.pixels.size(), 3u * 2u * 4u);
    EXPECT_EQ(r.image.pixels[4 + 0], 7);  // second pixel, red
    EXPECT_EQ(r.image.pixels[2], 200);
}

// The inputs hold no pixel data, so an error that names the size shows that the header alone led
// to the refusal. A decoder that went on to the pixels would report damage instead.
TEST(ImageDecoderTest, OversizedHeadersAreRefusedBeforeDecoding) {
    struct Case {
        uint32_t w, h;
        ImageLimits limits;
    };
    // An empty limits entry takes the defaults of ImageLimits. The last case has both sides below
    // 4096, but 3000 x 3000 is 9,000,000 pixels against a limit of 4,000,000, so checking the
    // sides alone would let it through.
    const Case cases[] = {
        {100000, 100000, {}},
        {5000, 10, {}},
        {4097, 1, {}},
        {10, 5000, {}},
        {3000, 3000, {4096, 4096, 4'000'000, 1u << 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        std::string png = pngHeaderOnly(c.w, c.h);
        ImageDecodeResult r = ImageDecoder::decode(bytes(png), c.limits);
        EXPECT_FALSE(r.ok);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The rest of the message is left open.
        EXPECT_EQ(r.error.rfind("The picture is " + std::to_string(c.w) + "x" + std::to_string(c.h) + " pixels, beyond", 0), 0u)
            << r.error;
        EXPECT_TRUE(r.image.pixels.empty());
    }
}

TEST(ImageDecoderTest, GarbageAndDamagedPicturesGiveSentences) {
    std::string png = makePng(16, 16);
    // An empty input, readable text without a picture signature, and the first half of a valid
    // PNG. For each one the decoder must return an error text and leave no partly filled pixels
    // behind.
    const std::string cases[] = {"", "plain text, not a picture", png.substr(0, png.size() / 2)};
    for (const std::string& c : cases) {
        ImageDecodeResult r = ImageDecoder::decode(bytes(c));
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.empty());
        EXPECT_TRUE(r.image.pixels.empty());
    }
}

// Only PNG and JPEG of 8 bits per channel reach the decoder. The first case is the 29-byte
// 16-bit PGM that made the decoder read past its buffer.
TEST(ImageDecoderTest, OtherFormatsAndDepthsAreRefusedBeforeDecoding) {
    // The header takes 3 + 4 + 6 = 13 bytes and the samples 16, which gives 29. The assertion
    // below keeps the literal and its stated length in step.
    const std::string pgm16("P5\n2 2\n65535\n\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10", 29);
    ASSERT_EQ(pgm16.size(), 29u);
    // The BMP and TGA samples contain zero bytes, so their lengths are given explicitly. The TGA
    // even begins with one and would otherwise become an empty string.
    const std::string notPngOrJpeg[] = {
        pgm16,
        std::string("P6\n1 1\n255\n\x01\x02\x03", 14),        // 8-bit PPM
        std::string("BM\x3a\0\0\0\0\0\0\0\x36\0\0\0", 14),   // BMP
        "GIF89a\x01\x00\x01\x00\x00\x00\x00;",                  // GIF
        "8BPS\x00\x01",                                            // PSD
        std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x01\0\x01\0\x18\0\xff\xff\xff", 21),  // TGA
        "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n\x01\x01\x01\x01",  // HDR
    };
    for (const std::string& c : notPngOrJpeg) {
        ImageDecodeResult r = ImageDecoder::decode(bytes(c));
        EXPECT_FALSE(r.ok) << c.substr(0, 4);
        EXPECT_EQ(r.error, "The data is not a PNG or JPEG picture.");
    }
    // The signature and the 2x2 size are acceptable here, so the bit depth of 16 is what must
    // cause the refusal, and the message has to say so.
    ImageDecodeResult deep = ImageDecoder::decode(bytes(pngHeaderOnly(2, 2, 16)));
    EXPECT_FALSE(deep.ok);
    EXPECT_NE(deep.error.find("16 bits per channel"), std::string::npos) << deep.error;

    // The counterpart to the refusals: a JPEG must still get through the format check. JPEG is
    // lossy, so the size is compared and the pixel values are not.
    ImageDecodeResult jpeg = ImageDecoder::decode(bytes(makeJpeg(8, 4)));
    ASSERT_TRUE(jpeg.ok) << jpeg.error;
    EXPECT_EQ(jpeg.image.width, 8);
    EXPECT_EQ(jpeg.image.height, 4);
}

// PNG chunk of the given type, with a valid checksum.
std::string chunk(const char* type, const std::string& data) {
    std::string c;
    auto be32 = [&](uint32_t v) {
        for (int i = 3; i >= 0; --i) c += static_cast<char>((v >> (i * 8)) & 0xff);
    };
    // The length field counts the data alone, without the type or the checksum.
    be32(static_cast<uint32_t>(data.size()));
    // The PNG checksum covers type and data but not the length, so these two are joined first and
    // the CRC is taken over the whole body.
    std::string body = std::string(type, 4) + data;
    c += body;
    be32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    return c;
}

// Pictures of a few bytes that would make the decoder reserve far more memory than their size
// needs: a chunk claiming 2 GB (found by fuzzing) and pixel data that unpacks to 8 MB for a
// 16x16 picture.
TEST(ImageDecoderTest, PngsWhoseDataOutgrowsTheirSizeAreRefused) {
    // Width 16, height 16, 8 bits and colour type 6, in the 13 bytes that IHDR requires. All three
    // pictures below share this header, so just their pixel data differs.
    std::string ihdr("\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0", 13);
    std::string sig("\x89PNG\r\n\x1a\n", 8);
    // The length field 7e ff ff ff announces 2,130,706,431 bytes, yet two follow. Reserving memory
    // from that number before looking at the input is what this case must catch.
    std::string claims2gb = sig + chunk("IHDR", ihdr) + std::string("\x7e\xff\xff\xffIDAT", 8) + "xx";
    // 8,388,608 zero bytes, where a 16x16 RGBA picture unpacks to 16 * (1 + 64) = 1040: one filter
    // byte and 64 colour bytes per row.
    std::string zeros(8u << 20, '\0');
    std::vector<Bytef> packed(compressBound(static_cast<uLong>(zeros.size())));
    // compress2 uses this both ways: it goes in as the capacity of the buffer and comes out as the
    // number of bytes written. compressBound made the buffer large enough for the worst case.
    uLongf packedSize = static_cast<uLongf>(packed.size());
    ASSERT_EQ(compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uLong>(zeros.size()), 9), Z_OK);
    std::string bomb = sig + chunk("IHDR", ihdr) +
                       chunk("IDAT", std::string(reinterpret_cast<char*>(packed.data()), packedSize)) + chunk("IEND", "");
    // Confirms that the input really is tiny beside the 8 MB it unpacks to; otherwise the case
    // would prove little.
    ASSERT_LT(bomb.size(), 20000u);
    for (const std::string& c : {claims2gb, bomb}) {
        ImageDecodeResult r = ImageDecoder::decode(bytes(c));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error.rfind("The picture is damaged", 0), 0u) << r.error;
    }
    // The same header with the right amount of data decodes.
    std::string rows(16 * (1 + 16 * 4), '\0');
    // The earlier call left its compressed size here, so the full capacity has to be put back
    // before the buffer is used again.
    packedSize = static_cast<uLongf>(packed.size());
    ASSERT_EQ(compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()), 9), Z_OK);
    std::string good = sig + chunk("IHDR", ihdr) +
                       chunk("IDAT", std::string(reinterpret_cast<char*>(packed.data()), packedSize)) + chunk("IEND", "");
    ImageDecodeResult r = ImageDecoder::decode(bytes(good));
    EXPECT_TRUE(r.ok) << r.error;
}

// The two pictures show that a failed decode reaches the caller as a failed request, although the
// download itself went well.
TEST(ImageDecoderTest, GetImageDecodesOnTheWorker) {
    throng_test::HttpServer server;
    std::string png = makePng(4, 4);
    std::string huge = pngHeaderOnly(60000, 60000);
    server.routes().Get("/pic.png", [&](const httplib::Request&, httplib::Response& res) { res.set_content(png, "image/png"); });
    server.routes().Get("/huge.png", [&](const httplib::Request&, httplib::Response& res) { res.set_content(huge, "image/png"); });
    // The port is not known until start() has bound it, so the addresses are built after this
    // call.
    server.start();
    NetSettings s;
    s.allowLoopbackHttp = true;
    WebClient client(s);
    // Both requests are under way together, and one pump loop waits for both, so the refused
    // picture must not hold up the good one.
    auto good = client.getImage(server.url("/pic.png"));
    auto bad = client.getImage(server.url("/huge.png"));
    ASSERT_TRUE(throng_test::pumpUntil(client, [&] { return good->isDone() && bad->isDone(); }));
    ASSERT_TRUE(good->succeeded()) << good->error();
    ASSERT_NE(good->image(), nullptr);
    EXPECT_EQ(good->image()->width, 4);
    // The server answers both routes normally, so the error must be of the picture kind and not a
    // transfer error.
    EXPECT_EQ(bad->errorKind(), NetError::BadImage);
    EXPECT_EQ(bad->image(), nullptr);
}

}  // namespace
