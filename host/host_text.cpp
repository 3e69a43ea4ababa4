/*
 * Decodes UTF-16 into code points, joining surrogate pairs, and writes each as one to four UTF-8
 * bytes; program arguments pass through the same conversion one by one.
 */
#include "host_text.h"

namespace hosttext {

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 >= text.size())
                return {};
            const char32_t low = text[i + 1];
            if (low < 0xDC00 || low > 0xDFFF)
                return {};
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            // Skips the low half, which the next pass would otherwise reject as unpaired.
            ++i;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return {};
        }
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::vector<std::string> argumentsToUtf8(const std::vector<std::u16string>& argv)
{
    std::vector<std::string> args;
    // Invalid arguments still take a place, so later ones keep their positions; an empty `argv`
    // gives an empty list.
    for (size_t i = 1; i < argv.size(); ++i)
        args.push_back(utf16ToUtf8(argv[i]));
    return args;
}

} // namespace hosttext
