// The JSON parser must give exactly what nlohmann's parser gives (the stored
// forms were written and read with it before): checked on a table of edge
// cases and on many generated and damaged texts. Two deliberate differences:
// nlohmann takes a NUL byte outside a string as the end of the input and
// ignores what follows; here any NUL byte makes the text invalid. And an
// escaped surrogate without its partner reads as U+FFFD instead of making the
// whole text invalid.
#include "models/json_parser.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <random>

namespace {

bool isHex4(std::string_view text, size_t at)
{
    if (at + 4 > text.size())
        return false;
    // The cast matters: isxdigit is undefined for negative values, and bytes from 0x80 up are
    // negative where char is signed.
    for (size_t i = at; i < at + 4; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// Call only after isHex4 has accepted the same index: stoul throws when it finds no digit and
// would also take a shorter run, a sign or leading blanks.
unsigned hexValue(std::string_view text, size_t at)
{
    return unsigned(std::stoul(std::string(text.substr(at, 4)), nullptr, 16));
}

// The text with every escaped surrogate that lacks its partner written as
// \uFFFD, the one place where the parser reads more than nlohmann does.
std::string withLoneSurrogatesReplaced(std::string_view text)
{
    // One pass that copies everything but lone surrogates. It judges nothing else, so invalid text
    // stays invalid and nlohmann still gets to refuse it.
    std::string out;
    // Flips at each unescaped quote. A backslash outside a string is no escape in JSON and is
    // copied as it stands.
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!inString) {
            inString = c == '"';
            out += c;
            continue;
        }
        if (c == '"') {
            inString = false;
            out += c;
            continue;
        }
        // A backslash as the very last byte has nothing after it to look at; it is copied alone,
        // and the unfinished string is left for the parser to refuse.
        if (c != '\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        if (text[i + 1] != 'u' || !isHex4(text, i + 2)) {
            out += text.substr(i, 2); // any other escape, copied whole
            ++i;
            continue;
        }
        const unsigned unit = hexValue(text, i + 2);
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        // With the backslash at i, the first digits are at i + 2 to i + 5 and a partner's at i + 8
        // to i + 11. The tests run left to right, so hexValue is reached only once isHex4 has
        // found all four digits.
        const bool paired = high && i + 7 < text.size() && text[i + 6] == '\\' && text[i + 7] == 'u' &&
                            isHex4(text, i + 8) && hexValue(text, i + 8) >= 0xDC00 &&
                            hexValue(text, i + 8) <= 0xDFFF;
        // Both halves are 12 characters; 11 are skipped here and the loop's own step takes the
        // twelfth.
        if (paired) {
            out += text.substr(i, 12);
            i += 11;
        } else {
            out += (high || low) ? std::string("\\uFFFD") : std::string(text.substr(i, 6));
            i += 5;
        }
    }
    return out;
}

std::optional<Json> reference(std::string_view original)
{
    // Must come before the parse, since nlohmann would accept "1" followed by a NUL.
    if (original.find('\0') != std::string_view::npos)
        return std::nullopt;
    const std::string text = withLoneSurrogatesReplaced(original);
    try {
        // The last two arguments turn exceptions on and comments off, so a text with a comment is
        // refused.
        return Json::parse(text.begin(), text.end(), nullptr, true, false);
    } catch (...) {
        // Catches more than syntax errors: a number too large for a double, such as 1e400, throws
        // a different exception and also counts as invalid.
        return std::nullopt;
    }
}

// Same value, same types, same key order, doubles bit for bit.
bool identical(const Json& a, const Json& b)
{
    // nlohmann's own == treats 1 and 1.0 as equal, so the types are compared first. This also
    // tells signed from unsigned integers.
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Json::value_t::object: {
        // The loop below checks only i against its end; equal sizes are what keep j in range.
        if (a.size() != b.size())
            return false;
        auto i = a.items().begin();
        auto j = b.items().begin();
        // Walking both objects in step makes a different key order count as a difference, even
        // with the same members.
        for (; i != a.items().end(); ++i, ++j)
            if (i.key() != j.key() || !identical(i.value(), j.value()))
                return false;
        return true;
    }
    case Json::value_t::array:
        if (a.size() != b.size())
            return false;
        for (size_t k = 0; k < a.size(); ++k)
            if (!identical(a[k], b[k]))
                return false;
        return true;
    case Json::value_t::number_float: {
        const double x = a.get<double>();
        const double y = b.get<double>();
        // Comparing bytes tells -0.0 from 0.0, which == on doubles would not.
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    default:
        return a == b;
    }
}

// The reference has no nesting limit while the parser gets 512, so a valid text nested deeper than
// that would be reported as a difference and does not belong here.
void expectSameAsReference(std::string_view text)
{
    const std::optional<Json> ours = parseJsonText(text, 512);
    const std::optional<Json> theirs = reference(text);
    // On failure this leaves only this function, not the calling test. It also guards the
    // dereference of theirs below.
    ASSERT_EQ(ours.has_value(), theirs.has_value()) << "text: " << text;
    if (ours)
        EXPECT_TRUE(identical(*ours, *theirs))
            << "text: " << text << "\nours:   " << ours->dump() << "\ntheirs: " << theirs->dump();
}

TEST(JsonParser, EdgeCasesAgreeWithTheReferenceParser)
{
    // No expected results are listed, as the reference decides them. Several numbers sit on a
    // boundary: 18446744073709551615 is the largest unsigned 64-bit value and the next one up
    // reads as a double; 2e-324 rounds to zero while 3e-324 rounds up to the smallest double;
    // 1.7976931348623159e308 is just too large. Among the strings are overlong UTF-8 (C0 80), an
    // encoded surrogate (ED A0 80) and a code point above U+10FFFF (F4 90 80 80).
    const char* const cases[] = {
        // documents and whitespace
        "", " ", "null", " \t\r\n true \n", "false", "nul", "truex", "[]", "{}", "[ ]", "{ }", "[1,]", "[,1]",
        "{\"a\":1,}", "{\"a\" 1}", "{1:2}", "[1 2]", "[1]]", "[[1]", "\"a\" \"b\"", "\v1", "\f1",
        "\xEF\xBB\xBF[1]", "\xEF\xBB[1]", "\xEF\xBB\xBF", " \xEF\xBB\xBF 1", "/* c */ 1", "1 // c",
        // numbers
        "0", "-0", "01", "-01", "1.", ".5", "-", "+1", "1e", "1e+", "1E-2", "1e5", "-0.0", "0e0", "1.5e308",
        "18446744073709551615", "18446744073709551616", "-9223372036854775808", "-9223372036854775809",
        "9223372036854775807", "9223372036854775808", "123456789012345678901234567890", "1e400", "-1e400",
        "1e-400", "-1e-400", "2e-324", "3e-324", "4.9e-324", "1.7976931348623157e308", "1.7976931348623159e308",
        "0.000000000000000000000000000001e-300", "100000000000000000000e300", "0e999999999999", "1e999999999999",
        "1e-999999999999", "0.1", "1.000000000000000000000000000001", "[1.5,-2,3e2]", "Infinity", "NaN",
        // strings
        "\"\"", "\"abc\"", "\"a\\\"b\"", "\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\x\"", "\"\\u0041\"", "\"\\u00e9\"",
        "\"\\u0000\"", "\"\\uD83D\\uDE00\"", "\"\\uD83D\"", "\"\\uDE00\"", "\"\\uD83Dx\"", "\"\\uD83D\\u0041\"",
        "\"\\u12\"", "\"\\uZZZZ\"", "\"\\uabcd\\uABCD\"", "\"abc", "\"a\nb\"", "\"a\tb\"", "\"\x7f\"",
        "\"\xC3\xA9\"", "\"\xC3\"", "\"\xC0\x80\"", "\"\xE0\x80\x80\"", "\"\xE0\xA0\x80\"", "\"\xED\xA0\x80\"",
        "\"\xED\x9F\xBF\"", "\"\xF0\x90\x80\x80\"", "\"\xF4\x8F\xBF\xBF\"", "\"\xF4\x90\x80\x80\"", "\"\xF5\x80\"",
        "\"\xFF\"", "\"\x80\"", "\"\xE2\x82\"", "\"12345678\\n12345678\"", "\"1234567\"\"",
        // objects
        "{\"a\":1,\"b\":2,\"a\":3}", "{\"\":null}", "{\"a\":{\"a\":[{}]}}", "{\"a\":1 , \"b\" : [ ] }",
        "{\"k\":1,\"k\":{\"x\":1},\"k\":[2]}"};
    // Each pointer becomes a view that ends at its first NUL, so texts containing one cannot go in
    // the table and follow with explicit lengths.
    for (const char* text : cases)
        expectSameAsReference(text);

    // A NUL byte does not end the text early.
    EXPECT_FALSE(parseJsonText(std::string_view("1\0", 2), 512));
    // 3 bytes of array, the NUL and 7 more make 11; without the length the view would stop after
    // the bracket and the text would be valid.
    EXPECT_FALSE(parseJsonText(std::string_view("[1]\0garbage", 11), 512));
    // Inside a string a NUL is invalid as well; the length of 4 counts both quotes.
    expectSameAsReference(std::string_view("\"a\0\"", 4));
}

TEST(JsonParser, AnEscapedSurrogateWithoutItsPartnerReadsAsTheReplacementCharacter)
{
    // U+FFFD as UTF-8. The inputs below are raw strings, so their backslashes reach the parser as
    // escapes, while the expected values are the decoded bytes.
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        const char* text;
        std::string expected;
    } cases[] = {
        {R"("\ud800")", fffd},
        {R"("\uDC00")", fffd},
        {R"("a\ud800b")", "a" + fffd + "b"},
        {R"("\ud800\u0041")", fffd + "A"},                      // the next escape is read on its own
        {R"("\ud800\ud800\udc00")", fffd + "\xF0\x90\x80\x80"}, // the second one has its partner
        {R"("\udc00\ud800")", fffd + fffd},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        const std::optional<Json> parsed = parseJsonText(c.text, 512);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->get<std::string>(), c.expected) << c.text;
    }
    // A broken escape after a high surrogate is still an error.
    EXPECT_FALSE(parseJsonText(R"("\ud800\uZZZZ")", 512));
    // Only two digits stand before the closing quote.
    EXPECT_FALSE(parseJsonText(R"("\ud800\u12")", 512));
}

TEST(JsonParser, RefusesNestingBeyondTheLimitAndKeepsRepeatedKeysInPlace)
{
    const auto nested = [](int depth, char open, const std::string& inner, char close) {
        return std::string(size_t(depth), open) + inner + std::string(size_t(depth), close);
    };
    // The limit counts open containers, and exactly as many as the limit are still accepted.
    EXPECT_TRUE(parseJsonText(nested(512, '[', "1", ']'), 512));
    EXPECT_FALSE(parseJsonText(nested(513, '[', "1", ']'), 512));
    // An empty array counts as a level too: three around it make four, and four around it make
    // five.
    EXPECT_TRUE(parseJsonText(nested(3, '[', "[]", ']'), 4));
    EXPECT_FALSE(parseJsonText(nested(4, '[', "[]", ']'), 4));
    std::string objects;
    // Objects count towards the limit like arrays. This text is closed properly, so its depth
    // alone makes it invalid.
    for (int i = 0; i < 600; ++i)
        objects += "{\"a\":";
    objects += "1" + std::string(600, '}');
    EXPECT_FALSE(parseJsonText(objects, 512));
    // Never closed, so no limit would make it valid; the parser must still return an answer rather
    // than run out of stack.
    EXPECT_FALSE(parseJsonText(std::string(100000, '['), 512));

    // Past the scanned first keys the index finds a repeated key too.
    std::string many = "{";
    for (int i = 0; i < 40; ++i)
        many += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    // k3 and k39 are already there and new is not, so 40 keys become 41. The last value wins but
    // the key keeps its first place.
    many += "\"k3\":\"again\",\"k39\":true,\"new\":null}";
    expectSameAsReference(many);
    const Json parsed = *parseJsonText(many, 512);
    EXPECT_EQ(parsed.size(), 41u);
    EXPECT_EQ(parsed.items().begin().key(), "k0");
    EXPECT_EQ(parsed["k3"], "again");
}

// Random documents, written compactly or with random spacing, then damaged.
class Generator {
public:
    // Every choice draws from this one engine, so a seed repeats the same run with the same
    // standard library, and an added or removed draw changes all that follows.
    explicit Generator(uint32_t seed) : m_random(seed) {}

    std::string document()
    {
        std::string out;
        value(out, 0);
        return out;
    }

    // Makes one to three edits to its own copy. The result may still be valid, which is fine
    // because the caller only compares the two parsers.
    std::string damaged(std::string text)
    {
        const int edits = pick(1, 3);
        // Stops once a cut or erase has left nothing, as pick would then get a range from 0 to -1.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = size_t(pick(0, int(text.size()) - 1));
            switch (pick(0, 3)) {
            case 0:
                text[at] = char(pick(0, 255));
                break;
            case 1:
                text.erase(at, 1);
                break;
            case 2:
                // The literal has 16 characters, so index 16 is its terminating NUL and that byte
                // gets inserted as well.
                text.insert(at, 1, "{}[]\",:\\0-.eE \x80\xC3"[pick(0, 16)]);
                break;
            default:
                // Keeps the bytes before the position, which can split an escape or a UTF-8
                // character.
                text.resize(at);
                break;
            }
        }
        return text;
    }

private:
    // Both ends are included, so an array index needs the size minus one.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    void space(std::string& out)
    {
        if (pick(0, 3) == 0)
            out += " \t\n\r"[pick(0, 3)];
    }

    void string(std::string& out)
    {
        // Each piece is a whole escape or whole characters, so they can be joined in any order and
        // stay valid. Lone surrogates therefore arise only through damage.
        static const char* const pieces[] = {"a",
                                             "Z",
                                             "0",
                                             " ",
                                             "\\\"",
                                             "\\\\",
                                             "\\/",
                                             "\\n",
                                             "\\t",
                                             "\\b",
                                             "\\f",
                                             "\\r",
                                             "\\u0041",
                                             "\\u00e9",
                                             "\\u0000",
                                             "\\u001f",
                                             "\\uD83D\\uDE00",
                                             "\xC3\xA9",
                                             "\xE2\x82\xAC",
                                             "\xF0\x9F\x98\x80",
                                             "\x7F",
                                             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef",
                                             "+/=="};
        out += '"';
        const int count = pick(0, 12);
        for (int i = 0; i < count; ++i)
            out += pieces[pick(0, int(std::size(pieces)) - 1)];
        out += '"';
    }

    void number(std::string& out)
    {
        static const char* const fixed[] = {"0",
                                            "-0",
                                            "1e400",
                                            "-1e-400",
                                            "18446744073709551616",
                                            "-9223372036854775809",
                                            "4.9e-324",
                                            "2.5e-324",
                                            "1.7976931348623157e308"};
        if (pick(0, 5) == 0) {
            out += fixed[pick(0, int(std::size(fixed)) - 1)];
            return;
        }
        if (pick(0, 2) == 0)
            out += '-';
        // Starting with 1 to 9 avoids a leading zero, which JSON forbids. Up to 22 more digits
        // take integers well past 64 bits.
        out += char('1' + pick(0, 8));
        for (int i = pick(0, 22); i > 0; --i)
            out += char('0' + pick(0, 9));
        if (pick(0, 2) == 0) {
            out += '.';
            for (int i = pick(1, 20); i > 0; --i)
                out += char('0' + pick(0, 9));
        }
        if (pick(0, 3) == 0) {
            out += "eE"[pick(0, 1)];
            if (pick(0, 1))
                out += "+-"[pick(0, 1)];
            // Exponents up to 330 reach beyond a double at both ends; one that overflows makes the
            // whole document invalid.
            out += std::to_string(pick(0, 330));
        }
    }

    void value(std::string& out, int depth)
    {
        space(out);
        // Below depth 5 only strings, numbers and literals are chosen, which ends the recursion:
        // containers open at depths 0 to 5, six levels at most.
        const int kind = depth > 5 ? pick(2, 6) : pick(0, 6);
        switch (kind) {
        case 0:
        case 1: {
            const bool object = kind == 0;
            out += object ? '{' : '[';
            const int count = pick(0, 5);
            for (int i = 0; i < count; ++i) {
                if (i)
                    out += ',';
                if (object) {
                    space(out);
                    // A fixed key in about a quarter of the members makes repeated keys common
                    // within one object.
                    if (pick(0, 3) == 0)
                        out += "\"k\"";
                    else
                        string(out);
                    space(out);
                    out += ':';
                }
                value(out, depth + 1);
            }
            space(out);
            out += object ? '}' : ']';
            break;
        }
        case 2:
        case 3:
            string(out);
            break;
        case 4:
        case 5:
            number(out);
            break;
        default:
            // True has one chance in three, and the other two share the rest equally.
            out += pick(0, 2) == 0 ? "true" : pick(0, 1) ? "false" : "null";
            break;
        }
        space(out);
    }

    std::mt19937 m_random;
};

TEST(JsonParser, GeneratedAndDamagedDocumentsAgreeWithTheReferenceParser)
{
    Generator generator(20261216);
    int valid = 0;
    for (int i = 0; i < 4000; ++i) {
        const std::string text = generator.document();
        expectSameAsReference(text);
        valid += reference(text).has_value();
        expectSameAsReference(generator.damaged(text));
        // A failed ASSERT in the helper does not end this loop; without this check one fault could
        // print thousands of texts.
        if (::testing::Test::HasFailure())
            return;
    }
    // The generator mostly writes valid documents, so both paths are covered.
    EXPECT_GT(valid, 3000);
}

TEST(JsonParser, ReadsLongStringsWhole)
{
    std::string base64(3 * 1024 * 1024 + 5, 'A');
    for (size_t i = 0; i < base64.size(); i += 7)
        base64[i] = "+/09az="[i % 7];
    // The escape and the two-byte character come after more than three million plain bytes, so the
    // parser must go on correctly after the long run.
    const std::string text = "[{\"b\":\"" + base64 + "\\n\xC3\xA9\"}]";
    const std::optional<Json> parsed = parseJsonText(text, 512);
    ASSERT_TRUE(parsed);
    EXPECT_EQ((*parsed)[0]["b"].get_ref<const std::string&>(), base64 + "\n\xC3\xA9");
}

} // namespace
