// Fuzz target for the texture image checks: the first byte picks the image type (DDS,
// TGA, PNG, BMP), the rest is the file. Whatever passes the checks is decoded by the
// image library and converted to RGBA, as the viewers do before an upload, so a file
// that the checks wrongly let through shows up as a crash or a hang there.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "image_check.h"
#include "image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = initImageLibrary();
    if (!started || size < 1) return 0;
    const ImageLibrary& il = imageLibrary();
    static constexpr ImageType types[] = {ImageType::dds, ImageType::tga, ImageType::png, ImageType::bmp};
    static constexpr ILenum libraryTypes[] = {IL_DDS, IL_TGA, IL_PNG, IL_BMP};
    const std::size_t pick = data[0] % 4;
    const std::span<const std::uint8_t> file(data + 1, size - 1);
    std::string why;
    if (!checkImageFile(file, types[pick], why)) return 0;

    ILuint image = 0;
    il.genImages(1, &image);
    il.bindImage(image);
    if (il.loadL(libraryTypes[pick], file.data(), static_cast<ILuint>(file.size())) == IL_TRUE)
        il.convertImage(IL_RGBA, IL_UNSIGNED_BYTE);
    il.deleteImages(1, &image);
    return 0;
}
