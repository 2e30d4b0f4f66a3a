// Letters, answers and the system date: what the console and the verbs both
// need, without the console.
#include <cctype>
#include <cstdio>
#include <ctime>

#include "platform/base.h"

#include <cstdlib>

namespace selko {

std::string upperCase(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

std::string firstLetter(std::string_view answer) {
    if (answer.empty()) return "";
    return upperCase(answer.substr(0, 1));
}

std::string systemDateText(const std::string& overrideIso) {
    int y, m, d;
    if (!overrideIso.empty()) {
        // YYYY-MM-DD, checked by the caller
        y = std::stoi(overrideIso.substr(0, 4));
        m = std::stoi(overrideIso.substr(5, 2));
        d = std::stoi(overrideIso.substr(8, 2));
    } else {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        y = local.tm_year + 1900;
        m = local.tm_mon + 1;
        d = local.tm_mday;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", m % 100, d % 100, y % 10000);
    return buf;
}

std::optional<double> parseDecimal(std::string_view text) {
    size_t i = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
    size_t digits = 0, points = 0;
    for (size_t k = i; k < text.size(); ++k) {
        if (text[k] >= '0' && text[k] <= '9')
            ++digits;
        else if (text[k] == '.' && ++points == 1)
            continue;
        else
            return std::nullopt;
    }
    if (digits == 0 || digits > 30) return std::nullopt;
    // strtod on the checked text: every byte is a digit, a sign or the point.
    return std::strtod(std::string(text).c_str(), nullptr);
}

}  // namespace selko
