#pragma once

#include <string>
#include <string_view>

namespace kestrava {

// Bytes a file supplied, made safe to show in a message: printable ASCII stays as it is; a
// backslash, a quote and every other byte (control characters, CR, NUL, escape sequences,
// bytes that are not ASCII) are written as \\, \", \r, \n, \t, \0 or \xHH, so a hostile file
// can neither garble a terminal nor cut a message short.
std::string VisibleText(std::string_view bytes);

// The same in double quotes.
std::string Quoted(std::string_view bytes);

}  // namespace kestrava
