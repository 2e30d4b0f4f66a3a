// The table of highs and lows (floods and ebbs for a current station), its
// search for the extremes, and the conventions all four reports share: the
// print question, the pause keys, the closing form feed and key wait.
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "HGHTPRCS/core/search.h"
#include "SELKOX/reports.h"

namespace selko {

// ---------------------------------------------------------------------------
// Shared report conventions.

void setPrintFlag(std::string_view answer) { state.printFlag = firstLetter(answer) == "Y" ? 1 : 0; }

void askPrintQuestion(std::string_view question) {
    Screen& s = scr();
    s.lineEnd();
    s.lineEnd();
    s.spaces(15);
    s.write(question);
    setPrintFlag(inputLine(""));
}

void showPauseHint() {
    Screen& s = scr();
    s.cls();
    s.locate(25, 12);
    s.write("TYPE 'P' TO PAUSE, 'C' TO CONTINUE, 'Q' TO QUIT.");
    s.locate(1, 1);
}

namespace {

// What a key seen by the look without waiting does: Q stops, P waits.
bool actOnKey(std::string_view polled) {
    const std::string key = upperCase(polled);
    if (key == "Q") return true;
    if (key == "P") waitKey();  // the key that resumes is not interpreted
    return false;
}

}  // namespace

bool quitRequested() {
    const std::string polled = inkey();
    if (polled.empty()) return false;  // the usual case, once per value of a report
    return actOnKey(polled);
}

void GatheredLine::tab(int n) {
    write();
    int column = scr().column();
    if (n < 1 || n > Screen::kCols || (both_.printing && printedOutput().column() != column)) {
        both_.tab(n);
        return;
    }
    // TextOut::tab on each channel: a line end when beyond column n, then
    // blanks up to it (n is within every channel's width).
    if (column > n) {
        both_.lineEnd();
        column = 1;
    }
    used_ = static_cast<size_t>(n - column);
    std::memset(text_, ' ', used_);
}

void GatheredLine::addAfterWriting(const Picture& picture, double v) {
    write();
    if (char* end = picture.put(text_, sizeof text_, v)) {
        used_ = static_cast<size_t>(end - text_);
        return;
    }
    std::string text;
    picture.append(text, v);
    both_.write(text);
}

bool GatheredLine::actOnPolledKey(const std::string& polled) {
    write();
    return actOnKey(polled);
}

void printFormFeed() {
    if (state.printFlag != 1) return;
    printedOutput().write("\f");
    printedOutput().lineEnd();
    // A printer fault shows up now, under the table, and not on row 25
    // during the closing wait.
    printedOutput().flush();
}

void closingWait() {
    Screen& s = scr();
    s.locate(25, 1);
    s.spaces(79);
    s.locate(25, 27);
    s.write("HIT ANY KEY TO CONTINUE.");
    waitKey();
}

std::string twoDigitText(double v) {
    // Free-form digits without the sign position, a 0 in front, the last two.
    std::string t = "0" + numberText(v).substr(1);
    return t.substr(t.size() - 2);
}

// ---------------------------------------------------------------------------
// The search: the one shared with `selko predict` (HGHTPRCS/core/search.h),
// here over the shared state's evaluation.

namespace {

double rate() { return state.heightResult[2]; }

Evaluation evaluateShared(double t) {
    evaluateHeight(t);
    return Evaluation{state.heightResult[1], state.heightResult[2], state.heightResult[3]};
}

}  // namespace

double bisectCoarseStep(double coarse, int signAtCoarse) {
    const double t = bisectCoarseStepOf(evaluateShared, coarse, signAtCoarse);
    evaluateHeight(t);
    return t;
}

namespace {

// The searches' evaluator of the last call, over copies of the factors it was
// made for: kept while the shared state's factors are the same, so that each
// search starts from the phasors of the last one's final evaluation instead
// of evaluating once more (the results are the same either way:
// tests/test_search.cpp).
struct KeptSearch {
    ConstituentFactors factors;
    FactorSchedule schedule;
    double Z0 = 0;
    int KTIDTYP = 0;
    std::optional<SearchEvaluator> evaluator;
};

bool sameBytes(const ConstituentFactors& a, const ConstituentFactors& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

SearchEvaluator& searchEvaluator() {
    static KeptSearch kept;
    const FactorSchedule& now = state.factorSchedule;
    bool same = kept.evaluator && kept.Z0 == state.station.Z0 && kept.KTIDTYP == state.station.KTIDTYP &&
                sameBytes(kept.factors, state.factors) && kept.schedule.startHours == now.startHours &&
                kept.schedule.years == now.years && kept.schedule.sets.size() == now.sets.size();
    for (std::size_t i = 0; same && i < now.sets.size(); ++i) same = sameBytes(kept.schedule.sets[i], now.sets[i]);
    if (!same) {
        kept.evaluator.reset();
        kept.factors = state.factors;
        kept.schedule = now;
        kept.Z0 = state.station.Z0;
        kept.KTIDTYP = state.station.KTIDTYP;
        kept.evaluator.emplace(kept.factors, kept.schedule, kept.Z0, kept.KTIDTYP, raiseEvaluationOverflow);
    }
    return *kept.evaluator;
}

}  // namespace

bool findNextExtreme(double& predictionTime, double& previousRate, double endHours) {
    Evaluation at;
    const bool found = findNextExtremeOf(searchEvaluator(), predictionTime, previousRate, endHours, at);
    // heightResult holds the evaluation at the extreme, as the entry writer
    // expects, even after the search's checks on either side of it.
    state.heightResult[1] = at.value;
    state.heightResult[2] = at.rate;
    state.heightResult[3] = at.acceleration;
    return found;
}

// ---------------------------------------------------------------------------
// The table.

namespace {

void writeDayStart(const DateRecord& lineDate) { Mirror{}.write(lineDate.text + " " + lineDate.weekday); }

}  // namespace

void printExtremeEntry(double predictionTime, DateRecord& lineDate) {
    const Mirror both;

    double hour =
        predictionTime - 24 * (lineDate.julianDate - state.startDate.julianDate) + searchdetail::kEntryRounding;
    // A gap of more than a day between two extremes still puts each entry on
    // its own day's line.
    while (hour > 24) {
        hour -= 24;
        nextDay(lineDate);
        both.lineEnd();
        writeDayStart(lineDate);
        state.entriesOnLine = 0;
    }

    const char* separator = state.station.KTIDTYP == 3 ? "   " : "     ";
    state.entriesOnLine = static_cast<int16_t>(state.entriesOnLine + 1);
    const bool continuation = state.entriesOnLine > 4;

    const double hours = std::floor(hour);
    const double minutes = std::floor((hour - hours) * 60);
    const std::string entry = separator + twoDigitText(hours) + twoDigitText(minutes);
    const std::string value =
        formatUsing(firstLetter(state.station.unitSystem) == "M" ? "###.##" : "####.#", {state.heightResult[1]});

    if (continuation) {
        both.lineEnd();
        both.spaces(13);
    }
    both.write(entry);
    both.write(value);
    if (continuation) state.entriesOnLine = 1;
    if (state.station.KTIDTYP == 3) both.formatted("####", {state.heightResult[3]});
}

void showHighsAndLows() {
    Screen& s = scr();

    s.cls();
    printHeaderLines(4, false);
    s.locate(7, 1);
    s.writeLine("START DATE - " + state.startDate.text + "    END DATE - " + state.endDate.text);
    s.locate(11, 20);
    s.write("PRINT " + state.reportTitle);
    setPrintFlag(inputLine(" (Y/N) ?  "));
    const bool printing = state.printFlag == 1;

    showPauseHint();
    printHeaderLines(4, printing);

    const std::string title = state.reportTitle + " IN " + state.unitsWord;
    const std::string columnHeads = state.station.KTIDTYP == 0
                                        ? "YEAR MO DA        TIME  HT.      TIME  HT.      TIME  HT.      TIME  HT."
                                        : "YEAR MO DA        TIME  CURR.    TIME  CURR.    TIME  CURR.    TIME  CURR.";
    std::string unitHeads(18, ' ');
    for (int i = 0; i < 4; ++i) unitHeads += "HHMM  " + state.unitsWord + "    ";

    s.writeLine(title);
    s.lineEnd();
    s.writeLine(columnHeads);
    s.writeLine(unitHeads);
    s.lineEnd();
    if (printing) {
        PrintedOutput& p = printedOutput();
        p.write(title);
        endPrintedLineWithFeeds(2);
        p.writeLine(columnHeads);
        p.write(unitHeads);
        p.write("\n");
        endPrintedLineWithFeeds(0);
    }

    state.entriesOnLine = 0;
    DateRecord lineDate = state.startDate;
    double predictionTime = 0;
    writeDayStart(lineDate);

    const double endHours = (state.endDate.julianDate - state.startDate.julianDate) * 24;
    evaluateHeight(predictionTime);
    double previousRate = rate();
    do {
        if (!findNextExtreme(predictionTime, previousRate, endHours)) break;
        printExtremeEntry(predictionTime, lineDate);
        if (quitRequested()) {
            printFormFeed();
            return;
        }
    } while (endHours > predictionTime);

    printFormFeed();
    closingWait();
}

}  // namespace selko
