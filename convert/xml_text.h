// Names as XML character data.
#pragma once

#include <string>
#include <string_view>

// Replaces `out` with `text` made safe for element content and attribute values: the
// five markup characters become entity references, and what XML 1.0 cannot carry at
// all (control bytes other than tab, line feed and carriage return, and bytes that do
// not form UTF-8) becomes U+FFFD. Well-formed UTF-8 passes unchanged.
void escapeXml(std::string_view text, std::string& out);
