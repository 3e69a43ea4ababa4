#pragma once

// Text conversions of the Windows host, kept free of Windows and Qt headers so
// they build and are tested everywhere.

#include <string>
#include <string_view>
#include <vector>

namespace hosttext {

// UTF-16 to UTF-8. Text that is not valid UTF-16 (an unpaired surrogate)
// gives empty text.
std::string utf16ToUtf8(std::u16string_view text);

// The program's arguments as UTF-8, without the program name (the first
// element); an argument that is not valid UTF-16 becomes empty text.
std::vector<std::string> argumentsToUtf8(const std::vector<std::u16string>& argv);

} // namespace hosttext
