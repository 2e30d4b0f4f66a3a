// The renderer: one cairo drawing for PNG, SVG and PDF. Sizes and fonts
// scale with the picture; at 1200 x 600 the labels are 13 px DejaVu Sans,
// readable without zooming (docs/graph-9414290-2026-08-15.png; the reference
// picture in tests/data/graph/ pins the drawing, tests/test_graph.cpp).
//
// What is drawn follows the width of a day on the picture, so that a year
// reads as well as a week (tests/test_graph.cpp, GraphLength):
// - a day of 45 px or more (up to about three weeks at 1200 px): every
//   high and low marked, and labelled where the label does not run into the
//   one before; narrower, only each week's (or, when a week is too narrow
//   for a label, each month's) highest high and lowest low are labelled,
//   with their date; under 8 px a day, no markers either;
// - a day of 26 px or more: a line at each midnight, the day's name or
//   number, hour ticks when there is room; narrower: lines at the weeks
//   (1, 8, 15, 22) and months only, with the day numbers of the weeks;
//   under 5 px a day a line and a name for each month.
// Nights are shaded while a day is at least 16 px wide (a night of a few
// pixels between days of a few pixels is a stripe, not a night); narrower,
// only nights longer than two days (the polar night) are.
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <png.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "graph/graph.h"

namespace selko::graph {
namespace {

constexpr const char* kFont = "DejaVu Sans";

struct Rgb {
    double r, g, b;
};
constexpr Rgb kInk{0.10, 0.10, 0.12};
constexpr Rgb kGrey{0.45, 0.45, 0.48};
constexpr Rgb kGrid{0.86, 0.86, 0.88};
constexpr Rgb kNight{0.84, 0.87, 0.94};
constexpr Rgb kCurve{0.06, 0.30, 0.62};
constexpr Rgb kHigh{0.72, 0.10, 0.08};
constexpr Rgb kLow{0.05, 0.42, 0.20};
constexpr Rgb kSlack{0.40, 0.25, 0.60};
constexpr Rgb kSun{0.62, 0.42, 0.05};

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void color(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Calendar pieces of a minute of the shown clock.
struct ClockTime {
    std::chrono::year_month_day day;
    std::chrono::weekday weekday;
    int hour, minute;
};

ClockTime clockTime(double minuteOfEpoch) {
    const long long m = std::llround(minuteOfEpoch);
    const long long d = (m >= 0 ? m : m - 1439) / 1440;
    const long long inDay = m - d * 1440;
    const std::chrono::sys_days sd{std::chrono::days(d)};
    return {std::chrono::year_month_day(sd), std::chrono::weekday(sd), static_cast<int>(inDay / 60),
            static_cast<int>(inDay % 60)};
}

std::string hhmm(double minuteOfEpoch) {
    const ClockTime t = clockTime(minuteOfEpoch);
    char b[8];
    std::snprintf(b, sizeof b, "%02d:%02d", t.hour, t.minute);
    return b;
}

std::string valueText(double v, int decimals) {
    char b[32];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    std::string s = b;
    if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);  // no "-0.00"
    return s;
}

double niceStep(double range, int wanted) {
    const double raw = range / wanted;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (raw <= m * p) return m * p;
    return 10 * p;
}

class Painter {
public:
    Painter(cairo_t* cr, const GraphInput& in, int width, int height)
        : cr_(cr), in_(in), w_(width), h_(height), s_(std::clamp(std::min(width / 1200.0, height / 600.0), 0.5, 3.0)) {
        left_ = 64 * s_;
        right_ = w_ - 76 * s_;  // the gutter names the reference lines
        top_ = 96 * s_;
        bottom_ = h_ - (in_.sunTimes.empty() ? 66 : 82) * s_;
        span_ = in_.toMinute > in_.fromMinute ? in_.toMinute - in_.fromMinute : 1440;
        dayWidth_ = 1440 / span_ * (right_ - left_);
        for (const Night& n : in_.nights)
            if (showNight(n)) anyNight_ = true;
        vmin_ = 0, vmax_ = 0;  // the zero line is always shown
        for (const Sample& p : in_.samples) vmin_ = std::min(vmin_, p.value), vmax_ = std::max(vmax_, p.value);
        if (in_.meanLevel) vmin_ = std::min(vmin_, *in_.meanLevel), vmax_ = std::max(vmax_, *in_.meanLevel);
        if (vmax_ - vmin_ < 1e-9) vmax_ = vmin_ + 1;
    }

    void draw() {
        color(cr_, {1, 1, 1});
        cairo_paint(cr_);
        drawTitle();
        clipToPlot([&] { drawNights(); });
        drawGridAndAxes();
        clipToPlot([&] {
            drawReferenceLines();
            drawCurve();
        });
        drawReferenceLabels();
        drawEvents();
        drawMoon();
        drawClockChanges();
        drawSunTimes();
        cairo_set_line_width(cr_, 1.2 * s_);
        color(cr_, kGrey);
        cairo_rectangle(cr_, left_, top_, right_ - left_, bottom_ - top_);
        cairo_stroke(cr_);
        drawNotice();
    }

private:
    double x(double minute) const { return left_ + (minute - in_.fromMinute) / span_ * (right_ - left_); }

    // The written clock: a minute of the axis as the clock shows it, and
    // back. A time the clock shows twice (the hour repeated when daylight
    // saving ends) is its first; one it skips is the change itself.
    double shown(double minute) const {
        double shift = in_.clock.empty() ? 0 : in_.clock.front().shift;
        for (const ClockSpan& c : in_.clock)
            if (c.from <= minute) shift = c.shift;
        return minute + shift;
    }
    double axisOf(double shownMinute) const {
        const size_t n = in_.clock.size();
        for (size_t i = 0; i < n; ++i) {
            const double m = shownMinute - in_.clock[i].shift;
            if ((i == 0 || m >= in_.clock[i].from) && (i + 1 == n || m < in_.clock[i + 1].from)) return m;
        }
        for (size_t i = 1; i < n; ++i)
            if (in_.clock[i].from + in_.clock[i].shift > shownMinute) return in_.clock[i].from;
        return shownMinute - (n ? in_.clock.back().shift : 0);
    }
    std::string hhmm(double minute) const { return graph::hhmm(shown(minute)); }

    bool showNight(const Night& n) const { return dayWidth_ >= 16 * s_ || n.end - n.start > 2 * 1440; }
    // The curve keeps 40 px (at 1200 x 600) free above and below for labels.
    double y(double v) const {
        const double pad = 40 * s_;
        return top_ + pad + (vmax_ - v) / (vmax_ - vmin_) * (bottom_ - top_ - 2 * pad);
    }
    double valueAt(double py) const {
        const double pad = 40 * s_;
        return vmax_ - (py - top_ - pad) / (bottom_ - top_ - 2 * pad) * (vmax_ - vmin_);
    }

    template <class F>
    void clipToPlot(F f) {
        cairo_save(cr_);
        cairo_rectangle(cr_, left_, top_, right_ - left_, bottom_ - top_);
        cairo_clip(cr_);
        f();
        cairo_restore(cr_);
    }

    void font(double px, bool bold = false, bool italic = false) {
        cairo_select_font_face(cr_, kFont, italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr_, px * s_);
    }
    double textWidth(const std::string& t) {
        cairo_text_extents_t e;
        cairo_text_extents(cr_, t.c_str(), &e);
        return e.x_advance;
    }
    // align: 0 left, 0.5 centre, 1 right; baseline at by. A white halo keeps
    // a label readable where it crosses the curve or a night.
    void text(const std::string& t, double ax, double by, double align, Rgb c, bool halo = false) {
        const double tx = ax - align * textWidth(t);
        if (halo) {
            cairo_move_to(cr_, tx, by);
            cairo_text_path(cr_, t.c_str());
            cairo_set_source_rgba(cr_, 1, 1, 1, 0.9);
            cairo_set_line_width(cr_, 3.0 * s_);
            cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke(cr_);
        }
        color(cr_, c);
        cairo_move_to(cr_, tx, by);
        cairo_show_text(cr_, t.c_str());
    }

    void drawTitle() {
        font(20, true);
        text(in_.title, left_, 28 * s_, 0, kInk);
        font(13.5);
        const std::string subtitle = in_.quantity + " in " + in_.unitsWord + " \u00b7 " + in_.timeZoneLabel;
        const double used = left_ + textWidth(subtitle);
        text(subtitle, left_, 50 * s_, 0, kInk);
        // legend: what the shading means, when there is any and room for it
        if (!anyNight_) return;
        font(12);
        const std::string legend = "shaded: night (sunset to sunrise)";
        const double lw = textWidth(legend);
        if (used + 12 * s_ > right_ - lw - 22 * s_) return;
        color(cr_, kNight);
        cairo_rectangle(cr_, right_ - lw - 22 * s_, 39 * s_, 16 * s_, 13 * s_);
        cairo_fill(cr_);
        text(legend, right_, 50 * s_, 1, kGrey);
    }

    void drawNotice() {
        font(11.5);
        text(in_.notice, left_, h_ - 10 * s_, 0, kGrey);
    }

    void drawNights() {
        color(cr_, kNight);
        for (const Night& n : in_.nights) {
            if (!showNight(n)) continue;
            const double x0 = std::max(x(n.start), left_), x1 = std::min(x(n.end), right_);
            if (x1 > x0) cairo_rectangle(cr_, x0, top_, x1 - x0, bottom_ - top_);
        }
        cairo_fill(cr_);
    }

    void drawGridAndAxes() {
        // Values: horizontal grid lines and labels left of the plot.
        const double step = niceStep(valueAt(top_) - valueAt(bottom_), 6);
        const int decimals = step >= 1 ? 0 : (step >= 0.1 ? 1 : 2);
        font(12);
        cairo_set_line_width(cr_, 1.0 * s_);
        for (double v = std::ceil(valueAt(bottom_) / step) * step; v <= valueAt(top_) + 1e-9; v += step) {
            const double py = y(v);
            color(cr_, kGrid);
            cairo_move_to(cr_, left_, py);
            cairo_line_to(cr_, right_, py);
            cairo_stroke(cr_);
            text(valueText(v, decimals), left_ - 6 * s_, py + 4 * s_, 1, kInk);
        }
        if (dayWidth_ >= 26 * s_)
            drawDays();
        else
            drawWeeksAndMonths();
        // Month and year of the first day, under the value axis.
        const ClockTime first = clockTime(shown(in_.fromMinute));
        char my[24];
        std::snprintf(my, sizeof my, "%s %d", kMonths[static_cast<unsigned>(first.day.month()) - 1],
                      static_cast<int>(first.day.year()));
        font(11);
        text(my, left_ - 6 * s_, bottom_ + 33 * s_, 1, kGrey);
    }

    // A vertical line at an axis minute: through the plot (full) or a tick
    // under it.
    void rule(double minute, bool full, Rgb c, double width, double below) {
        const double px = x(minute);
        cairo_set_line_width(cr_, width * s_);
        color(cr_, c);
        cairo_move_to(cr_, px, full ? top_ : bottom_ - 6 * s_);
        cairo_line_to(cr_, px, bottom_ + below * s_);
        cairo_stroke(cr_);
    }

    // The shown days of the picture: 0 h of each, in the written clock.
    template <class F>
    void forEachDay(F f) {
        const double firstDay = std::floor(shown(in_.fromMinute) / 1440) * 1440;
        const double lastShown = shown(in_.toMinute);
        for (double d = firstDay; d <= lastShown; d += 1440) f(d, clockTime(d));
    }

    // Days: midnight lines, hour ticks, day names under the plot.
    void drawDays() {
        const double dayWidth = dayWidth_;
        const int tickHours = dayWidth >= 110 * s_ ? 6 : (dayWidth >= 50 * s_ ? 12 : 24);
        forEachDay([&](double d, const ClockTime& t) {
            for (int hr = 0; hr < 24; hr += tickHours) {
                const double m = axisOf(d + hr * 60);
                if (m < in_.fromMinute - 0.5 || m > in_.toMinute + 0.5) continue;
                rule(m, hr == 0, hr == 0 ? kGrey : kGrid, hr == 0 ? 1.2 : 0.8, hr == 0 ? 6 : 4);
                if (hr != 0 && tickHours < 24) {
                    font(10.5);
                    char b[16];
                    std::snprintf(b, sizeof b, "%02d", hr);
                    text(b, x(m), bottom_ + 15 * s_, 0.5, kGrey);
                }
            }
            // The day's name centred on its visible part.
            const double a = std::max(axisOf(d), in_.fromMinute), b = std::min(axisOf(d + 1440), in_.toMinute);
            if (b - a < 360) return;
            static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
            char label[32];
            const unsigned md = static_cast<unsigned>(t.day.day());
            const unsigned mo = static_cast<unsigned>(t.day.month());
            if (dayWidth >= 100 * s_)
                std::snprintf(label, sizeof label, "%s %u %s", kDays[t.weekday.c_encoding()], md, kMonths[mo - 1]);
            else if (md == 1)  // a new month shows its name
                std::snprintf(label, sizeof label, "%s", kMonths[mo - 1]);
            else
                std::snprintf(label, sizeof label, "%u", md);
            font(13, dayWidth >= 100 * s_);
            text(label, (x(a) + x(b)) / 2, bottom_ + 33 * s_, 0.5, kInk);
        });
    }

    // Weeks (days 1, 8, 15, 22 of each month) and months: lines through the
    // plot, small ticks for the other days while they are 3 px apart, and
    // labels that never overlap: the month's name at its first day (its
    // middle when the days are under 5 px), the day numbers of the weeks
    // while there is room.
    void drawWeeksAndMonths() {
        const bool monthsOnly = dayWidth_ < 5 * s_;
        double lastRight = -1e9;
        forEachDay([&](double d, const ClockTime& t) {
            const double m = axisOf(d);
            const unsigned md = static_cast<unsigned>(t.day.day());
            const unsigned mo = static_cast<unsigned>(t.day.month());
            const bool week = md == 1 || md == 8 || md == 15 || md == 22;
            if (m >= in_.fromMinute - 0.5 && m <= in_.toMinute + 0.5) {
                if (md == 1)
                    rule(m, true, kGrey, 1.2, 6);
                else if (week)
                    rule(m, !monthsOnly, monthsOnly ? kGrey : kGrid, 0.8, 4);
                else if (dayWidth_ >= 3 * s_)
                    rule(m, false, kGrid, 0.6, 2);
            }
            std::string label;
            double at = x(m);
            if (md == 1 || (!monthsOnly && week && md != 1)) {
                if (md == 1) {
                    label = kMonths[mo - 1];
                    if (mo == 1) label += " " + std::to_string(static_cast<int>(t.day.year()));
                } else {
                    label = std::to_string(md);
                }
                if (monthsOnly) {
                    // The name in the middle of the month's visible part.
                    const std::chrono::year_month_day next =
                        std::chrono::year_month_day(t.day.year() / t.day.month() / 1) + std::chrono::months(1);
                    const double end =
                        axisOf(static_cast<double>(std::chrono::sys_days(next).time_since_epoch().count()) * 1440);
                    at = (x(std::max(m, in_.fromMinute)) + x(std::min(end, in_.toMinute))) / 2;
                    if (std::min(end, in_.toMinute) - std::max(m, in_.fromMinute) < 10 * 1440) return;
                } else if (m < in_.fromMinute || m > in_.toMinute) {
                    return;
                }
            }
            if (label.empty()) return;
            font(13, md == 1);
            const double w = textWidth(label);
            if (at - w / 2 < lastRight + 6 * s_ || at + w / 2 > right_ + 30 * s_) return;
            lastRight = at + w / 2;
            text(label, at, bottom_ + 33 * s_, 0.5, kInk);
        });
    }

    // In the gutter right of the plot, where no label of the curve goes.
    void drawReferenceLabels() {
        font(12, false, true);
        const bool showMean = in_.meanLevel && std::fabs(*in_.meanLevel) > 1e-9;
        double zeroY = y(0) + 4 * s_, meanY = showMean ? y(*in_.meanLevel) + 4 * s_ : 0;
        if (showMean && std::fabs(zeroY - meanY) < 14 * s_) meanY = zeroY - 14 * s_;
        text(in_.current ? "slack" : "datum", right_ + 5 * s_, zeroY, 0, kGrey);
        if (showMean) text("mean " + valueText(*in_.meanLevel, in_.valueDecimals), right_ + 5 * s_, meanY, 0, kGrey);
    }

    void drawReferenceLines() {
        cairo_set_line_width(cr_, 1.3 * s_);
        color(cr_, kGrey);
        cairo_move_to(cr_, left_, y(0));
        cairo_line_to(cr_, right_, y(0));
        cairo_stroke(cr_);
        if (in_.meanLevel && std::fabs(*in_.meanLevel) > 1e-9) {
            const double dash[] = {7 * s_, 5 * s_};
            cairo_set_dash(cr_, dash, 2, 0);
            color(cr_, kGrey);
            cairo_move_to(cr_, left_, y(*in_.meanLevel));
            cairo_line_to(cr_, right_, y(*in_.meanLevel));
            cairo_stroke(cr_);
            cairo_set_dash(cr_, nullptr, 0, 0);
        }
    }

    void drawCurve() {
        if (in_.samples.empty()) return;
        color(cr_, kCurve);
        cairo_set_line_width(cr_, 2.2 * s_);
        cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
        // Points closer than half a pixel add nothing to the drawn line but
        // time: a month of six-minute samples is seven to a pixel.
        double lastX = x(in_.samples.front().minute);
        cairo_move_to(cr_, lastX, y(in_.samples.front().value));
        for (size_t i = 1; i < in_.samples.size(); ++i) {
            const double px = x(in_.samples[i].minute);
            if (px - lastX < 0.5 && i + 1 < in_.samples.size()) continue;
            cairo_line_to(cr_, px, y(in_.samples[i].value));
            lastX = px;
        }
        cairo_stroke(cr_);
    }

    // Labels of one row (above the highs, below the lows, by the slacks)
    // are placed left to right and a label that would overlap the one
    // before is left out: the marker stays, so a long interval still shows
    // every event. Where a day is under 45 px only the highest high and the
    // lowest low (strongest flood and ebb) of each week, or of each month
    // when a week cannot hold a label, are labelled, with their date.
    void drawEvents() {
        font(12.5);
        const double gap = 6 * s_;
        const bool everyEvent = dayWidth_ >= 45 * s_;
        const bool markers = dayWidth_ >= 8 * s_;
        std::vector<bool> labelled(in_.events.size(), everyEvent);
        if (!everyEvent) {
            const bool byWeek = dayWidth_ * 7 >= 110 * s_;
            // The period of a minute: its week from Monday, or its month.
            const auto period = [&](double minute) -> long long {
                const ClockTime t = clockTime(shown(minute));
                if (!byWeek) return static_cast<int>(t.day.year()) * 12LL + static_cast<unsigned>(t.day.month());
                const long long day = std::chrono::sys_days(t.day).time_since_epoch().count();
                return (day + 3) / 7;  // 1970-01-01 was a Thursday
            };
            size_t begin = 0;
            while (begin < in_.events.size()) {
                const long long p = period(in_.events[begin].minute);
                size_t end = begin;
                std::optional<size_t> top, bottom;
                for (; end < in_.events.size() && period(in_.events[end].minute) == p; ++end) {
                    const TideEvent& e = in_.events[end];
                    if (e.minute < in_.fromMinute || e.minute > in_.toMinute || e.kind == TideEventKind::Slack)
                        continue;
                    const bool above = e.kind == TideEventKind::High || e.kind == TideEventKind::Flood;
                    std::optional<size_t>& best = above ? top : bottom;
                    if (!best || (above ? e.value > in_.events[*best].value : e.value < in_.events[*best].value))
                        best = end;
                }
                if (top) labelled[*top] = true;
                if (bottom) labelled[*bottom] = true;
                begin = end;
            }
        }
        double lastRight[3] = {-1e9, -1e9, -1e9};
        for (size_t i = 0; i < in_.events.size(); ++i) {
            const TideEvent& e = in_.events[i];
            if (e.minute < in_.fromMinute || e.minute > in_.toMinute) continue;
            const bool above = e.kind == TideEventKind::High || e.kind == TideEventKind::Flood;
            const bool slack = e.kind == TideEventKind::Slack;
            const Rgb c = slack ? kSlack : (above ? kHigh : kLow);
            const double px = x(e.minute), py = y(e.value);
            if (markers || labelled[i]) {
                color(cr_, c);
                cairo_new_sub_path(cr_);
                cairo_arc(cr_, px, py, (slack ? 3.0 : 3.8) * s_, 0, 2 * M_PI);
                if (slack) {
                    cairo_set_line_width(cr_, 1.4 * s_);
                    cairo_stroke(cr_);
                } else {
                    cairo_fill(cr_);
                }
            }
            if (!labelled[i]) continue;
            std::string time = hhmm(e.minute);
            if (!everyEvent) {
                const ClockTime t = clockTime(shown(e.minute));
                time = std::to_string(static_cast<unsigned>(t.day.day())) + " " +
                       kMonths[static_cast<unsigned>(t.day.month()) - 1] + " " + time;
            }
            const std::string value = valueText(e.value, in_.valueDecimals);
            const int row = slack ? 2 : (above ? 0 : 1);
            const double width = std::max(textWidth(time), slack ? 0.0 : textWidth(value));
            // Near the edges a label is moved inside the picture. A week's
            // or month's label that would run into the one before moves
            // right by up to its own width, a thin line joining it to its
            // marker; otherwise it is left out.
            double lx = std::clamp(px, width / 2 + 2 * s_, w_ - width / 2 - 2 * s_);
            if (lx - width / 2 < lastRight[row] + gap) {
                if (everyEvent) continue;
                lx = lastRight[row] + gap + width / 2;
                if (lx - px > width || lx + width / 2 > w_ - 2 * s_) continue;
                cairo_set_line_width(cr_, 0.8 * s_);
                color(cr_, c);
                cairo_move_to(cr_, px, py + (above ? -5 : 5) * s_);
                cairo_line_to(cr_, lx, py + (above ? -7 : 7) * s_);
                cairo_stroke(cr_);
            }
            lastRight[row] = lx + width / 2;
            if (slack) {
                text(time, lx, py + 16 * s_, 0.5, c, true);
            } else if (above) {
                text(time, lx, py - 24 * s_, 0.5, c, true);
                text(value, lx, py - 9 * s_, 0.5, kInk, true);
            } else {
                text(time, lx, py + 19 * s_, 0.5, c, true);
                text(value, lx, py + 34 * s_, 0.5, kInk, true);
            }
        }
    }

    // A change of the written clock inside the picture (daylight saving
    // begins or ends): a dashed line and the two clocks' names.
    void drawClockChanges() {
        for (size_t i = 1; i < in_.clock.size(); ++i) {
            const ClockSpan& c = in_.clock[i];
            if (c.from <= in_.fromMinute || c.from >= in_.toMinute) continue;
            const double px = x(c.from);
            const double dash[] = {5 * s_, 3 * s_};
            cairo_set_dash(cr_, dash, 2, 0);
            cairo_set_line_width(cr_, 1.2 * s_);
            color(cr_, kSun);
            cairo_move_to(cr_, px, top_ - 12 * s_);
            cairo_line_to(cr_, px, bottom_);
            cairo_stroke(cr_);
            cairo_set_dash(cr_, nullptr, 0, 0);
            // The names just above the plot, under the moon's row.
            font(10.5, false, true);
            const std::string label = in_.clock[i - 1].abbreviation + " \u2192 " + c.abbreviation;
            const bool leftSide = px + 4 * s_ + textWidth(label) > right_;
            text(label, leftSide ? px - 4 * s_ : px + 4 * s_, top_ - 3 * s_, leftSide ? 1 : 0, kSun, true);
        }
    }

    // --sun-moon: under each day's name its sunrise and sunset ("↑06:31
    // ↓19:42") where there is room for them; the nights show them too.
    void drawSunTimes() {
        if (in_.sunTimes.empty()) return;
        font(11);
        double lastRight = -1e9;
        // Where the axis does not name every day, only the 1st and 15th of
        // each month are written, with their date.
        const bool dated = dayWidth_ < 26 * s_;
        forEachDay([&](double d, const ClockTime& t) {
            const double a = std::max(axisOf(d), in_.fromMinute), b = std::min(axisOf(d + 1440), in_.toMinute);
            if (b - a < 360) return;
            const unsigned md = static_cast<unsigned>(t.day.day());
            if (dated && md != 1 && md != 15) return;
            std::string rise, set;
            for (const SunMark& m : in_.sunTimes)
                if (m.minute >= axisOf(d) && m.minute < axisOf(d + 1440)) {
                    if (m.sunrise && rise.empty()) rise = "\u2191" + hhmm(m.minute);
                    if (!m.sunrise) set = "\u2193" + hhmm(m.minute);
                }
            std::string label = rise + (rise.empty() || set.empty() ? "" : " ") + set;
            if (label.empty()) return;
            if (dated)
                label = std::to_string(md) + " " + kMonths[static_cast<unsigned>(t.day.month()) - 1] + " " + label;
            const double at = (x(a) + x(b)) / 2, w = textWidth(label);
            if (at - w / 2 < lastRight + 8 * s_) return;
            lastRight = at + w / 2;
            text(label, at, bottom_ + 50 * s_, 0.5, kSun);
        });
    }

    void moonIcon(double cx, double cy, double r, astro::EventKind phase) {
        cairo_set_line_width(cr_, 1.2 * s_);
        cairo_new_sub_path(cr_);
        cairo_arc(cr_, cx, cy, r, 0, 2 * M_PI);
        if (phase == astro::EventKind::NewMoon)
            color(cr_, {0.2, 0.2, 0.25});
        else
            color(cr_, {1, 0.97, 0.80});
        cairo_fill_preserve(cr_);
        color(cr_, kInk);
        cairo_stroke(cr_);
        // The dark half of a quarter moon as seen from the northern
        // hemisphere: the first quarter is lit on the right.
        if (phase == astro::EventKind::FirstQuarter || phase == astro::EventKind::LastQuarter) {
            const bool darkLeft = phase == astro::EventKind::FirstQuarter;
            cairo_new_sub_path(cr_);
            cairo_arc(cr_, cx, cy, r, darkLeft ? M_PI / 2 : -M_PI / 2, darkLeft ? 3 * M_PI / 2 : M_PI / 2);
            cairo_close_path(cr_);
            color(cr_, {0.2, 0.2, 0.25});
            cairo_fill(cr_);
        }
    }

    void drawMoon() {
        const double cy = 76 * s_, r = 8 * s_;
        font(12);
        double lastRight = -1e9;
        std::vector<double> icons;
        for (const MoonMark& m : in_.moonPhases)
            if (m.minute >= in_.fromMinute && m.minute <= in_.toMinute) icons.push_back(x(m.minute));
        size_t index = 0;
        for (const MoonMark& m : in_.moonPhases) {
            if (m.minute < in_.fromMinute || m.minute > in_.toMinute) continue;
            const double px = x(m.minute);
            const double nextIcon = ++index < icons.size() ? icons[index] - r - 4 * s_ : 1e9;
            moonIcon(px, cy, r, m.phase);
            const double dash[] = {2 * s_, 3 * s_};
            cairo_set_dash(cr_, dash, 2, 0);
            cairo_set_line_width(cr_, 1 * s_);
            color(cr_, kGrey);
            cairo_move_to(cr_, px, cy + r + 2 * s_);
            cairo_line_to(cr_, px, top_ + 10 * s_);
            cairo_stroke(cr_);
            cairo_set_dash(cr_, nullptr, 0, 0);
            const std::string label = std::string(astro::eventName(m.phase)) + " " + hhmm(m.minute);
            const double lw = textWidth(label);
            // Right of the icon, or left of it near the right edge.
            const bool leftSide = px + r + 4 * s_ + lw > w_ - 4 * s_;
            const double lx = leftSide ? px - r - 4 * s_ - lw : px + r + 4 * s_;
            // A label that would run into a neighbour is left out; the icon
            // and its line stay.
            const bool fits = lx >= lastRight + 4 * s_ && (leftSide || lx + lw <= nextIcon);
            lastRight = std::max(px + r, fits ? lx + lw : 0.0);
            if (!fits) continue;
            text(label, lx, cy + 4 * s_, 0, kInk);
        }
    }

    cairo_t* cr_;
    const GraphInput& in_;
    double w_, h_, s_;
    double left_, right_, top_, bottom_, span_;
    double dayWidth_ = 0;  // px of a day
    bool anyNight_ = false;
    double vmin_, vmax_;
};

void pngWrite(png_structp png, png_bytep data, size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
void pngFlush(png_structp) {}

// The image as a PNG with zlib's fastest setting and the Up filter (the
// pictures are mostly flat colour): for a month at 1200 x 600 it takes
// half the time of cairo's own encoder at about 20% more bytes
// (bench/bench_graph.cpp). Returns false when libpng fails.
bool encodePng(cairo_surface_t* surface, std::string& out) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_write_info(png, info);
    // cairo's RGB24 is a native 32-bit 0xXXRRGGBB: B, G, R, X in memory on
    // a little-endian machine.
    if constexpr (std::endian::native == std::endian::little) {
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    } else {
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
    }
    for (int row = 0; row < height; ++row) png_write_row(png, data + static_cast<ptrdiff_t>(row) * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

void check(cairo_status_t status, const char* what) {
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(std::string(what) + ": " + cairo_status_to_string(status));
}

}  // namespace

std::string renderGraph(const GraphInput& input, Format format, int width, int height) {
    if (width < 1 || height < 1) throw std::runtime_error("picture size must be positive");
    std::string out;
    cairo_surface_t* surface = nullptr;
    switch (format) {
        case Format::Png: surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height); break;
        case Format::Svg:
            surface = cairo_svg_surface_create_for_stream(appendBytes, &out, width, height);
            cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
            break;
        case Format::Pdf: surface = cairo_pdf_surface_create_for_stream(appendBytes, &out, width, height); break;
    }
    check(cairo_surface_status(surface), "cannot create the picture");
    cairo_t* cr = cairo_create(surface);
    Painter(cr, input, width, height).draw();
    const cairo_status_t drawn = cairo_status(cr);
    cairo_destroy(cr);
    if (format == Format::Png && drawn == CAIRO_STATUS_SUCCESS) {
        const bool written = encodePng(surface, out);
        cairo_surface_destroy(surface);
        if (!written) throw std::runtime_error("cannot encode the PNG");
    } else {
        cairo_surface_finish(surface);
        const cairo_status_t finished = cairo_surface_status(surface);
        cairo_surface_destroy(surface);
        check(finished, "cannot write the picture");
    }
    check(drawn, "cannot draw the picture");
    return out;
}

void releaseFontCaches() {
    cairo_debug_reset_static_data();
    FcFini();
}

}  // namespace selko::graph
