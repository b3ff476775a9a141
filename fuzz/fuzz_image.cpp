// Fuzz target for the texture image checks: the first byte picks the image type (DDS,
// TGA, PNG, BMP), the rest is the file. Whatever passes the checks is decoded by the
// image library and converted to RGBA, as the viewers do before an upload, so a file
// that the checks wrongly let through shows up as a crash or a hang there.
#include <IL/il.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "image_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = [] {
        ilInit();
        return true;
    }();
    (void)started;
    if (size < 1) return 0;
    static constexpr ImageType types[] = {ImageType::dds, ImageType::tga, ImageType::png, ImageType::bmp};
    static constexpr ILenum libraryTypes[] = {IL_DDS, IL_TGA, IL_PNG, IL_BMP};
    const std::size_t pick = data[0] % 4;
    const std::span<const std::uint8_t> file(data + 1, size - 1);
    std::string why;
    if (!checkImageFile(file, types[pick], why)) return 0;

    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    if (ilLoadL(libraryTypes[pick], file.data(), static_cast<ILuint>(file.size())) == IL_TRUE)
        ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE);
    ilDeleteImages(1, &image);
    return 0;
}
