/*
 * Reads JSON by recursive descent over one pair of pointers, with parseValue choosing a reader by
 * the first byte and the array and object readers calling it again for what they hold. The same
 * code runs in two modes: keeping builds a Json tree, while skimming checks the syntax and can
 * count the objects in one top-level array. A reader that returns false ends the whole parse, so
 * neither the position nor the partly filled output matters after that. Strings are scanned eight
 * bytes at a time with a bit test that is also offered to other code, next to a UTF-8 check built
 * the same way.
 */
#include "models/json_parser.h"

#include "models/utf8_sequence.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace {

// What an escaped surrogate without its partner reads as.
constexpr uint32_t kReplacement = 0xFFFD;

// Good for one pass over one text: the position and the counters are not reset between calls. It
// holds pointers into the caller's text, which must outlive it.
class Parser {
public:
    Parser(std::string_view text, int maxDepth, size_t maxValues = SIZE_MAX)
        : m_p(text.data()), m_end(text.data() + text.size()), m_maxDepth(maxDepth), m_maxValues(maxValues)
    {
    }

    // Reads without keeping anything, counting the objects in the array that
    // the top-level object holds under `key`.
    JsonSkim skimDocument(std::string_view key)
    {
        // Both have to be set before parsing starts, since parseValue and skipObject look at them
        // as they go.
        m_keep = false;
        m_countKey = key;
        JsonSkim skim;
        skim.valid = parseDocument().has_value();
        // A count from a text that later proved malformed is dropped, so an invalid skim carries
        // no number.
        if (skim.valid)
            skim.objectsInMember = m_counted;
        return skim;
    }

    std::optional<Json> parseDocument()
    {
        // No JSON value starts with 0xEF, so that byte must open a complete byte order mark (EF BB
        // BF) or the text is refused.
        if (remaining() >= 1 && byte(0) == 0xEF) {
            if (remaining() < 3 || byte(1) != 0xBB || byte(2) != 0xBF)
                return std::nullopt;
            m_p += 3;
        }
        Json value;
        if (!parseValue(value, 0))
            return std::nullopt;
        // Only whitespace may follow the value: "1 2" stops before the 2 and is refused.
        skipWhitespace();
        if (m_p != m_end)
            return std::nullopt;
        return value;
    }

private:
    size_t remaining() const { return size_t(m_end - m_p); }
    unsigned char byte(size_t offset) const { return static_cast<unsigned char>(m_p[offset]); }

    void skipWhitespace()
    {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    // Does not look at what follows the word. In "truex" the x is left over, and the caller
    // refuses it because it expects a comma, a closing bracket or the end.
    bool literal(const char* word, size_t length)
    {
        if (remaining() < length || std::memcmp(m_p, word, length) != 0)
            return false;
        m_p += length;
        return true;
    }

    // `depth` is the number of arrays and objects already open around this value. With a limit of
    // 1, "[1]" is read, but in "[[1]]" the inner array arrives with depth 1 and is refused;
    // scalars are not held to the limit.
    bool parseValue(Json& out, int depth)
    {
        skipWhitespace();
        if (m_p == m_end)
            return false;
        // Counted before the value is read, so the limit stops the parse before that value costs
        // memory. With a limit of 2, "[1,2]" fails at the 2, the array itself being the first
        // value. Skimming keeps nothing and is not counted.
        if (m_keep && ++m_values > m_maxValues)
            return false;
        switch (*m_p) {
        case '{':
            return depth < m_maxDepth && parseObject(out, depth + 1);
        case '[':
            return depth < m_maxDepth && parseArray(out, depth + 1);
        case '"': {
            // One buffer serves the string values met while skimming, so its capacity is reused.
            if (!m_keep)
                return parseString(m_scratch, false);
            std::string text;
            if (!parseString(text))
                return false;
            out = std::move(text);
            return true;
        }
        case 't':
            // Setting the result before the word is checked does no harm, because a failure
            // discards the whole tree.
            out = true;
            return literal("true", 4);
        case 'f':
            out = false;
            return literal("false", 5);
        case 'n':
            out = nullptr;
            return literal("null", 4);
        default:
            return parseNumber(out);
        }
    }

    // Without keeping: only the syntax is checked. With `countObjects` the
    // elements that are objects are counted into m_counted.
    bool skipArray(int depth, bool countObjects)
    {
        // The caller has seen the bracket but not consumed it; the other container readers start
        // the same way.
        ++m_p; // [
        skipWhitespace();
        if (m_p != m_end && *m_p == ']') {
            ++m_p;
            return true;
        }
        Json element; // stays a scalar: nothing is kept
        for (;;) {
            skipWhitespace();
            // Looks at the first byte before parseValue consumes it. m_counted must already hold a
            // number here, which skipObject sees to before it asks for counting.
            if (countObjects && m_p != m_end && *m_p == '{')
                ++*m_counted;
            if (!parseValue(element, depth))
                return false;
            skipWhitespace();
            if (m_p == m_end)
                return false;
            if (*m_p == ']') {
                ++m_p;
                return true;
            }
            // After a comma the loop needs another value, so "[1,]" fails: parseValue takes the
            // bracket for a number and finds no digit.
            if (*m_p++ != ',')
                return false;
        }
    }

    // Checks an object and picks out the counted member. Keys are decoded in full even while
    // skimming, so a key written with escapes still matches m_countKey.
    bool skipObject(int depth)
    {
        ++m_p; // {
        skipWhitespace();
        if (m_p != m_end && *m_p == '}') {
            ++m_p;
            return true;
        }
        std::string key;
        Json value;
        for (;;) {
            skipWhitespace();
            if (m_p == m_end || *m_p != '"')
                return false;
            key.clear();
            if (!parseString(key))
                return false;
            skipWhitespace();
            if (m_p == m_end || *m_p++ != ':')
                return false;
            skipWhitespace();
            // The counted member: its last value counts, as it would be kept.
            if (depth == 1 && !m_countKey.empty() && key == m_countKey) {
                // Forgets the count of an earlier member with the same key: {"a":[{}],"a":3} ends
                // with nothing, not 1.
                m_counted.reset();
                // Calls skipArray directly, because the way through parseValue would not count.
                // The depth check parseValue makes therefore has to be repeated here; at the limit
                // the other branch runs and parseValue refuses the array.
                if (m_p != m_end && *m_p == '[' && depth < m_maxDepth) {
                    m_counted = 0;
                    if (!skipArray(depth + 1, true))
                        return false;
                } else if (!parseValue(value, depth)) {
                    return false;
                }
            } else if (!parseValue(value, depth)) {
                return false;
            }
            skipWhitespace();
            if (m_p == m_end)
                return false;
            if (*m_p == '}') {
                ++m_p;
                return true;
            }
            if (*m_p++ != ',')
                return false;
        }
    }

    // Elements are parsed straight into their place in the vector. The reference from back() stays
    // good during the call, since the recursion fills that element and does not grow this vector.
    bool parseArray(Json& out, int depth)
    {
        if (!m_keep)
            return skipArray(depth, false);
        ++m_p; // [
        out = Json::array();
        Json::array_t& array = out.get_ref<Json::array_t&>();
        skipWhitespace();
        if (m_p != m_end && *m_p == ']') {
            ++m_p;
            return true;
        }
        for (;;) {
            array.emplace_back();
            if (!parseValue(array.back(), depth))
                return false;
            skipWhitespace();
            if (m_p == m_end)
                return false;
            if (*m_p == ']') {
                ++m_p;
                return true;
            }
            if (*m_p++ != ',')
                return false;
        }
    }

    // Reads members in text order and looks each key up among those already stored, by scan while
    // there are few and through a hash index after that.
    bool parseObject(Json& out, int depth)
    {
        if (!m_keep)
            return skipObject(depth);
        ++m_p; // {
        out = Json::object();
        // The ordered map is a vector of pairs; it is filled as one.
        Json::object_t::Container& object = out.get_ref<Json::object_t&>();
        skipWhitespace();
        if (m_p != m_end && *m_p == '}') {
            ++m_p;
            return true;
        }
        // Beyond a few keys, where each key sits, to find a repeated one.
        constexpr size_t kScanLimit = 16;
        // Stays empty while the object is small, and being empty is also the sign that it has not
        // been built yet.
        std::unordered_map<std::string, size_t> index;
        std::string key;
        for (;;) {
            skipWhitespace();
            if (m_p == m_end || *m_p != '"')
                return false;
            key.clear();
            if (!parseString(key))
                return false;
            skipWhitespace();
            if (m_p == m_end || *m_p++ != ':')
                return false;

            // The size stands for "not found": a new key goes in at the end, and a lookup below
            // replaces it with the place of an earlier equal key.
            size_t slot = object.size();
            // With up to 16 stored keys a scan is used; once 17 are stored, the next key builds
            // the index from all of them and is looked up there.
            if (object.size() <= kScanLimit) {
                for (size_t i = 0; i < object.size(); ++i)
                    if (object[i].first == key) {
                        slot = i;
                        break;
                    }
            } else {
                if (index.empty())
                    for (size_t i = 0; i < object.size(); ++i)
                        index.emplace(object[i].first, i);
                if (const auto found = index.find(key); found != index.end())
                    slot = found->second;
            }
            if (slot == object.size()) {
                // Once the index exists, each new key has to be entered or a later repeat would be
                // stored twice. This comes before the next line, which moves the key's text away.
                if (!index.empty())
                    index.emplace(key, slot);
                object.emplace_back(std::move(key), Json());
                // Gives the moved-from string a known state before it is used for the next key.
                key = std::string();
            }
            // A repeated key keeps its first place; its last value wins.
            Json value;
            // The value is read into a local first and then moved into its slot, the same way for
            // a new key and a repeated one.
            if (!parseValue(value, depth))
                return false;
            object[slot].second = std::move(value);

            skipWhitespace();
            if (m_p == m_end)
                return false;
            if (*m_p == '}') {
                ++m_p;
                return true;
            }
            if (*m_p++ != ',')
                return false;
        }
    }

    static bool isPlain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

    // Eight bytes at once: true when none of them needs a closer look (one
    // to escape, or the start or rest of a multi-byte character).
    static bool allPlain(const char* p)
    {
        uint64_t v;
        // memcpy reads the eight bytes without needing `p` to be aligned.
        std::memcpy(&v, p, 8);
        // The high-bit test comes on top because jsonEscapeNeededIn8 ignores bytes from 0x80 up,
        // and those must go through copyMultiByte.
        return (v & 0x8080808080808080ull) == 0 && !jsonEscapeNeededIn8(p);
    }

    // Writes one to four bytes by size. 0x20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 0x02
    // and 0x80 | 0x2C give E2 82 AC. The caller has already replaced lone surrogates, and a pair
    // reaches at most 0x10FFFF.
    static void appendUtf8(std::string& out, uint32_t codePoint)
    {
        if (codePoint < 0x80) {
            out.push_back(char(codePoint));
        } else if (codePoint < 0x800) {
            out.push_back(char(0xC0 | (codePoint >> 6)));
            out.push_back(char(0x80 | (codePoint & 0x3F)));
        } else if (codePoint < 0x10000) {
            out.push_back(char(0xE0 | (codePoint >> 12)));
            out.push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
            out.push_back(char(0x80 | (codePoint & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (codePoint >> 18)));
            out.push_back(char(0x80 | ((codePoint >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
            out.push_back(char(0x80 | (codePoint & 0x3F)));
        }
    }

    // Reads exactly four hex digits in either case and moves past them: "00e9" gives 0xE9. On a
    // bad digit the position is left in the middle, which is fine as the parse then fails.
    bool hex4(uint32_t& value)
    {
        if (remaining() < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *m_p++;
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= uint32_t(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // One UTF-8 sequence starting with a byte >= 0x80, checked as RFC 3629
    // says (no overlong forms, no surrogates, nothing above U+10FFFF).
    bool copyMultiByte(std::string& out)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(m_p);
        // A length of 0 means malformed, and the whole text is refused rather than repaired.
        const int length = utf8SequenceLength(p, p + remaining());
        if (length == 0)
            return false;
        out.append(m_p, size_t(length));
        m_p += length;
        return true;
    }

    // Appends the string's text to `out`; without `keep` only the syntax is
    // checked and `out` holds no more than the latest piece.
    bool parseString(std::string& out, bool keep = true)
    {
        ++m_p; // opening quote
        for (;;) {
            if (!keep)
                out.clear();
            const char* run = m_p;
            // Leaves at most seven plain bytes for the loop below: either fewer than eight bytes
            // remain, or the next eight hold one that needs a closer look.
            while (remaining() >= 8 && allPlain(m_p))
                m_p += 8;
            while (m_p != m_end && isPlain(byte(0)))
                ++m_p;
            out.append(run, size_t(m_p - run));
            // The text ended before the closing quote.
            if (m_p == m_end)
                return false;
            const unsigned char c = byte(0);
            if (c == '"') {
                ++m_p;
                return true;
            }
            if (c >= 0x80) {
                if (!copyMultiByte(out))
                    return false;
                continue;
            }
            // What stopped the scan was not a quote, a multi-byte start or a backslash, so it is
            // below 0x20, which JSON allows in strings only as an escape.
            if (c != '\\')
                return false; // a control character
            ++m_p;
            if (m_p == m_end)
                return false;
            switch (*m_p++) {
            case '"':
                out.push_back('"');
                break;
            case '\\':
                out.push_back('\\');
                break;
            case '/':
                out.push_back('/');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                uint32_t unit = 0;
                if (!hex4(unit))
                    return false;
                if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    unit = kReplacement; // a low surrogate alone
                } else if (unit >= 0xD800 && unit <= 0xDBFF) {
                    // A high surrogate pairs with a low one that follows at
                    // once; alone it is replaced and whatever follows it is
                    // read on its own.
                    const char* afterHigh = m_p;
                    uint32_t second = 0;
                    if (remaining() >= 6 && m_p[0] == '\\' && m_p[1] == 'u') {
                        m_p += 2;
                        // Broken hex digits after the high surrogate refuse the text; they are not
                        // treated as a missing partner.
                        if (!hex4(second))
                            return false;
                    }
                    if (second >= 0xDC00 && second <= 0xDFFF) {
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (second - 0xDC00);
                    } else {
                        m_p = afterHigh;
                        unit = kReplacement;
                    }
                }
                appendUtf8(out, unit);
                break;
            }
            default:
                return false;
            }
        }
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // Walks the JSON grammar first and converts afterwards, because from_chars alone would accept
    // forms JSON forbids, such as "inf" for a double. The conversion must then use up exactly the
    // bytes walked over.
    bool parseNumber(Json& out)
    {
        const char* start = m_p;
        const bool negative = *m_p == '-';
        if (negative)
            ++m_p;
        if (m_p == m_end || !isDigit(*m_p))
            return false;
        const char* integerStart = m_p;
        // A leading zero stands alone: "01" is read as 0, and the 1 left over makes the caller
        // refuse the text.
        if (*m_p == '0')
            ++m_p;
        else
            while (m_p != m_end && isDigit(*m_p))
                ++m_p;
        const char* integerEnd = m_p;
        bool isFloat = false;
        if (m_p != m_end && *m_p == '.') {
            ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                return false;
            while (m_p != m_end && isDigit(*m_p))
                ++m_p;
            isFloat = true;
        }
        if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p != m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                return false;
            while (m_p != m_end && isDigit(*m_p))
                ++m_p;
            isFloat = true;
        }

        if (!isFloat) {
            // The sign picks the type, so "-0" is stored as a signed integer 0, while "-0.0"
            // becomes a double.
            if (negative) {
                int64_t value = 0;
                const auto [end, error] = std::from_chars(start, m_p, value);
                if (error == std::errc() && end == m_p) {
                    out = value;
                    return true;
                }
            } else {
                // Holds up to 18446744073709551615; one more fails here and is read as a double
                // below.
                uint64_t value = 0;
                const auto [end, error] = std::from_chars(start, m_p, value);
                if (error == std::errc() && end == m_p) {
                    out = value;
                    return true;
                }
            }
            // Out of range as an integer: read as a double.
        }

        double value = 0;
        const auto [end, error] = std::from_chars(start, m_p, value);
        // from_chars reports too large and too small with the same error and leaves `value`
        // untouched, so the case has to be worked out from the digits: 1e400 is refused, and
        // -1e-400 becomes -0.0.
        if (error == std::errc::result_out_of_range) {
            // Either too large (an error) or too small (a zero of that sign).
            // The leading nonzero digit's place tells which.
            if (decimalExponent(integerStart, integerEnd, m_p) > 0)
                return false;
            value = negative ? -0.0 : 0.0;
        } else if (error != std::errc() || end != m_p) {
            return false;
        }
        out = value;
        return true;
    }

    // The place E of the first nonzero digit, the value being 0.d... x 10^E.
    // Only used for numbers beyond a double's range, where E > 0 means an
    // overflow and anything else an underflow.
    static long long decimalExponent(const char* integerStart, const char* integerEnd, const char* end)
    {
        // For 1e400 the 1 has place 1, and 1 + 400 = 401 means overflow. For 0.001e-400 one digit
        // stands before the point and the 1 has index 3, so its place is -2 and the sum is -402,
        // an underflow.
        const long long digitsBeforePoint = integerEnd - integerStart;
        long long index = 0;
        long long position = 0;
        bool found = false;
        const char* q = integerStart;
        for (; q != end && *q != 'e' && *q != 'E'; ++q) {
            if (*q == '.')
                continue;
            if (*q != '0' && !found) {
                position = digitsBeforePoint - index;
                found = true;
            }
            ++index;
        }
        // With nothing but zeros there is no place to report; 0 does not count as an overflow.
        if (!found)
            return 0;
        long long exponent = 0;
        if (q != end) {
            ++q; // e or E
            const bool minus = q != end && *q == '-';
            if (q != end && (*q == '+' || *q == '-'))
                ++q;
            // Stops taking digits once the exponent reaches 1000000000, so a very long exponent
            // cannot overflow the long long; by then its sign settles the answer unless the number
            // itself has about as many digits.
            for (; q != end && exponent < 1000000000; ++q)
                exponent = exponent * 10 + (*q - '0');
            if (minus)
                exponent = -exponent;
        }
        return position + exponent;
    }

    // The next unread byte. It is compared with m_end before being read, as the text need not end
    // in a zero byte.
    const char* m_p;
    const char* m_end;
    int m_maxDepth;
    size_t m_maxValues;
    // Values begun so far, nested ones included; it does not go down when an array or object
    // closes.
    size_t m_values = 0;
    // False while skimming: values are read and checked, nothing is kept.
    bool m_keep = true;
    std::string m_scratch;
    // The key looked for while skimming; when empty, nothing is counted.
    std::string_view m_countKey;
    // Set while the latest member with that key is an array, and empty otherwise.
    std::optional<size_t> m_counted;
};

} // namespace

// `p` must have eight readable bytes; both callers check the remaining length first.
bool jsonEscapeNeededIn8(const char* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    constexpr uint64_t ones = 0x0101010101010101ull;
    constexpr uint64_t highs = 0x8080808080808080ull;
    // Turns the byte looked for into zero, so that subtracting 1 sets its high bit: 0x22 ^ 0x22 =
    // 0, and 0 - 1 borrows to 0xFF. The borrow can also mark the byte after a real hit, but then
    // the answer is true anyway.
    const uint64_t quote = v ^ (ones * '"');
    const uint64_t backslash = v ^ (ones * '\\');
    // Zero bytes after the xors, and bytes below 0x20, borrow into their
    // high bit; bytes with the high bit set themselves are masked out.
    return (((v - ones * 0x20) | (quote - ones) | (backslash - ones)) & ~v & highs) != 0;
}

std::optional<Json> parseJsonText(std::string_view text, int maxDepth, size_t maxValues)
{
    return Parser(text, maxDepth, maxValues).parseDocument();
}

// Passes no value limit, as skimming does not count values.
JsonSkim skimJsonText(std::string_view text, int maxDepth, std::string_view countedKey)
{
    return Parser(text, maxDepth).skimDocument(countedKey);
}

bool isValidUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p != end) {
        if (end - p >= 8) {
            uint64_t v;
            std::memcpy(&v, p, 8);
            // With no high bit set, all eight bytes are ASCII and need no further check.
            if ((v & 0x8080808080808080ull) == 0) {
                p += 8;
                continue;
            }
        }
        // Otherwise moves on by one sequence and tries the block test again from there, so a block
        // may start at any character boundary.
        const int length = utf8SequenceLength(p, end);
        if (length == 0)
            return false;
        p += length;
    }
    return true;
}
