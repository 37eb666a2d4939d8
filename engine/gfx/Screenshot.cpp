/*
 * Copies the bound framebuffer into memory and saves the picture, and a list of the texts on it,
 * to disk. GL counts rows from the bottom and the output from the top, so read() and writeTexts()
 * both flip y, while writePng() takes rows as read() leaves them.
 */
#include "engine/gfx/Screenshot.h"

#include "engine/gfx/GlApi.h"
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace engine::gfx {

void Screenshot::read(int width, int height, std::vector<uint8_t>& rgba) {
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> raw(row * static_cast<size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    rgba.resize(raw.size());
    for (int y = 0; y < height; ++y) {
        // With height 3, output row 0 comes from raw row 2.
        std::memcpy(&rgba[static_cast<size_t>(y) * row], &raw[static_cast<size_t>(height - 1 - y) * row], row);
    }
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
}

bool Screenshot::writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                          std::string& error) {
    // The size is multiplied as size_t, since int could overflow.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        error = path + ": no picture to write";
        return false;
    }
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        error = path + ": cannot write the PNG file";
        return false;
    }
    return true;
}

bool Screenshot::writeTexts(const std::string& path, int height, const std::vector<TextPlacement>& texts,
                            std::string& error) {
    std::ofstream out(path);
    for (const TextPlacement& t : texts) {
        if (t.covered) continue;
        // The flip swaps the edges: at height 600, y from 500 to 520 becomes 80 to 100.
        out << t.min.x << ' ' << static_cast<float>(height) - t.max.y << ' ' << t.max.x << ' '
            << static_cast<float>(height) - t.min.y << ' ' << t.color.r << ' ' << t.color.g << ' ' << t.color.b << ' '
            << t.color.a << '\n';
    }
    // Closing flushes, so the test below catches late write errors as well as a failed open.
    out.close();
    if (!out) {
        error = path + ": cannot write the text list";
        return false;
    }
    return true;
}

}  // namespace engine::gfx
