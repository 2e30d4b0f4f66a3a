// Number texts by to_chars against the slow, plainly exact method they
// replace: the full decimal expansion from printf with the rounding done by
// hand, and the shortest digits found by printf "%.*e" and strtod, p = 1, 2,
// ... Hard cases in a table, then many values of every magnitude.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"

using namespace selko;

namespace {

// |v| to `decimals` places from its exact decimal expansion, a tie away from
// zero: printf with 25 places more than needed, then rounded by hand.
std::string referenceMagnitude(double v, int decimals) {
    const double a = std::fabs(v);
    const int n = std::snprintf(nullptr, 0, "%.*f", decimals + 25, a);
    std::vector<char> buf(static_cast<size_t>(n) + 1);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
    std::snprintf(buf.data(), buf.size(), "%.*f", decimals + 25, a);
#pragma GCC diagnostic pop
    const std::string s(buf.data(), static_cast<size_t>(n));
    const size_t point = s.find('.');
    std::string kept = s.substr(0, point) + s.substr(point + 1, static_cast<size_t>(decimals));
    if (s[point + 1 + static_cast<size_t>(decimals)] >= '5') {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[static_cast<size_t>(i)] == '9') kept[static_cast<size_t>(i--)] = '0';
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[static_cast<size_t>(i)];
    }
    const size_t intLen = kept.size() - static_cast<size_t>(decimals);
    std::string out = kept.substr(0, intLen);
    if (decimals > 0) out += "." + kept.substr(intLen);
    return out;
}

// A picture field "##...#.##...#" (before, decimals) laid out from the
// reference magnitude, as formatUsing lays out its own.
std::string referenceField(double v, int before, int decimals) {
    const int width = before + (decimals > 0 ? 1 + decimals : 0);
    if (!std::isfinite(v)) return std::string("%") + (std::isnan(v) ? "NaN" : (v < 0 ? "-Inf" : "Inf"));
    std::string mag = referenceMagnitude(v, decimals);
    if (before == 0 && mag.rfind("0", 0) == 0 && decimals > 0) mag.erase(0, 1);
    const std::string text = (v < 0 ? "-" : "") + mag;
    if (static_cast<int>(text.size()) > width) return "%" + text;
    return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

std::string picture(int before, int decimals) {
    return std::string(static_cast<size_t>(before), '#') +
           (decimals > 0 ? "." + std::string(static_cast<size_t>(decimals), '#') : "");
}

// numberText by the loop it replaces.
std::string referenceNumberText(double v, int maxDigits) {
    if (v == 0) return " 0";
    if (std::isnan(v)) return " NaN";
    if (std::isinf(v)) return v < 0 ? "-Inf" : " Inf";
    const double a = std::fabs(v);
    char buf[64];
    for (int p = 1; p <= maxDigits; ++p) {
        std::snprintf(buf, sizeof buf, "%.*e", p - 1, a);
        if (std::strtod(buf, nullptr) == a || p == maxDigits) break;
    }
    const char* e = std::strchr(buf, 'e');
    const int exponent = std::atoi(e + 1);
    std::string digits;
    for (const char* q = buf; q < e; ++q)
        if (*q >= '0' && *q <= '9') digits.push_back(*q);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int n = static_cast<int>(digits.size());
    std::string body;
    const bool fixed = exponent >= 0 ? exponent < maxDigits : (-exponent - 1) + n <= maxDigits;
    if (fixed) {
        if (exponent >= 0) {
            body = n <= exponent + 1 ? digits + std::string(static_cast<size_t>(exponent + 1 - n), '0')
                                     : digits.substr(0, static_cast<size_t>(exponent + 1)) + "." +
                                           digits.substr(static_cast<size_t>(exponent + 1));
        } else {
            body = "." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        }
    } else {
        body = digits.substr(0, 1);
        if (n > 1) body += "." + digits.substr(1);
        char ex[16];
        std::snprintf(ex, sizeof ex, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        body += ex;
    }
    return (v < 0 ? "-" : " ") + body;
}

void expectFieldsAsReference(double v) {
    for (int before : {0, 1, 2, 4, 6})
        for (int decimals : {0, 1, 2, 3, 5}) {
            if (before == 0 && decimals == 0) continue;
            ASSERT_EQ(formatUsing(picture(before, decimals), {v}), referenceField(v, before, decimals))
                << picture(before, decimals) << " " << v;
        }
}

void expectNumberTextAsReference(double v) {
    for (int maxDigits : {1, 2, 3, 7, 15, 16, 17})
        ASSERT_EQ(numberText(v, maxDigits), referenceNumberText(v, maxDigits)) << v << " " << maxDigits;
}

TEST(Numbers, HardCasesAsTheExactExpansion) {
    const double cases[] = {
        0.0,
        -0.0,
        0.5,
        -0.5,
        0.25,
        -0.25,
        0.125,
        0.375,
        2.5,
        3.5,
        -2.5,  // exact ties: away from zero
        0.05,
        0.15,
        0.35,
        1.005,
        2.675,
        1.45,  // "ties" that are not exact
        9.995,
        9.9949999999,
        99.95,
        999.95,
        9999.95,
        9999.949,
        -9999.95,  // carries and overflow
        0.0005,
        0.00049999999999999,
        1e-300,
        4.9e-324,
        -4.9e-324,  // tiny, subnormal
        1e15,
        123456789012.345,
        1e22,
        1.7976931348623157e308,
        -1e300,  // huge
        0.1,
        0.2,
        0.3,
        1.0 / 3,
        2.0 / 3,
        100,
        12.3456,
        -0.04,
        -0.05,
        0.95,
        static_cast<double>(1ULL << 53) + 2,
        4503599627370497.5,  // last bit halves
        NAN,
        INFINITY,
        -INFINITY,
    };
    for (double v : cases) {
        expectFieldsAsReference(v);
        expectNumberTextAsReference(v);
    }
    // Spot values written out, so that the rule itself is pinned too.
    EXPECT_EQ(formatUsing("#.#", {0.25}), "0.3");
    EXPECT_EQ(formatUsing("##.#", {-0.25}), "-0.3");
    EXPECT_EQ(formatUsing("##.#", {0.15}), " 0.1");  // 0.1499999999999999944...
    EXPECT_EQ(formatUsing("##", {2.5}), " 3");
    EXPECT_EQ(formatUsing("##.##", {9.995}), " 9.99");  // 9.9949999999999992184...
    EXPECT_EQ(formatUsing("####.#", {9999.95}), "%10000.0");
    EXPECT_EQ(formatUsing("##.#", {-0.0}), " 0.0");
    EXPECT_EQ(formatUsing("##.#", {-0.04}), "-0.0");
    EXPECT_EQ(numberText(0.1), " .1");
    EXPECT_EQ(numberText(1e20), " 1E+20");
    EXPECT_EQ(numberText(-2.0 / 3, 7), "-.6666667");
}

TEST(Numbers, ManyValuesOfEveryMagnitudeAsTheExactExpansion) {
    std::mt19937_64 rng(20261213);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-12, 12);
    std::uniform_int_distribution<uint64_t> bits;
    for (int i = 0; i < 6000; ++i) {
        // Values like heights and speeds, some of them on a grid of halves
        // of a place (many exact ties), and arbitrary bit patterns.
        const double v = mantissa(rng) * std::pow(10.0, exponent(rng));
        const double onGrid = std::round(mantissa(rng) * 4096) / 4096;
        uint64_t b = bits(rng);
        double any;
        std::memcpy(&any, &b, sizeof any);
        for (double x : {v, onGrid, any}) {
            expectFieldsAsReference(x);
            expectNumberTextAsReference(x);
        }
    }
}

}  // namespace

namespace {

// A picture of one numeric field between texts, by the one-number shortcut,
// against the exact expansion; the picture is read once for all values, as a
// report reads it.
void expectShortcutAsReference(const std::vector<double>& values) {
    for (int before : {0, 1, 2, 4, 6})
        for (int decimals : {0, 1, 2, 3, 5}) {
            if (before == 0 && decimals == 0) continue;
            const std::string field = picture(before, decimals);
            const Picture p("AT " + field + " HRS   ");
            std::string out = "kept ";
            for (double v : values) {
                out.resize(5);
                p.append(out, v);
                ASSERT_EQ(out, "kept AT " + referenceField(v, before, decimals) + " HRS   ") << field << " " << v;
            }
        }
}

}  // namespace

TEST(Numbers, PictureShortcutAsTheExactExpansion) {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.5,
                                  -0.5,
                                  0.25,
                                  2.5,
                                  -2.5,
                                  0.05,
                                  0.15,
                                  9.995,
                                  99.95,
                                  999.95,
                                  9999.95,
                                  -9999.95,
                                  -0.04,
                                  -0.05,
                                  1e15,
                                  1e-300,
                                  -1e300,
                                  123.45,
                                  5.0,
                                  -8.46,
                                  562949953421311.5,
                                  NAN,
                                  INFINITY,
                                  -INFINITY};
    std::mt19937_64 rng(15);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-6, 8);
    for (int i = 0; i < 3000; ++i) {
        values.push_back(mantissa(rng) * std::pow(10.0, exponent(rng)));
        values.push_back(std::round(mantissa(rng) * 2000) / 200);  // ties of two places and of one
    }
    expectShortcutAsReference(values);
    // Pictures the shortcut does not take give the general text too: a text
    // field, two numeric fields, more than 64 characters.
    std::string s;
    Picture("\\  \\ ##.#").append(s, 1.25);  // the number goes to the text field
    EXPECT_EQ(s, "     ");
    s.clear();
    Picture("##.# ##").append(s, 1.25);  // the text up to the field without a value
    EXPECT_EQ(s, " 1.3 ");
    s.clear();
    Picture(std::string(70, '-') + "##.#").append(s, -1.25);
    EXPECT_EQ(s, std::string(70, '-') + "-1.3");
}
