// Numbers as text: free form, picture formats, and the number syntax.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace selko {
namespace {

// Shortest decimal digits (at most maxDigits) that read back as v, or v
// rounded to maxDigits when none does. Returns the digits without trailing
// zeros and the decimal exponent of the first digit.
void shortestDigits(double v, int maxDigits, std::string& digits, int& exponent) {
    char buf[64];
    for (int p = 1; p <= maxDigits; ++p) {
        std::snprintf(buf, sizeof buf, "%.*e", p - 1, v);
        if (std::strtod(buf, nullptr) == v || p == maxDigits) break;
    }
    // buf: d.ddddde+XX (v is positive here)
    const char* e = std::strchr(buf, 'e');
    exponent = std::atoi(e + 1);
    digits.clear();
    for (const char* q = buf; q < e; ++q)
        if (*q >= '0' && *q <= '9') digits.push_back(*q);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

bool isFieldStart(std::string_view f, size_t i) {
    if (f[i] == '#') return true;
    return f[i] == '.' && i + 1 < f.size() && f[i + 1] == '#';
}

// Rounds |v| to `decimals` places, an exact tie away from zero. Works on the
// exact decimal expansion of the binary value, so 0.25 to one place is 0.3.
std::string roundedMagnitude(double v, int decimals) {
    const double a = std::fabs(v);
    const int extra = 25;
    // One conversion into a stack buffer covers every value the reports
    // write; only a huge value needs the measured heap buffer.
    char local[128];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
    const int n = std::snprintf(local, sizeof local, "%.*f", decimals + extra, a);
    std::string s;
    if (n < static_cast<int>(sizeof local)) {
        s.assign(local, static_cast<size_t>(n));
    } else {
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::snprintf(buf.data(), buf.size(), "%.*f", decimals + extra, a);
        s.assign(buf.data(), static_cast<size_t>(n));
    }
#pragma GCC diagnostic pop
    const size_t point = s.find('.');
    std::string intPart = s.substr(0, point);
    std::string frac = s.substr(point + 1);
    const bool up = frac[static_cast<size_t>(decimals)] >= '5';
    std::string kept = intPart + frac.substr(0, static_cast<size_t>(decimals));
    if (up) {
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

std::string numericField(double v, int beforePoint, bool hasPoint, int decimals, int width) {
    if (!std::isfinite(v)) {
        std::string t = std::isnan(v) ? "NaN" : (v < 0 ? "-Inf" : "Inf");
        return "%" + t;
    }
    std::string mag = roundedMagnitude(v, decimals);
    if (beforePoint == 0 && mag.rfind("0", 0) == 0 && hasPoint) mag.erase(0, 1);  // ".50"
    if (hasPoint && decimals == 0) mag += ".";
    const std::string text = (v < 0 ? "-" : "") + mag;
    if (static_cast<int>(text.size()) > width) return "%" + text;
    return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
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
                body = digits.substr(0, static_cast<size_t>(e + 1)) + "." +
                       digits.substr(static_cast<size_t>(e + 1));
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

std::string formatUsing(std::string_view f, std::initializer_list<FormatValue> values) {
    std::string out;
    auto next = values.begin();
    bool anyField = false;
    for (size_t i = 0; i < f.size();) {
        if (isFieldStart(f, i)) {
            anyField = true;
            if (next == values.end()) break;
            int before = 0, decimals = 0;
            bool hasPoint = false;
            size_t j = i;
            while (j < f.size() && f[j] == '#') ++before, ++j;
            if (j < f.size() && f[j] == '.') {
                hasPoint = true;
                ++j;
                while (j < f.size() && f[j] == '#') ++decimals, ++j;
            }
            const int width = static_cast<int>(j - i);
            const double v = std::holds_alternative<double>(*next) ? std::get<double>(*next) : 0.0;
            ++next;
            out += numericField(v, before, hasPoint, decimals, width);
            i = j;
        } else if (f[i] == '\\') {
            size_t j = i + 1;
            while (j < f.size() && f[j] == ' ') ++j;
            if (j < f.size() && f[j] == '\\') {
                anyField = true;
                if (next == values.end()) break;
                const size_t width = j - i + 1;
                std::string t = std::holds_alternative<std::string_view>(*next)
                                    ? std::string(std::get<std::string_view>(*next))
                                    : std::string();
                ++next;
                t.resize(width, ' ');
                out += t;
                i = j + 1;
            } else {
                out.push_back(f[i++]);
            }
        } else {
            out.push_back(f[i++]);
        }
        // More values than fields: the format starts again.
        if (i >= f.size() && anyField && next != values.end()) i = 0;
    }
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
    return std::floor(x - slack + 0.5) == std::floor(y + slack + 0.5);
}

std::optional<double> parseBasicNumber(std::string_view t) {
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
    const double v = std::strtod(s.c_str(), nullptr);
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace selko
