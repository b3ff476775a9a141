// Names as XML character data and as JSON strings.
#pragma once

#include <string>
#include <string_view>

// Replaces `out` with `text` made safe for element content and attribute values: the
// five markup characters become entity references, and what XML 1.0 cannot carry at
// all (control bytes other than tab, line feed and carriage return, and bytes that do
// not form UTF-8) becomes U+FFFD. Well-formed UTF-8 passes unchanged.
void escapeXml(std::string_view text, std::string& out);

// Appends `text` to `out` as the contents of a JSON string (without the quotes): the
// quote and the backslash are escaped, control bytes become \u00XX, and bytes that do
// not form UTF-8 become U+FFFD. Well-formed UTF-8 passes unchanged.
void appendJsonString(std::string_view text, std::string& out);
