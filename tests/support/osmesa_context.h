// An off-screen OpenGL context on Mesa for rendering tests: RGBA colour with a 24-bit
// depth buffer, current from construction to destruction. Test programs link OSMesa
// before any other GL library so that every GL call reaches this context, and run
// with OSMESA_TEST_ENVIRONMENT (tests/CMakeLists.txt), which keeps the leak
// checker quiet about the framebuffers that Mesa never frees.
#pragma once

#include <GL/osmesa.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

class OsMesaContext {
public:
    OsMesaContext(int width, int height)
        : width_(width), height_(height), buffer_(static_cast<std::size_t>(width) * height * 4) {
        context_ = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
        if (!context_ || !OSMesaMakeCurrent(context_, buffer_.data(), GL_UNSIGNED_BYTE, width, height))
            throw std::runtime_error("cannot create an OSMesa context");
    }
    ~OsMesaContext() { OSMesaDestroyContext(context_); }
    OsMesaContext(const OsMesaContext&) = delete;
    OsMesaContext& operator=(const OsMesaContext&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }

    // Red, green, blue and alpha of the pixel at (x, y), y counted from the bottom
    // row, once everything drawn so far has finished.
    std::array<std::uint8_t, 4> pixel(int x, int y) const {
        glFinish();
        const std::uint8_t* p = buffer_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    // The whole colour buffer, bottom row first.
    const std::vector<std::uint8_t>& pixels() const {
        glFinish();
        return buffer_;
    }

private:
    int width_, height_;
    std::vector<std::uint8_t> buffer_;
    OSMesaContext context_ = nullptr;
};
