// checkImageFile: picks the check for the image type and turns its failure into a
// reason.
#include <cctype>

#include "image_check_internal.h"

// The extension is the text after the last dot, and only when that dot comes after the last '/' or
// '\', so "tex.d/file" has none. Letter case is folded before comparing: "Wood.DDS" gives "dds"
// and so ImageType::dds. Any other extension gives no type.
std::optional<ImageType> imageTypeOfPath(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "dds") return ImageType::dds;
    if (extension == "tga") return ImageType::tga;
    if (extension == "png") return ImageType::png;
    if (extension == "bmp") return ImageType::bmp;
    return std::nullopt;
}

// An empty dimension is reported first. Through the short-circuiting ||, the product is only
// computed once every side is at most 16384, so it is at most 2^42 and cannot overflow 64 bits
// before it is compared with maxImagePixels.
void checkImageSize(const char* what, std::uint64_t width, std::uint64_t height, std::uint64_t depth) {
    if (width == 0 || height == 0 || depth == 0)
        failLoad("%s: empty image (%llu x %llu x %llu)", what, static_cast<unsigned long long>(width),
                 static_cast<unsigned long long>(height), static_cast<unsigned long long>(depth));
    if (width > maxImageSide || height > maxImageSide || depth > maxImageSide ||
        width * height * depth > maxImagePixels)
        failLoad("%s: image of %llu x %llu x %llu pixels is larger than accepted", what,
                 static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                 static_cast<unsigned long long>(depth));
}

bool checkImageFile(std::span<const std::uint8_t> file, ImageType type, std::string& why) {
    struct Check {
        const char* name;
        void (*check)(ByteReader&);
    };
    // In ImageType order.
    static constexpr Check checks[] = {{"DDS", checkDds}, {"TGA", checkTga}, {"PNG", checkPng}, {"BMP", checkBmp}};
    // The enum's value indexes this table, so the table must stay in the declaration order of
    // ImageType.
    const Check& c = checks[static_cast<int>(type)];
    try {
        ByteReader reader(file, 0, c.name);
        c.check(reader);
    } catch (const LoadFailure& failure) {
        why = failure.what();
        return false;
    }
    return true;
}
