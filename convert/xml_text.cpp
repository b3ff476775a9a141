/*
 * Makes names safe as XML text and as JSON string contents. Both encoders walk the text a byte at
 * a time. ASCII bytes are escaped, kept or replaced one by one. A byte at or above 0x80 must start
 * a sequence that utf8Length accepts: a whole accepted sequence is copied unchanged, and otherwise
 * only that one byte becomes U+FFFD, so the bytes after it are checked again on their own.
 * escapeXml replaces its output, while appendJsonString adds to it.
 */
#include "xml_text.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 sequence of a character XML allows at the start of
// `text`, or 0. Rejects overlong forms, surrogates, U+FFFE, U+FFFF and values above
// U+10FFFF.
std::size_t utf8Length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length;
    std::uint32_t code;
    // 0xC0 and 0xC1 could only encode values below 0x80, and leads above 0xF4 only values above
    // U+10FFFF. Continuation bytes 0x80 to 0xBF are not leads, so all of these return 0 here.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is rejected before any byte past the end is read.
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        // For E2 82 AC, code goes from 0x2 to 0x82 to 0x20AC, and the length is 3.
        code = code << 6 | (byte(i) & 0x3Fu);
    }
    // The smallest value each length may encode, indexed by length. E0 80 80 decodes to 0, which
    // is below 0x800, so it is rejected as overlong.
    const std::uint32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF) return 0;
    if ((code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF) return 0;
    return length;
}

}  // namespace

void escapeXml(std::string_view text, std::string& out) {
    // Cleared first, so `out` holds only this text, unlike appendJsonString, which appends.
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = utf8Length(text.substr(i));
            if (length == 0) {
                out += replacement;
                // Moves on by one byte only, so each byte of a broken sequence gets its own
                // U+FFFD, and a valid character right after it is still kept.
                ++i;
            } else {
                out += text.substr(i, length);
                i += length;
            }
            continue;
        }
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            case '\t':
            case '\n':
            case '\r': out += static_cast<char>(c); break;
            default:
                if (c < 0x20)
                    out += replacement;
                else
                    out += static_cast<char>(c);
        }
        ++i;
    }
}

void appendJsonString(std::string_view text, std::string& out) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = utf8Length(text.substr(i));
            out += length == 0 ? replacement : text.substr(i, length);
            i += length == 0 ? 1 : length;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", unsigned{c});
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
}
