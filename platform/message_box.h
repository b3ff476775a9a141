// Modal message boxes for the viewers.
//
// The box is a small dialog of its own on the X display: the caption is its title,
// the text is shown line by line ('\r' breaks lines), and an OK button closes it.
// Return, Escape, a click on OK or closing the window dismisses it. The same text
// always goes to standard error too; without a display that is all that happens.
#pragma once

#include <string>
#include <vector>

enum class MessageKind { warning, information };

// Blocks until the box is dismissed.
void showMessageBox(const std::string& caption, const std::string& text,
                    MessageKind kind = MessageKind::warning);

// The lines of a box text: split at every '\r' (a "\r\n" pair or a lone '\n' also
// breaks a line).
std::vector<std::string> messageLines(const std::string& text);
