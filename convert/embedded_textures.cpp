// embeddedTextureOptions and the PNG encoding of a decoded image (libdeflate).
#include "embedded_textures.h"

#include <libdeflate.h>

#include <cstdlib>
#include <cstring>

#include <mutex>

#include "image_decode.h"
#include "texture_cache.h"

namespace {

// PNG stores integers big-endian, most significant byte first: 300 is written as 00 00 01 2C.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.insert(out.end(), {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
}

// Appends a chunk: length, type, data, and the CRC of type and data.
void putChunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data, std::size_t size) {
    // The length counts only the data bytes, not the type or the CRC.
    putU32(out, static_cast<std::uint32_t>(size));
    // An offset is kept rather than a pointer because the inserts below may reallocate `out`; the
    // CRC covers the type and data but not the length.
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    if (size > 0) out.insert(out.end(), data, data + size);
    putU32(out, libdeflate_crc32(0, out.data() + typeAt, 4 + size));
}

// The Paeth predictor picks whichever neighbour is closest to a + b − c, with ties going to a,
// then b. For a=10, b=20, c=15: p=15, pa=5, pb=5, pc=0, so c is chosen.
inline int paeth(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Filters a row with `predict(a, b, c)` (left, above, above-left; 0 outside the image)
// into `out`, and returns the sum of the filtered bytes read as signed.
template <class Predict>
std::uint64_t filterWith(const std::uint8_t* row, const std::uint8_t* above, std::size_t size, std::size_t pixel,
                         std::uint8_t* out, Predict predict) {
    std::uint64_t sum = 0;
    const auto put = [&](std::size_t i, int a, int b, int c) {
        // The subtraction wraps modulo 256, as PNG decoding adds it back the same way; the cost
        // reads the byte as signed, so 255 counts as 1 rather than 255.
        const auto v = static_cast<std::uint8_t>(row[i] - predict(a, b, c));
        out[i] = v;
        sum += static_cast<std::uint64_t>(std::abs(static_cast<std::int8_t>(v)));
    };
    // The first pixel's bytes have no left neighbour, so the left and upper-left inputs are 0; the
    // bound on `size` covers a zero-width row.
    for (std::size_t i = 0; i < pixel && i < size; ++i) put(i, 0, above[i], 0);
    // The left and upper-left bytes are the same channel one whole pixel back, `pixel` bytes
    // earlier.
    for (std::size_t i = pixel; i < size; ++i) put(i, row[i - pixel], above[i], above[i - pixel]);
    return sum;
}

// One row filtered with each of the five PNG filters; the one whose bytes, read as
// signed, add up to the least is kept (the usual heuristic for true-colour images).
// `above` is a row of zeros for the first row.
void filterRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t size, std::size_t pixel,
               std::uint8_t* out, std::vector<std::uint8_t>& trial) {
    // The scratch buffer is passed in from encodePng, so it is sized once and then reused for
    // every row.
    trial.resize(5 * size);
    std::uint8_t* t = trial.data();
    // The array index equals the PNG filter type byte (0 None, 1 Sub, 2 Up, 3 Average, 4 Paeth);
    // Average rounds down through the shift.
    const std::uint64_t sums[5] = {
        filterWith(row, above, size, pixel, t, [](int, int, int) { return 0; }),
        filterWith(row, above, size, pixel, t + size, [](int a, int, int) { return a; }),
        filterWith(row, above, size, pixel, t + 2 * size, [](int, int b, int) { return b; }),
        filterWith(row, above, size, pixel, t + 3 * size, [](int a, int b, int) { return (a + b) >> 1; }),
        filterWith(row, above, size, pixel, t + 4 * size, [](int a, int b, int c) { return paeth(a, b, c); }),
    };
    std::size_t best = 0;
    // The strict comparison keeps the lowest-numbered filter when sums tie.
    for (std::size_t f = 1; f < 5; ++f)
        if (sums[f] < sums[best]) best = f;
    // Each stored row is the filter type byte followed by the filtered bytes, which is why rows
    // are rowBytes + 1 apart in `filtered`.
    out[0] = static_cast<std::uint8_t>(best);
    std::memcpy(out + 1, t + best * size, size);
}

}  // namespace

bool encodePng(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, bool alpha, bool bottomUp,
               std::vector<std::uint8_t>& png) {
    // A 100-pixel-wide RGBA image has 400 bytes per row and 401 per filtered row.
    const std::size_t pixel = alpha ? 4 : 3, rowBytes = pixel * width;
    std::vector<std::uint8_t> filtered((rowBytes + 1) * height), trial, zeros(rowBytes, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        // For a bottom-up image, output row 0 reads the last row in memory (row 3 when height is
        // 4), and the "above" row is the one output before it, so prediction follows the PNG's row
        // order rather than memory order.
        const auto rowOf = [&](std::uint32_t r) { return pixels + rowBytes * (bottomUp ? height - 1 - r : r); };
        filterRow(rowOf(y), y > 0 ? rowOf(y - 1) : zeros.data(), rowBytes, pixel,
                  filtered.data() + (rowBytes + 1) * y, trial);
    }
    // Level 3 of libdeflate packs painted textures about as tightly as zlib's default
    // level, five times faster (bench/bench_png).
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(3);
    // A failed allocation gives false, matching the promise that encodePng fails only when memory
    // runs out.
    if (!compressor) return false;
    std::vector<std::uint8_t> idat(libdeflate_zlib_compress_bound(compressor, filtered.size()));
    const std::size_t packed =
        libdeflate_zlib_compress(compressor, filtered.data(), filtered.size(), idat.data(), idat.size());
    libdeflate_free_compressor(compressor);
    // A zero result from the compressor means it could not fit the data into the buffer.
    if (packed == 0) return false;
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // `assign` discards anything the caller left in `png`.
    png.assign(signature, signature + 8);
    std::vector<std::uint8_t> header;
    putU32(header, width);
    putU32(header, height);
    // 8-bit RGB or RGBA, deflate, adaptive filters, no interlace.
    header.insert(header.end(), {8, std::uint8_t(alpha ? 6 : 2), 0, 0, 0});
    putChunk(png, "IHDR", header.data(), header.size());
    // The whole image goes into one IDAT chunk; its length is the compressed size, not the
    // capacity of the buffer.
    putChunk(png, "IDAT", idat.data(), packed);
    putChunk(png, "IEND", nullptr, 0);
    return true;
}

bool encodeCurrentImageAsPng(std::vector<std::uint8_t>& png, std::string& why) {
    if (!convertToBytes()) {
        why = "the image library cannot convert its pixels";
        return false;
    }
    const ImageLibrary& il = imageLibrary();
    const ILint format = il.getInteger(IL_IMAGE_FORMAT);
    // PNG stores red first, so BGR and BGRA images are reordered to RGB or RGBA with byte channels
    // before their pixels are read.
    const bool alpha = format == IL_RGBA || format == IL_BGRA;
    if ((format == IL_BGR || format == IL_BGRA) && il.convertImage(alpha ? IL_RGBA : IL_RGB, IL_UNSIGNED_BYTE) != IL_TRUE) {
        why = "the image library cannot convert its pixels";
        return false;
    }
    const ILint width = il.getInteger(IL_IMAGE_WIDTH), height = il.getInteger(IL_IMAGE_HEIGHT);
    const ILubyte* pixels = il.getData();
    // Checked before the casts below, so a negative width or height never becomes a huge unsigned
    // size.
    if (width <= 0 || height <= 0 || !pixels) {
        why = "the image library holds no pixels";
        return false;
    }
    // Rows stored from the last in memory: bottom-up images.
    if (!encodePng(pixels, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), alpha,
                   il.getInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT, png)) {
        why = "PNG encoding failed: out of memory";
        return false;
    }
    return true;
}

bool textureFileAsPng(const std::string& path, std::vector<std::uint8_t>& png, std::string& why) {
    static std::once_flag started;
    // call_once starts the library once per process even when several threads call this. loadImage
    // sets the library's current image, which encodeCurrentImageAsPng then reads, so the two must
    // run in that order with no other load in between.
    std::call_once(started, [] { initImageLibrary(); });
    return loadImage(path, why) && encodeCurrentImageAsPng(png, why);
}

namespace {

// Where the images of one model come from: the texture file's PNG, or a reference to
// the PNG file written for it.
using ImageSource = std::function<bool(const std::string& path, EmbeddedImage& image, std::string& why)>;
using FindFile = std::function<bool(const std::string& name, std::string& path)>;

LoadOptions textureOptions(FindFile find, ImageSource source, EmbeddedTextures& textures) {
    LoadOptions options;
    options.classifyMaterials = true;
    // The callback captures `textures` by reference, so that object must outlive the returned
    // options and the loadModel call that uses them.
    options.loadTexture = [find = std::move(find), source = std::move(source), &textures](
                              const Material& material, std::uint32_t) -> std::uint32_t {
        const std::string& name = material.textureName;
        // A value of 0 means no image; image numbers are shifted up by one to keep 0 free.
        if (name.empty()) return 0;  // a material without a texture
        std::string path, why;
        if (!find(name, path)) {
            textures.notes.push_back("texture '" + name + "' left out: not found under the base paths");
            return 0;
        }
        // Duplicates are matched by found path, not by name, so two names that resolve to the same
        // file share one image.
        if (const auto known = textures.imageOfPath.find(path); known != textures.imageOfPath.end())
            return known->second + 1;
        // The path is recorded before decoding, so a file that fails still appears here. Failures
        // are not entered in imageOfPath, so a later material that finds the same file tries it
        // again.
        textures.usedFiles.push_back(path);
        EmbeddedImage image{name, {}, {}};
        if (!source(path, image, why)) {
            textures.notes.push_back("texture '" + name + "' left out: " + path + ": " + why);
            return 0;
        }
        // With two images already stored, the new image is number 2 and the material's value is 3.
        const auto number = static_cast<std::uint32_t>(textures.images.size());
        textures.images.push_back(std::move(image));
        textures.imageOfPath.emplace(path, number);
        return number + 1;
    };
    return options;
}

}  // namespace

LoadOptions embeddedTextureOptions(const BasePaths& basePaths, EmbeddedTextures& textures) {
    return textureOptions(
        [basePaths](const std::string& name, std::string& path) { return findTextureFile(basePaths, name, path); },
        [](const std::string& path, EmbeddedImage& image, std::string& why) {
            return textureFileAsPng(path, image.png, why);
        },
        textures);
}

LoadOptions embeddedTextureOptions(TextureCache& cache, const std::filesystem::path& outputFolder,
                                   EmbeddedTextures& textures) {
    // The cache is captured by reference and must outlive the returned options.
    const auto find = [&cache](const std::string& name, std::string& path) { return cache.find(name, path); };
    if (cache.writesFiles()) {
        return textureOptions(
            find,
            [&cache, outputFolder](const std::string& path, EmbeddedImage& image, std::string& why) {
                // When publishing fails, the texture is left out with a note carrying `why`.
                if (!cache.publish(path, why)) return false;
                const auto absolute = [](const std::filesystem::path& p) {
                    std::error_code error;
                    // Both sides are made absolute and canonical before lexically_relative, so it
                    // compares like with like; a PNG at /out/tex/a.png with output folder
                    // /out/models gives ../tex/a.png.
                    return std::filesystem::weakly_canonical(std::filesystem::absolute(p), error);
                };
                image.uri = uriOfPath(absolute(cache.pngFileFor(path)).lexically_relative(absolute(outputFolder)));
                return true;
            },
            textures);
    }
    return textureOptions(
        find,
        [&cache](const std::string& path, EmbeddedImage& image, std::string& why) {
            // The PNG bytes come from the cache shared by the run's files and are copied into this
            // model's image.
            const SharedPng png = cache.png(path, why);
            if (png) image.png = *png;
            return png != nullptr;
        },
        textures);
}

LoadOptions textureLookupOptions(TextureCache& cache, EmbeddedTextures& textures) {
    // The image source succeeds without filling the image, so every found file gets a number and a
    // usedFiles entry, but no image is decoded.
    return textureOptions([&cache](const std::string& name, std::string& path) { return cache.find(name, path); },
                          [](const std::string&, EmbeddedImage&, std::string&) { return true; }, textures);
}
