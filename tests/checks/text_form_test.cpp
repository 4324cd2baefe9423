// Text forms of values as failed checks show them.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include <flatland/check.hpp>
#include <flatland/optional_ref.hpp>
#include <flatland/text_form.hpp>

#include "support/capture_failure.hpp"

// Stands for a library whose namespace is not ours to extend: its types get their forms from
// TextForm specialisations.
namespace vendor {
// Has no write_text_form of its own, so rows that show it, alone or inside an optional or a
// vector, depend on the TextForm specialisation below.
struct Meters {
    double value;
};
// Without the specialisation below, an enum takes the built-in form of type name and number, as
// Colour does further down: Fast would read "Mode(1)".
enum class Mode { Slow, Fast };
}  // namespace vendor

// An explicit specialisation has to be declared before the first use that would instantiate the
// primary template, so both of them stand ahead of the tests.
template <>
struct flatland::core::TextForm<vendor::Meters> {
    // Appends to out and leaves what is already there, because out may hold the start of an
    // enclosing value, such as "[1 m, " when the second element of a vector is written.
    static void write(std::string& out, const vendor::Meters& length) {
        // Going through append_text_form gives the number the same form as a bare double: 3.5
        // becomes "3.5" and 1.0 becomes "1", so the results are "3.5 m" and "1 m".
        append_text_form(out, length.value);
        out += " m";
    }
};

template <>
struct flatland::core::TextForm<vendor::Mode> {
    static void write(std::string& out, vendor::Mode mode) {
        // The conditional binds looser than ==, and += loosest of them, so the comparison picks
        // the text that is appended. A value other than Fast reads "Mode::Slow".
        out += mode == vendor::Mode::Fast ? "Mode::Fast" : "Mode::Slow";
    }
};

namespace {

using flatland::core::OptionalRef;
using flatland::core::text_form;

struct Point {
    std::int64_t x;
    std::int64_t y;
    bool operator==(const Point&) const = default;
};
// Stands in the same namespace as Point, where argument-dependent lookup can find it from inside
// the library.
void write_text_form(std::string& out, const Point& p) {
    // The order of the field calls is the order in the text, and finish comes last to complete it:
    // Point{1, -2} gives "Point { x: 1, y: -2 }".
    flatland::core::RecordForm(out, "Point").field("x", p.x).field("y", p.y).finish();
}

struct Unit {};
void write_text_form(std::string& out, const Unit&) {
    // With no field call before finish, the name stands alone, without braces.
    flatland::core::RecordForm(out, "Unit").finish();
}

TEST(TextForm, BuiltInForms) {
    int value = 1337;
    const int* absent = nullptr;
    (void)absent;
    EXPECT_EQ(text_form(0), "0");
    EXPECT_EQ(text_form(-42), "-42");
    // The lowest 64-bit value has no positive counterpart, so a writer that negated it before
    // printing digits would overflow.
    EXPECT_EQ(text_form(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    // Lies above the signed 64-bit range; a conversion to a signed type on the way would turn it
    // into -1.
    EXPECT_EQ(text_form(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
    // std::uint8_t is a character type on the usual platforms, so this row pins that it reads as a
    // number and not as a quoted character.
    EXPECT_EQ(text_form(std::uint8_t{255}), "255");
    EXPECT_EQ(text_form(true), "true");
    EXPECT_EQ(text_form(0.5f), "0.5");
    EXPECT_EQ(text_form(std::optional<int>(1337)), "Some(1337)");
    EXPECT_EQ(text_form(std::optional<int>()), "None");
    EXPECT_EQ(text_form(std::nullopt), "None");
    EXPECT_EQ(text_form(OptionalRef<int>(value)), "Some(1337)");
    EXPECT_EQ(text_form(OptionalRef<const int>()), "None");
    // The outer optional holds a value, which is itself empty. The two levels must stay distinct:
    // "None" alone would mean that the outer one is empty.
    EXPECT_EQ(text_form(std::optional<std::optional<int>>(std::optional<int>())), "Some(None)");
    // Covers the kinds of escape together: quote and backslash get a backslash, newline its short
    // form, and the control character 0x1b, which has no short form here, its code in braces.
    EXPECT_EQ(text_form(std::string("a\"b\\c\n\x1b")), "\"a\\\"b\\\\c\\n\\u{1b}\"");
}

TEST(TextForm, RecordsListTheirFieldsInOrder) {
    EXPECT_EQ(text_form(Point{1, -2}), "Point { x: 1, y: -2 }");
    EXPECT_EQ(text_form(Unit{}), "Unit");
    EXPECT_EQ(text_form(std::optional<Point>(Point{3, 4})), "Some(Point { x: 3, y: 4 })");
}

TEST(OptionalRefTest, ComparesValuesNotAddresses) {
    int a = 5;
    int b = 5;
    int c = 6;
    // a and b are separate variables that both hold 5, so a comparison of addresses would fail
    // here.
    EXPECT_EQ(OptionalRef<int>(a), OptionalRef<int>(b));
    EXPECT_NE(OptionalRef<int>(a), OptionalRef<int>(c));
    EXPECT_NE(OptionalRef<int>(a), OptionalRef<int>());
    // Two absent references are equal even though their element types differ in const.
    EXPECT_EQ(OptionalRef<int>(), OptionalRef<const int>());
    EXPECT_EQ(OptionalRef<int>(a), std::optional<int>(5));
    // Absent against present is unequal in mixed comparisons too; the 5 on the right is not
    // compared with anything.
    EXPECT_NE(OptionalRef<int>(), std::optional<int>(5));
    EXPECT_EQ(OptionalRef<int>(), std::nullopt);
}

TEST(OptionalRefTest, UnwrappingAnAbsentValueFails) {
    int value = 9;
    // Equal addresses show that unwrapping yields a reference to value itself; a copy would have
    // another address.
    EXPECT_EQ(&FLATLAND_UNWRAP(OptionalRef<int>(value)), &value);
    const auto failure =
        flatland::testing::capture_failure([] { (void)FLATLAND_UNWRAP(std::optional<int>()); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, flatland::core::absent_value_message);
    // Searching backwards from position 0 can match only at the very start, so the result is 0
    // when the source at the reported position begins with the macro call, and npos otherwise.
    EXPECT_EQ(
        flatland::testing::source_at(*failure).rfind("FLATLAND_UNWRAP(std::optional<int>())", 0),
        0u);
}

// One row per value: its text form as produced, and as it should read.
struct FormCase {
    // Holds its own string, filled while the table is being built, so temporaries passed to
    // text_form may be gone by the time the rows are compared.
    std::string actual;
    std::string expected;
};

// Uses EXPECT_EQ, so a wrong row does not hide the ones after it.
void expect_forms(const std::vector<FormCase>& cases) {
    for (std::size_t row = 0; row < cases.size(); ++row) {
        // Rows count from 0 in table order: "row 2" is the third entry. Inserting a row shifts the
        // numbers of those that follow.
        EXPECT_EQ(cases[row].actual, cases[row].expected) << "row " << row;
    }
}

// The form an address should have, worked out without the code under test.
std::string address_of(const volatile void* pointer) {
    // Streaming the pointer directly would leave its spelling to the standard library. As an
    // integer in hex it has lower-case digits and no padding, so address 255 gives "0xff". Null
    // would give "0x0", which is why null rows expect the literal "nullptr" instead.
    std::ostringstream text;
    text << "0x" << std::hex << reinterpret_cast<std::uintptr_t>(pointer);
    return text.str();
}

TEST(TextForm, SequencesMapsSetsAndTuples) {
    // Passed to text_form as an array, with its length in the type; as a plain int pointer it
    // would show an address.
    const int c_array[3] = {1, 2, 3};
    const int nested[2][2] = {{1, 2}, {3, 4}};
    // Ordered containers list their elements in key order, not as inserted: keys "k" and "j" come
    // out as "j", "k", and the set {2, 1} as "{1, 2}". The unordered containers hold a single
    // element each, because their iteration order is unspecified and a longer expected text could
    // fail on another library.
    expect_forms({
        {text_form(std::vector<int>{1, 2, 3}), "[1, 2, 3]"},
        {text_form(std::vector<int>{}), "[]"},
        // Tuple-like too, but a range first.
        {text_form(std::array<int, 3>{1, 2, 3}), "[1, 2, 3]"},
        {text_form(c_array), "[1, 2, 3]"},
        {text_form(nested), "[[1, 2], [3, 4]]"},
        {text_form(std::span<const int>(c_array).subspan(1)), "[2, 3]"},
        {text_form(std::list<std::string>{"a", "b"}), "[\"a\", \"b\"]"},
        // Elements that are proxies, not bools.
        {text_form(std::vector<bool>{true, false}), "[true, false]"},
        {text_form(std::map<std::string, int>{{"k", 1}, {"j", 2}}), "{\"j\": 2, \"k\": 1}"},
        {text_form(std::map<int, std::vector<int>>{{1, {2, 3}}, {4, {}}}), "{1: [2, 3], 4: []}"},
        {text_form(std::unordered_map<std::string, int>{{"k", 1}}), "{\"k\": 1}"},
        {text_form(std::map<int, int>{}), "{}"},
        {text_form(std::set<int>{2, 1}), "{1, 2}"},
        {text_form(std::unordered_set<std::string>{"s"}), "{\"s\"}"},
        {text_form(std::set<int>{}), "{}"},
        // Pairs in a sequence make no map.
        {text_form(std::vector<std::pair<int, char>>{{1, 'a'}}), "[(1, 'a')]"},
        {text_form(std::pair<int, const char*>(1, "p")), "(1, \"p\")"},
        {text_form(std::tuple<int, char, double>(1, 'c', 0.5)), "(1, 'c', 0.5)"},
        {text_form(std::tuple<>()), "()"},
        {text_form(std::tuple<std::optional<int>, std::vector<int>>(std::nullopt, {7})),
         "(None, [7])"},
        {text_form(std::vector<std::optional<int>>{1, std::nullopt}), "[Some(1), None]"},
    });
}

TEST(TextForm, TextAndCharactersAreQuoted) {
    // Has the type const char*, so its row checks a null C string rather than the nullptr literal,
    // which has a type of its own.
    const char* const absent = nullptr;
    // Two letters followed by six NULs. Shown both as an array and through a pointer, it must stop
    // after "ab" either way.
    char buffer[8] = "ab";
    // Brace initialisation adds no terminator. It may only be passed as an array, whose length
    // bounds the read; through a pointer the search for a NUL would run past the end.
    const char unterminated[2] = {'h', 'i'};
    // Text that cannot be decoded keeps its raw value as \x{..}: the lone byte e9 is no complete
    // UTF-8 sequence, and d800 is half a surrogate pair. The pair for U+1F600 is joined and
    // written as the four UTF-8 bytes f0 9f 98 80. Wide kinds keep the prefix of their literal,
    // and the string built with length 3 shows its inner NUL as \0 instead of ending there.
    expect_forms({
        {text_form(std::string_view("say \"hi\"")), "\"say \\\"hi\\\"\""},
        {text_form(std::string("a\0b", 3)), "\"a\\0b\""},
        {text_form(std::string("tab\there\\")), "\"tab\\there\\\\\""},
        // UTF-8 passes through.
        {text_form(std::string("d\xc3\xa9j\xc3\xa0")), "\"d\xc3\xa9j\xc3\xa0\""},
        {text_form("literal"), "\"literal\""},
        {text_form(static_cast<const char*>("pointer")), "\"pointer\""},
        {text_form(absent), "nullptr"},
        {text_form(static_cast<char*>(buffer)), "\"ab\""},
        // A buffer ends at its first NUL, or at its end when it has none.
        {text_form(buffer), "\"ab\""},
        {text_form(unterminated), "\"hi\""},
        {text_form('a'), "'a'"},
        {text_form('\n'), "'\\n'"},
        {text_form('\''), "'\\''"},
        {text_form('\x1b'), "'\\u{1b}'"},
        {text_form('\xe9'), "'\\x{e9}'"},
        {text_form(u8"\u00e9"), "u8\"\xc3\xa9\""},
        {text_form(std::u16string(u"x\U0001F600")), "u\"x\xf0\x9f\x98\x80\""},
        {text_form(std::u16string(1, char16_t{0xd800})), "u\"\\x{d800}\""},
        {text_form(U"\u00e9\n"), "U\"\xc3\xa9\\n\""},
        {text_form(std::wstring_view(L"w\"")), "L\"w\\\"\""},
    });
}

TEST(TextForm, PointersShowAddressesNeverPointees) {
    int value = 7;
    const int* const null = nullptr;
    const auto unique = std::make_unique<int>(1);
    const std::shared_ptr<int> shared = std::make_shared<int>(2);
    const std::weak_ptr<int> observer = shared;
    // The temporary shared_ptr is the only owner and dies at the end of this declaration, so the
    // int is already gone and the weak pointer has expired.
    std::weak_ptr<int> expired = std::make_shared<int>(3);
    // Would read as the text "h" if it were taken for a C string.
    const unsigned char bytes[2] = {'h', 0};
    // Addresses differ from run to run, so the expected side comes from address_of on the same
    // object. The smart pointers are compared through get(), and the weak pointer through the
    // shared one that keeps its object alive.
    expect_forms({
        {text_form(&value), address_of(&value)},
        {text_form(static_cast<const void*>(&value)), address_of(&value)},
        {text_form(null), "nullptr"},
        {text_form(nullptr), "nullptr"},
        // Bytes are no characters: an unsigned char pointer is an address.
        {text_form(&bytes[0]), address_of(&bytes[0])},
        {text_form(unique), address_of(unique.get())},
        {text_form(std::unique_ptr<int>()), "nullptr"},
        {text_form(std::unique_ptr<int[]>(nullptr)), "nullptr"},
        {text_form(shared), address_of(shared.get())},
        {text_form(std::shared_ptr<int>()), "nullptr"},
        {text_form(observer), address_of(shared.get())},
        {text_form(expired), "nullptr"},
        {text_form(std::vector<const int*>{&value, nullptr}),
         "[" + address_of(&value) + ", nullptr]"},
    });
}

TEST(TextForm, DurationsCarryTheirUnit) {
    using namespace std::chrono_literals;
    // The count is shown as stored, without conversion: two ticks of 3/2 s read "2[3/2]s", not 3
    // s. A period without a unit name goes in brackets, and a denominator of 1 is dropped, so a
    // week, 7 * 24 * 3600 = 604800 seconds, reads "1[604800]s". Floating counts keep their
    // fraction.
    expect_forms({
        {text_form(5ms), "5ms"},
        {text_form(std::chrono::nanoseconds(-5)), "-5ns"},
        {text_form(std::chrono::microseconds(7)), "7us"},
        {text_form(std::chrono::seconds(3)), "3s"},
        {text_form(std::chrono::minutes(1)), "1min"},
        {text_form(2h), "2h"},
        {text_form(std::chrono::days(1)), "1d"},
        {text_form(std::chrono::duration<double>(1.5)), "1.5s"},
        {text_form(std::chrono::duration<float, std::milli>(0.25f)), "0.25ms"},
        {text_form(std::chrono::duration<int, std::deci>(4)), "4ds"},
        {text_form(std::chrono::duration<int, std::kilo>(4)), "4ks"},
        {text_form(std::chrono::duration<int, std::atto>(4)), "4as"},
        {text_form(std::chrono::duration<int, std::exa>(4)), "4Es"},
        // Ratios without a name of their own.
        {text_form(std::chrono::duration<int, std::ratio<1, 3>>(7)), "7[1/3]s"},
        {text_form(std::chrono::weeks(1)), "1[604800]s"},
        {text_form(std::chrono::duration<long, std::ratio<3, 2>>(2)), "2[3/2]s"},
        {text_form(std::vector<std::chrono::seconds>{1s, 2s}), "[1s, 2s]"},
    });
}

// Leaves 1 without an enumerator, so Green shows that the number is the value and not the position
// in the list.
enum class Colour { Red, Green = 2 };
enum Fruit { Apple, Pear };
// The underlying type is a signed character type at its lowest value; the form has to widen it to
// a number with its sign.
enum class Level : std::int8_t { Lowest = -128 };
// The value of 'a' is 97 in ASCII, and that number is expected rather than a quoted letter.
enum class Letter : char { A = 'a' };
enum { Unnamed = 7 };

template <class T>
struct Holder {
    // Nested in a template, so its full name contains Holder<long> and a scope; only "Kind" may
    // remain.
    enum Kind { Big = 3 };
};

TEST(TextForm, EnumsShowTheirTypeAndUnderlyingValue) {
    // A local type's full name also mentions the enclosing function, which the form must leave
    // out.
    enum class Local { One = 1 };
    // Because the number is shown and not the enumerator's name, values outside the list work too:
    // the underlying type of Colour is fixed as int, so casting 9 to it is valid and reads
    // "Colour(9)".
    expect_forms({
        {text_form(Colour::Green), "Colour(2)"},
        {text_form(static_cast<Colour>(9)), "Colour(9)"},
        {text_form(Pear), "Fruit(1)"},
        {text_form(Level::Lowest), "Level(-128)"},
        // A number, even over char.
        {text_form(Letter::A), "Letter(97)"},
        {text_form(Holder<long>::Big), "Kind(3)"},
        {text_form(Local::One), "Local(1)"},
        {text_form(std::byte{255}), "byte(255)"},
        {text_form(Unnamed), "<unnamed enum>(7)"},
    });
}

// Its copy throws, which leaves a variant that was taking it in valueless.
struct Explosive {
    // Needed because declaring the copy constructor suppresses the implicit default one, and the
    // test has to create a source object.
    Explosive() = default;
    // Declaring it also suppresses the implicit move constructor, so there is no way to transfer
    // the object without throwing.
    Explosive(const Explosive&) { throw std::runtime_error("copy"); }
};

TEST(TextForm, VariantsErrorCodesAndPaths) {
    // Starts out holding the first alternative, an int of 0.
    std::variant<int, Explosive> valueless;
    try {
        const Explosive source;
        // The copy throws while the variant is changing its alternative, after which it may be
        // left holding neither. The source is an lvalue, so it is the throwing constructor that
        // runs.
        valueless.emplace<Explosive>(source);
    } catch (const std::runtime_error&) {
    }
    // The standard allows the valueless state after a throwing emplace but does not demand it, so
    // the state is confirmed before its form is expected.
    ASSERT_TRUE(valueless.valueless_by_exception());
    // A variant reads as its active alternative alone, with no index or type around it. A path is
    // a range whose elements are paths again, so it has to be treated as text before the range
    // form applies. The messages in the error code rows come from the platform's C library.
    expect_forms({
        {text_form(std::variant<int, std::string>(3)), "3"},
        {text_form(std::variant<int, std::string>("x")), "\"x\""},
        {text_form(std::variant<std::monostate, int>()), "monostate{}"},
        {text_form(valueless), "valueless_by_exception"},
        {text_form(std::optional<std::variant<int, char>>('c')), "Some('c')"},
        {text_form(std::make_error_code(std::errc::no_such_file_or_directory)),
         "generic:2 (No such file or directory)"},
        {text_form(std::error_code()), "system:0 (Success)"},
        {text_form(std::filesystem::path("/tmp/x")), "\"/tmp/x\""},
        {text_form(std::filesystem::path("a \"b\"/c")), "\"a \\\"b\\\"/c\""},
        {text_form(std::filesystem::path()), "\"\""},
    });
}

// Types without a form of their own; byte members keep the bytes free of padding and of the
// machine's byte order.
struct Opaque {
    // Two single bytes with no padding between them: {10, 255} must read "0a ff", in declaration
    // order and with two hex digits for each byte.
    std::uint8_t a;
    std::uint8_t b;
    // Lets the equality check below compare two Opaque values; it has no part in how they are
    // shown.
    bool operator==(const Opaque&) const = default;
};
struct Large {
    // Longer than the 32 bytes that a form shows, so that the cut and its "..." can be checked.
    std::uint8_t bytes[40];
};
// An object of an empty class still occupies at least one byte, but that byte carries no value,
// and the expected form shows none.
struct Empty {};
// Variadic: g++ spells out default arguments of the standard templates given to it.
template <class... T>
struct Tagged {
    // The rows give it different values, so the hex byte also tells them apart: 11 reads "0b".
    std::uint8_t tag;
};
template <auto Value>
struct Sized {
    // Sized takes a value as its template argument. Compilers may spell that with a suffix or a
    // cast, so 3u and -3L are expected as plain 3 and -3.
    std::uint8_t size;
};

TEST(TextForm, TypesWithoutAFormShowTheirNameAndBytes) {
    // Declared inside the test body, so its full name includes the function; the form keeps
    // "Local", also as an argument of Tagged.
    struct Local {
        std::uint8_t value;
    };
    // Has no name to print, so a fixed placeholder is expected in its place.
    struct {
        std::uint8_t value;
    } unnamed{4};
    std::uint8_t captured = 3;
    // Captures by copy, so the closure object holds the byte 3, which shows as "03".
    const auto lambda = [captured] { return captured; };
    // The empty braces zero all 40 bytes, which makes the expected text fully determined.
    Large large{};
    large.bytes[0] = 0xff;
    // Index 31 is the last byte shown. With 0xff at the front and 0x1f here, a limit one too short
    // or too long changes the text; bytes 32 to 39 are replaced by "...".
    large.bytes[31] = 0x1f;
    // Names are the same whichever compiler spelled them, without their scopes.
    expect_forms({
        {text_form(Opaque{10, 255}), "Opaque{0a ff}"},
        {text_form(large),
         "Large{ff 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 1f ...}"},
        {text_form(Empty{}), "Empty{}"},
        {text_form(Local{5}), "Local{05}"},
        {text_form(Tagged<long>{1}), "Tagged<long>{01}"},
        {text_form(Tagged<std::vector<std::string>>{2}), "Tagged<vector<basic_string<char>>>{02}"},
        {text_form(Tagged<std::map<Opaque, unsigned long long>>{3}),
         "Tagged<map<Opaque, unsigned long long>>{03}"},
        {text_form(Tagged<std::string, std::set<int, std::greater<int>>>{11}),
         "Tagged<basic_string<char>, set<int, greater<int>>>{0b}"},
        {text_form(Tagged<const short unsigned*>{4}), "Tagged<const unsigned short*>{04}"},
        {text_form(Tagged<Local>{5}), "Tagged<Local>{05}"},
        // A scope after a qualifier goes alone; a pointer to member keeps its class.
        {text_form(Tagged<const Opaque*>{9}), "Tagged<const Opaque*>{09}"},
        {text_form(Tagged<std::uint8_t Opaque::*>{10}), "Tagged<unsigned char Opaque::*>{0a}"},
        {text_form(Tagged<int (*)(long double&)>{6}), "Tagged<int(*)(long double&)>{06}"},
        {text_form(Sized<3u>{7}), "Sized<3>{07}"},
        {text_form(Sized<-3L>{8}), "Sized<-3>{08}"},
        {text_form(unnamed), "<unnamed struct>{04}"},
        {text_form(lambda), "<lambda>{03}"},
        {text_form(std::vector<Opaque>{{1, 2}}), "[Opaque{01 02}]"},
    });
}

// A range with a form of its own.
struct Bag {
    std::vector<int> items;
    // With begin and end Bag is a range, so without its own write_text_form it would be shown as a
    // list, "[1, 2]".
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }
};
void write_text_form(std::string& out, const Bag& bag) {
    out += "Bag of ";
    // Writes the number of items and not the items, so the result cannot be mistaken for the
    // built-in range form.
    flatland::core::append_text_form(out, bag.items.size());
}

struct Polygon {
    std::string name;
    std::vector<Point> corners;
    // Combines a built-in form with a specialised one: a present side reads "Some(1 m)" and an
    // absent one "None".
    std::optional<vendor::Meters> side;
};
// Names only its direct fields; the forms of the corners and the side are found by field, which is
// what the nested rows below check.
void write_text_form(std::string& out, const Polygon& polygon) {
    flatland::core::RecordForm(out, "Polygon")
        .field("name", polygon.name)
        .field("corners", polygon.corners)
        .field("side", polygon.side)
        .finish();
}

TEST(TextForm, OwnFormsWinOverBuiltInOnesAndNest) {
    // Each own form is tried alone and inside a container, pair, optional or record, since a
    // nested value must be resolved the same way as one at the top.
    expect_forms({
        {text_form(Bag{{1, 2}}), "Bag of 2"},
        {text_form(vendor::Meters{3.5}), "3.5 m"},
        {text_form(vendor::Mode::Fast), "Mode::Fast"},
        {text_form(std::vector<Point>{{1, 2}, {3, 4}}),
         "[Point { x: 1, y: 2 }, Point { x: 3, y: 4 }]"},
        {text_form(std::map<std::string, Point>{{"o", {0, 0}}}), "{\"o\": Point { x: 0, y: 0 }}"},
        {text_form(std::pair<Bag, vendor::Mode>(Bag{{}}, vendor::Mode::Slow)),
         "(Bag of 0, Mode::Slow)"},
        {text_form(std::vector<std::vector<vendor::Meters>>{{{1}, {2}}, {}}), "[[1 m, 2 m], []]"},
        {text_form(Polygon{"tri", {{0, 0}, {1, 0}}, vendor::Meters{1}}),
         "Polygon { name: \"tri\", corners: [Point { x: 0, y: 0 }, Point { x: 1, y: 0 }], "
         "side: Some(1 m) }"},
        {text_form(std::optional<Polygon>(Polygon{"none", {}, std::nullopt})),
         "Some(Polygon { name: \"none\", corners: [], side: None })"},
    });
}

// Equality checks on standard types compile, and a failure shows both operands' forms.
TEST(TextForm, EqualityChecksShowBothValues) {
    using namespace std::chrono_literals;
    using flatland::testing::capture_failure;
    // Its address is part of an expected text, so it has to stay in place while the table is
    // built.
    int value = 1;
    const int* const pointer = &value;
    const int* const null = nullptr;
    const std::vector<int> numbers = {1, 2, 3};
    const std::map<std::string, int> counts = {{"k", 1}};
    const auto owner = std::make_unique<int>(2);
    // An empty failure means that the check passed, which is an error for the rows of this table.
    struct Case {
        std::optional<flatland::testing::RaisedFailure> failure;
        std::string left;
        std::string right;
    };
    // The checks run while this table is being initialised; the loop afterwards only compares what
    // they left behind. Each operand keeps its own form even when the comparison converts: 1s
    // against 5ms shows both units, and an empty optional against 3 shows "None" and "3".
    const std::vector<Case> cases = {
        {capture_failure([&] {
             // The preprocessor does not treat braces as grouping, so without the extra
             // parentheses the commas in {1, 2, 4} would split the macro's arguments.
             FLATLAND_ASSERT_EQ(numbers, (std::vector<int>{1, 2, 4}));
         }),
         "[1, 2, 3]", "[1, 2, 4]"},
        {capture_failure([] {
             // The commas here are already inside the parentheses of the calls, so no extra pair
             // is needed.
             FLATLAND_ASSERT_EQ(std::make_pair(1, std::string("a")),
                                std::make_pair(1, std::string("b")));
         }),
         "(1, \"a\")", "(1, \"b\")"},
        {capture_failure([&] { FLATLAND_ASSERT_EQ(counts, (std::map<std::string, int>{})); }),
         "{\"k\": 1}", "{}"},
        {capture_failure([&] { FLATLAND_ASSERT_EQ(pointer, nullptr); }), address_of(&value),
         "nullptr"},
        {capture_failure([&] { FLATLAND_ASSERT_EQ(nullptr, pointer); }), "nullptr",
         address_of(&value)},
        {capture_failure([&] { FLATLAND_ASSERT_EQ(owner, nullptr); }), address_of(owner.get()),
         "nullptr"},
        {capture_failure([] { FLATLAND_ASSERT_EQ(1s, 5ms); }), "1s", "5ms"},
        {capture_failure([] { FLATLAND_ASSERT_EQ(std::optional<int>(), 3); }), "None", "3"},
        {capture_failure([] { FLATLAND_ASSERT_EQ(Colour::Red, Colour::Green); }), "Colour(0)",
         "Colour(2)"},
        {capture_failure([] {
             FLATLAND_ASSERT_EQ((Opaque{1, 2}), (Opaque{1, 3}));
         }),
         "Opaque{01 02}", "Opaque{01 03}"},
        {capture_failure([] {
             // The element type has a form but the vector has none of its own, so the failure
             // message must combine both, with "[]" for the empty side.
             FLATLAND_ASSERT_EQ((std::vector<Point>{{1, 2}}), (std::vector<Point>{}));
         }),
         "[Point { x: 1, y: 2 }]", "[]"},
    };
    for (std::size_t row = 0; row < cases.size(); ++row) {
        const Case& c = cases[row];
        // Ends the test when a check did not fail, because the next line dereferences the
        // optional.
        ASSERT_TRUE(c.failure) << "row " << row;
        // The words left and right are fixed text in the message, not the operands' source; the
        // operands appear only through their forms.
        EXPECT_EQ(c.failure->message, "assertion failed: `(left == right)`\n  left: `" + c.left +
                                          "`,\n right: `" + c.right + "`")
            << "row " << row;
    }
    // The same kinds of operand pass when equal, durations of different units included.
    EXPECT_FALSE(capture_failure([&] {
        FLATLAND_ASSERT_EQ(null, nullptr);
        FLATLAND_ASSERT_EQ(nullptr, null);
        FLATLAND_ASSERT_EQ(numbers, (std::vector<int>{1, 2, 3}));
        // Compared in their common unit: 1 s becomes 1000 ms, so the counts 1 and 1000 do not make
        // them unequal.
        FLATLAND_ASSERT_EQ(1s, 1000ms);
        FLATLAND_ASSERT_EQ(std::optional<int>(3), 3);
    }));
}

}  // namespace
