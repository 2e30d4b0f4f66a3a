// Numbers as text: free form, picture formats, and the number syntax.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/base.h"

namespace selko {
namespace {

using NumericField = Picture::NumericField;

// Shortest decimal digits (at most maxDigits) that read back as v, or v
// rounded to maxDigits when none does. Returns the digits without trailing
// zeros and the decimal exponent of the first digit. The digits are those of
// the first p = 1, 2, ... for which v correctly rounded to p significant
// digits reads back (the same digits as printf's "%.*e" with strtod; pinned
// against that loop by tests/test_numbers.cpp).
void shortestDigits(double v, int maxDigits, std::string& digits, int& exponent) {
    char buf[64];
    char* const last = buf + sizeof buf;
    // Scientific text "d.ddde+XX" of v: the digits go to `out`, the result
    // is the exponent.
    auto split = [](const char* first, const char* end, std::string& out) {
        out.clear();
        const char* e = first;
        for (; e < end && *e != 'e'; ++e)
            if (*e >= '0' && *e <= '9') out.push_back(*e);
        int x = 0;
        const char* q = e + 1;
        const bool negative = q < end && *q == '-';
        if (q < end && (*q == '-' || *q == '+')) ++q;
        std::from_chars(q, end, x);
        return negative ? -x : x;
    };
    // The shortest digits that read back: no shorter rounding can read back,
    // so the first p to try is their count.
    std::string shortest;
    const int shortestExponent = split(buf, std::to_chars(buf, last, v, std::chars_format::scientific).ptr, shortest);
    int p = std::max(1, std::min(static_cast<int>(shortest.size()), maxDigits));
    for (;; ++p) {
        char* end = std::to_chars(buf, last, v, std::chars_format::scientific, p - 1).ptr;
        exponent = split(buf, end, digits);
        if (p == maxDigits) break;
        // Rounding gives the shortest digits themselves (the usual case), or
        // other digits that must be read back to know.
        if (digits == shortest && exponent == shortestExponent) break;
        double back = 0;
        std::from_chars(buf, end, back);
        if (back == v) break;
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

bool isFieldStart(std::string_view f, size_t i) {
    if (f[i] == '#') return true;
    return f[i] == '.' && i + 1 < f.size() && f[i + 1] == '#';
}

// Whether |v| lies exactly halfway between two numbers of `decimals` places:
// a = m 2^e with m odd is a tie exactly when e = -(decimals + 1), since then
// a 10^decimals = m 5^decimals / 2 with an odd numerator.
bool isDecimalTie(double a, int decimals) {
    if (a == 0) return false;
    int e = 0;
    const double mantissa = std::frexp(a, &e);  // a = mantissa 2^e, mantissa in [0.5, 1)
    const auto m = static_cast<uint64_t>(std::ldexp(mantissa, 53));
    return e - 53 + std::countr_zero(m) == -(decimals + 1);
}

// Rounds |v| to `decimals` places, an exact tie away from zero. Works on the
// exact decimal value of the binary number, so 0.25 to one place is 0.3 and
// 0.15 (a little below 0.15) is 0.1. to_chars rounds correctly, and differs
// from that rule only at an exact tie, which it may round to even; a tie has
// exactly decimals + 1 places, so it is written in full and rounded up here.
// Pinned against the exact decimal expansion by tests/test_numbers.cpp.
// Writes into [first, last) with one free character before first (a carry
// may need it); returns where the text starts and ends.
constexpr size_t kMagnitudeRoom = 320;  // a finite double has at most 309 digits before the point

std::pair<char*, char*> roundedMagnitude(double a, int decimals, char* first, char* last) {
    const bool tie = isDecimalTie(a, decimals);
    char* end = std::to_chars(first, last, a, std::chars_format::fixed, decimals + (tie ? 1 : 0)).ptr;
    if (!tie) return {first, end};
    --end;                     // the 5
    if (decimals == 0) --end;  // the point before it
    for (char* q = end; q-- > first;) {
        if (*q == '.') continue;
        if (*q != '9') {
            ++*q;
            return {first, end};
        }
        *q = '0';
    }
    *--first = '1';
    return {first, end};
}

// |v| 10^decimals rounded to an integer in double arithmetic, in the usual
// case: taken only where the rounded product is so far from a half that the
// product's own rounding (at most one ulp) cannot change the integer, nor
// hide an exact tie. False when it cannot decide (then roundedMagnitude
// does). This is the hourly table's rounding for every value: no string, no
// to_chars.
[[gnu::always_inline]] inline bool roundedQuickly(double v, int decimals, uint64_t& n) {
    static constexpr double kPowersOfTen[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
    if (decimals > 12) return false;
    const double y = std::fabs(v) * kPowersOfTen[decimals];  // the powers are exact
    if (!(y < 0x1p49)) return false;
    // Truncation is the floor of y >= 0, and a conversion instead of a call.
    const int64_t whole = static_cast<int64_t>(y);
    const double fraction = y - static_cast<double>(whole);  // exact: y and whole share their ulp
    if (!(std::fabs(fraction - 0.5) > y * 0x1p-50)) return false;
    n = static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);  // below 2^49: 15 digits at most
    return true;
}

// The field's text (sign, digits, point; no padding) of a rounded n (|v|
// 10^decimals), written backwards so that it ends just before `end`;
// returns where it starts.
[[gnu::always_inline]] inline char* writeFieldText(uint64_t n, bool negative, NumericField f, char* end) {
    char* p = end;
    if (f.hasPoint && f.decimals == 0) *--p = '.';
    for (int i = 0; i < f.decimals; ++i, n /= 10) *--p = static_cast<char>('0' + n % 10);
    if (f.decimals > 0) *--p = '.';
    if (n == 0) {
        // A 0 before the point unless the field has no '#' there (".50").
        if (!(f.before == 0 && f.hasPoint)) *--p = '0';
    } else {
        for (; n > 0; n /= 10) *--p = static_cast<char>('0' + n % 10);
    }
    if (negative) *--p = '-';
    return p;
}

// The field's text by roundedQuickly. Needs 32 characters before `end`.
// Returns where the text starts, or nullptr when the rounding cannot be
// decided.
char* fieldTextQuickly(double v, const NumericField& f, char* end) {
    uint64_t n = 0;
    if (!roundedQuickly(v, f.decimals, n)) return nullptr;
    return writeFieldText(n, v < 0, f, end);
}

// 10^k, or the largest number for a power beyond 64 bits.
uint64_t powerOfTenOrMax(int k) {
    if (k > 19) return UINT64_MAX;
    uint64_t p = 1;
    while (k-- > 0) p *= 10;
    return p;
}

// A picture's output gathered on the stack and handed to the caller's string
// in one append: std::string's own appends cost more than a whole field, and
// a picture makes three of them (blanks, number, text after it) per value.
class Stage {
public:
    explicit Stage(std::string& out) : out_(out) {}
    void put(const char* s, size_t n) {
        if (n > kSize - used_) flush();
        if (n > kSize) {
            out_.append(s, n);
            return;
        }
        std::memcpy(buf_ + used_, s, n);
        used_ += n;
    }
    void put(std::string_view s) { put(s.data(), s.size()); }
    void blanks(size_t n) {
        if (n > kSize - used_) flush();
        if (n > kSize) {
            out_.append(n, ' ');
            return;
        }
        std::memset(buf_ + used_, ' ', n);
        used_ += n;
    }
    void flush() {
        out_.append(buf_, used_);
        used_ = 0;
    }

private:
    static constexpr size_t kSize = 256;
    std::string& out_;
    char buf_[kSize];
    size_t used_ = 0;
};

// `text` right-aligned in the field, or behind '%' when too wide.
void putAligned(Stage& out, const char* text, size_t length, int width) {
    if (length > static_cast<size_t>(width))
        out.put("%", 1);
    else
        out.blanks(static_cast<size_t>(width) - length);
    out.put(text, length);
}

void putNumericField(Stage& out, double v, const NumericField& f) {
    if (!std::isfinite(v)) {
        out.put(std::isnan(v) ? "%NaN" : (v < 0 ? "%-Inf" : "%Inf"));
        return;
    }
    char quick[32];
    if (const char* p = fieldTextQuickly(v, f, quick + sizeof quick)) {
        putAligned(out, p, static_cast<size_t>(quick + sizeof quick - p), f.width);
        return;
    }
    // The usual field fits on the stack; only a picture with hundreds of
    // decimals needs the heap.
    char local[400];
    std::vector<char> large;
    char* buf = local;
    size_t size = sizeof local;
    if (static_cast<size_t>(f.decimals) + kMagnitudeRoom + 4 > size) {
        large.resize(static_cast<size_t>(f.decimals) + kMagnitudeRoom + 4);
        buf = large.data();
        size = large.size();
    }
    // Two free places in front: a carry's 1 and the minus sign.
    auto [first, end] = roundedMagnitude(std::fabs(v), f.decimals, buf + 2, buf + size - 1);
    if (f.before == 0 && f.hasPoint && *first == '0') ++first;  // ".50"
    if (f.hasPoint && f.decimals == 0) *end++ = '.';
    if (v < 0) *--first = '-';
    putAligned(out, first, static_cast<size_t>(end - first), f.width);
}

}  // namespace

std::string numberText(double v, int maxDigits) {
    if (v == 0) return " 0";
    if (std::isnan(v)) return " NaN";
    if (std::isinf(v)) return v < 0 ? "-Inf" : " Inf";
    std::string digits;
    int e = 0;
    shortestDigits(std::fabs(v), maxDigits, digits, e);
    const int n = static_cast<int>(digits.size());
    std::string body;
    const bool fixed = e >= 0 ? e < maxDigits : (-e - 1) + n <= maxDigits;
    if (fixed) {
        if (e >= 0) {
            if (n <= e + 1) {
                body = digits + std::string(static_cast<size_t>(e + 1 - n), '0');
            } else {
                body = digits.substr(0, static_cast<size_t>(e + 1)) + "." + digits.substr(static_cast<size_t>(e + 1));
            }
        } else {
            body = "." + std::string(static_cast<size_t>(-e - 1), '0') + digits;
        }
    } else {
        body = digits.substr(0, 1);
        if (n > 1) body += "." + digits.substr(1);
        char ex[16];
        std::snprintf(ex, sizeof ex, "E%c%02d", e < 0 ? '-' : '+', std::abs(e));
        body += ex;
    }
    return (v < 0 ? "-" : " ") + body;
}

std::string freeFormNumber(double v, int maxDigits) { return numberText(v, maxDigits) + " "; }

Picture::Picture(std::string_view format) : format_(format) {
    const std::string_view f = format_;
    size_t literalStart = 0;
    auto endLiteral = [&](size_t i) {
        if (i > literalStart) items_.push_back({Item::Kind::literal, literalStart, i - literalStart, {}});
    };
    for (size_t i = 0; i < f.size();) {
        if (isFieldStart(f, i)) {
            endLiteral(i);
            NumericField field;
            size_t j = i;
            while (j < f.size() && f[j] == '#') ++field.before, ++j;
            if (j < f.size() && f[j] == '.') {
                field.hasPoint = true;
                ++j;
                while (j < f.size() && f[j] == '#') ++field.decimals, ++j;
            }
            field.width = static_cast<int>(j - i);
            items_.push_back({Item::Kind::number, i, j - i, field});
            literalStart = i = j;
            continue;
        }
        if (f[i] == '\\') {
            size_t j = i + 1;
            while (j < f.size() && f[j] == ' ') ++j;
            if (j < f.size() && f[j] == '\\') {
                endLiteral(i);
                items_.push_back({Item::Kind::text, i, j - i + 1, {}});
                literalStart = i = j + 1;
                continue;
            }
        }
        ++i;
    }
    endLiteral(f.size());
    int fields = 0, numbers = 0;
    for (const Item& item : items_) {
        fields += item.kind != Item::Kind::literal;
        numbers += item.kind == Item::Kind::number;
    }
    hasField_ = fields > 0;
    if (fields == 1 && numbers == 1 && f.size() <= kShortcutLength) {
        for (const Item& item : items_)
            if (item.kind == Item::Kind::number) onlyField_ = item;
        std::memcpy(blanked_, f.data(), f.size());
        std::memset(blanked_ + onlyField_.offset, ' ', onlyField_.length);
        // The rounded n whose text fills no more than the field's places: a
        // digit before the point at least where the field has one, and the
        // sign in a place of its own.
        const NumericField& field = onlyField_.field;
        fitsBelow_[0] = powerOfTenOrMax(field.before + field.decimals);
        fitsBelow_[1] = field.before >= 2 ? powerOfTenOrMax(field.before - 1 + field.decimals) : 0;
        shortcut_ = true;
    }
}

[[gnu::always_inline]] inline char* Picture::putQuickly(char* dest, double v) const {
    // The finite number whose text fits its field, in the usual case of
    // roundedQuickly: the blanked format copied whole (a fixed-size copy),
    // the text written backwards from the field's end over the blanks. Its
    // length is known from the rounded number before a character is written
    // (fitsBelow_). Anything else goes the general way, which gives the
    // same text (tests/test_numbers.cpp, PictureShortcutAsTheExactExpansion).
    uint64_t n = 0;
    const bool negative = v < 0;
    if (!(shortcut_ && std::isfinite(v) && roundedQuickly(v, onlyField_.field.decimals, n) &&
          n < fitsBelow_[negative ? 1 : 0]))
        return nullptr;
    std::memcpy(dest, blanked_, kShortcutLength);
    // The field by value: the characters written cannot then alias it.
    writeFieldText(n, negative, onlyField_.field, dest + onlyField_.offset + onlyField_.length);
    return dest + format_.size();
}

char* Picture::put(char* dest, size_t room, double v) const {
    if (room >= kShortcutLength)
        if (char* end = putQuickly(dest, v)) return end;
    return putGenerally(dest, room, v);
}

// Out of the shortcut's way, so that the shortcut needs no frame of its own.
[[gnu::noinline]] char* Picture::putGenerally(char* dest, size_t room, double v) const {
    std::string text;
    append(text, {FormatValue{v}});
    if (text.size() > room) return nullptr;
    std::memcpy(dest, text.data(), text.size());
    return dest + text.size();
}

void Picture::append(std::string& out, double v) const {
    char text[kShortcutLength];
    if (const char* end = putQuickly(text, v)) {
        out.append(text, static_cast<size_t>(end - text));
        return;
    }
    append(out, {FormatValue{v}});
}

void Picture::append(std::string& out, std::initializer_list<FormatValue> values) const {
    Stage stage(out);
    auto next = values.begin();
    for (size_t k = 0; k < items_.size();) {
        const Item& item = items_[k];
        if (item.kind == Item::Kind::literal) {
            stage.put(format_.data() + item.offset, item.length);
        } else {
            if (next == values.end()) break;  // the first field without a value ends the text
            if (item.kind == Item::Kind::number) {
                putNumericField(stage, std::holds_alternative<double>(*next) ? std::get<double>(*next) : 0.0,
                                item.field);
            } else {
                const std::string_view t =
                    std::holds_alternative<std::string_view>(*next) ? std::get<std::string_view>(*next) : "";
                const std::string_view kept = t.substr(0, item.length);
                stage.put(kept);
                stage.blanks(item.length - kept.size());
            }
            ++next;
        }
        // More values than fields: the format starts again.
        if (++k == items_.size() && hasField_ && next != values.end()) k = 0;
    }
    stage.flush();
}

std::string formatUsing(std::string_view format, std::initializer_list<FormatValue> values) {
    std::string out;
    Picture(format).append(out, values);
    return out;
}

bool roundsAlike(double a, double b, int decimals) {
    if (!(std::isfinite(a) && std::isfinite(b))) return false;
    if ((a < 0) != (b < 0)) return false;  // "-0.0" and "0.0" differ
    if (decimals < 0 || decimals > 22) return false;
    double scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;  // exact up to 1e22
    double x = std::fabs(a) * scale;
    double y = std::fabs(b) * scale;
    if (x > y) std::swap(x, y);
    // The text rounds the true |v| 10^decimals at k + 0.5 (ties up). The
    // products and sums here are within a few ulp of y, far inside the slack,
    // so equal floors mean no boundary lies in the true interval.
    const double slack = (y + 1) * 1e-12;
    const double boundaryBelow = std::floor(y + slack + 0.5) - 0.5;
    return x - slack > boundaryBelow;
}

namespace {

// The number's text in strtod's syntax, or nothing when `t` (blanks around
// it allowed) is not one number in the item syntax.
std::optional<std::string> basicNumberSyntax(std::string_view t) {
    size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    size_t end = t.size();
    while (end > i && t[end - 1] == ' ') --end;
    std::string s;
    size_t j = i;
    if (j < end && (t[j] == '+' || t[j] == '-')) s.push_back(t[j++]);
    size_t digits = 0;
    while (j < end && t[j] >= '0' && t[j] <= '9') s.push_back(t[j++]), ++digits;
    if (j < end && t[j] == '.') {
        s.push_back(t[j++]);
        while (j < end && t[j] >= '0' && t[j] <= '9') s.push_back(t[j++]), ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (j < end && (t[j] == 'E' || t[j] == 'e' || t[j] == 'D' || t[j] == 'd')) {
        std::string ex = "e";
        size_t k = j + 1;
        if (k < end && (t[k] == '+' || t[k] == '-')) ex.push_back(t[k++]);
        size_t expDigits = 0;
        while (k < end && t[k] >= '0' && t[k] <= '9') ex.push_back(t[k++]), ++expDigits;
        if (expDigits == 0) return std::nullopt;
        s += ex;
        j = k;
    }
    if (j != end) return std::nullopt;
    return s;
}

}  // namespace

bool isBasicNumberSyntax(std::string_view text) { return basicNumberSyntax(text).has_value(); }

std::optional<double> parseBasicNumber(std::string_view t) {
    const auto s = basicNumberSyntax(t);
    if (!s) return std::nullopt;
    const double v = std::strtod(s->c_str(), nullptr);
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace selko
