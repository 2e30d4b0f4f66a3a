// The tidal constant program inside the test process: the reading of time
// differences, the extremum search of the mean-tide-level conversion, and new
// stations that, loaded back from their files, predict what the station in
// memory predicted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "SELKOX/selkox.h"
#include "TIDCONX/tidconx.h"
#include "driver.h"

namespace selko {
namespace {

namespace fs = std::filesystem;

TEST(ConstantProgramTimeDifference, ReadsTheFirstTwoAndLastTwoCharacters) {
    struct Case {
        const char* text;
        double hours;
    };
    const Case cases[] = {
        {"-0:20", -20.0 / 60}, {"+1:05", 1 + 5.0 / 60},
        {"1:30", 1.5},         {"12:45", 12.75},
        {"-10:15", -1.25},     {"10:15", 10.25},
        {"1:5", 1.0},          {"30", 30.5},
        {"0:00", 0.0},         {"", 0.0},
        {"+0:30", 0.5},        {"-1:00", -1.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(parseTimeDifference(c.text), c.hours, 1e-12) << '"' << c.text << '"';
}

TEST(ConstantProgramExtremum, FunctionAndDerivative) {
    // F = sin t - n m r sin(g - m t); at t = 30, n = 1, m = 2, r = 0.5, g = 90:
    // sin 30 - 1 * sin 30 = 0.
    EXPECT_NEAR(extremumFunction(30, 1, 2, 0.5, 90), 0.0, 1e-15);
    // n = -1, m = 3, r = 0.1, g = 0, t = 90: 1 + 0.3 sin(-270) = 1.3.
    EXPECT_NEAR(extremumFunction(90, -1, 3, 0.1, 0), 1.3, 1e-15);
    // F' per degree: (cos t + n m^2 r cos(g - m t)) pi/180; t = 0, n = 1,
    // m = 2, r = 0.25, g = 0: (1 + 1) pi/180.
    EXPECT_NEAR(extremumDerivative(0, 1, 2, 0.25, 0), 2 * 0.017453292519943295, 1e-15);
    // A difference quotient agrees with the derivative.
    const double h = 1e-4;
    const double q = (extremumFunction(40 + h, -1, 3, 0.3, 70) - extremumFunction(40 - h, -1, 3, 0.3, 70)) / (2 * h);
    EXPECT_NEAR(extremumDerivative(40, -1, 3, 0.3, 70), q, 1e-8);
}

TEST(ConstantProgramExtremum, FindsTheChangeOfSign) {
    const double deg = 57.29577951308232;
    // g = 90, m = 2: sin t = 2nr cos 2t = 2nr (1 - 2 sin^2 t), a quadratic in
    // sin t: 4nr s^2 + s - 2nr = 0.
    for (int n : {1, -1}) {
        const double r = 0.1, c = 2 * n * r;
        const double s = (-1 + std::sqrt(1 + 8 * c * c)) / (4 * c);
        EXPECT_NEAR(findExtremumPhase(n, 2, r, 90), std::asin(s) * deg, 1e-3) << "n = " << n;
    }
    // r = 0: the sign changes at exactly 0, reached by the scan itself.
    EXPECT_EQ(findExtremumPhase(1, 2, 0, 123), 0.0);
    EXPECT_EQ(findExtremumPhase(1, 3, 0, 45), 0.0);
    // g = 0: F = sin t + n m r sin(m t), which is 0 at t = 0.
    EXPECT_NEAR(findExtremumPhase(1, 3, 0.2, 0), 0.0, 1e-9);
}

TEST(ConstantProgramExtremum, ScanWithoutChangeOfSignEndsWithin1Turn) {
    // Not a number: no sample has a sign, the scan stops after one turn.
    EXPECT_EQ(findExtremumPhase(1, 2, std::nan(""), 10), 0.0);
    EXPECT_EQ(findExtremumPhase(-1, 3, 0.2, std::nan("")), 0.0);
}

// ---------------------------------------------------------------------------
// The whole program run in this process with scripted keys.

class ScriptKeys : public KeySource {
public:
    explicit ScriptKeys(std::string keys) : keys_(std::move(keys)) {}
    std::string readKey() override {
        if (pos_ >= keys_.size()) throw EndOfInput{};
        return std::string(1, keys_[pos_++]);
    }
    std::string pollKey() override { return ""; }
    bool used() const { return pos_ == keys_.size(); }

private:
    std::string keys_;
    size_t pos_ = 0;
};

class ConstantProgramReload : public ::testing::Test {
protected:
    // What the constant program and the loader change: the station (its
    // labels follow from it), the interval, the engine's results and the
    // loader's flags.
    static auto touched() {
        return std::tie(state.station, state.todayText, state.startDate, state.endDate, state.midJD, state.astro,
                        state.factors, state.heightResult, state.fileNotFound, state.stationListMissing);
    }
    void SetUp() override {
        savedState_ = touched();
        savedKeys_ = console().keys;
        savedDate_ = console().systemDate;
        savedDir_ = fs::current_path();
        dir_ = test::makeTempDir("tc-mem");
        fs::current_path(dir_);
        readConstantTables();
        console().systemDate = "12-13-2026";
        setDefaultDates();
        computeAstronomicalElements();
    }
    void TearDown() override {
        fs::current_path(savedDir_);
        fs::remove_all(dir_);
        console().keys = savedKeys_;
        console().systemDate = savedDate_;
        touched() = savedState_;
        setStationLabels();
    }

    // Runs the constant program, then predicts with the new station over a
    // real interval, loads the written file through the loader (menu E) and
    // predicts again: the two may differ only by the rounding of the file's
    // pictures (amplitudes and Z0 to 0.0005, epochs to 0.05 degrees).
    void createReloadAndCompare(const std::string& programKeys, const std::string& fileName) {
        ScriptKeys keys(programKeys + fileName + "\r");
        console().keys = &keys;
        runConstantProgram();
        const Station created = state.station;
        ASSERT_EQ(created.stationName.size(), 79u);

        setDefaultDates();
        computeAstronomicalElements();
        computeConstituentFactors();
        const std::vector<double> times = {0.0, 7.3, 50.1, 99.99, 123.4, 167.0};
        std::vector<std::array<double, 3>> before;
        for (double t : times) {
            evaluateHeight(t);
            before.push_back({state.heightResult[1], state.heightResult[2], state.heightResult[3]});
        }

        // Menu E without a station list: the name is asked at once.
        ASSERT_TRUE(fs::exists("STALIST.T&C"));
        fs::remove("STALIST.T&C");
        loadStation(true);
        ASSERT_TRUE(keys.used());
        ASSERT_FALSE(state.fileNotFound);
        computeConstituentFactors();
        EXPECT_EQ(state.station.stationName, created.stationName.substr(1, 77));
        EXPECT_EQ(state.station.KTIDTYP, created.KTIDTYP);
        EXPECT_EQ(state.station.unitSystem, created.unitSystem);
        EXPECT_EQ(state.station.floodAzimuth, created.floodAzimuth);
        EXPECT_EQ(state.station.ebbAzimuth, created.ebbAzimuth);
        // Each constituent may differ only by the rounding of its line, and
        // the predictions by no more than those differences allow.
        double valueBound = std::fabs(state.station.Z0 - created.Z0), rateBound = 0;
        EXPECT_LE(valueBound, 0.0005 + 1e-12);
        for (int i = 1; i <= kConstituents; ++i) {
            const double dA = std::fabs(state.station.stationAmplitude[i] - created.stationAmplitude[i]);
            double dK = std::fabs(state.station.stationEpoch[i] - created.stationEpoch[i]);
            dK = std::min(dK, 360 - dK);
            EXPECT_LE(dA, 0.0005 + 1e-12) << "amplitude " << i;
            if (created.stationAmplitude[i] != 0) {
                EXPECT_LE(dK, 0.05 + 1e-9) << "epoch " << i;
            }
            const double perConstituent =
                state.factors.nodeFactor[i] * (dA + std::fabs(created.stationAmplitude[i]) * dK * 0.017453292519943295);
            valueBound += perConstituent;
            rateBound += perConstituent * state.factors.constituentSpeed[i];
        }
        if (state.station.KTIDTYP == 2) valueBound = std::sqrt(valueBound);
        for (size_t k = 0; k < times.size(); ++k) {
            evaluateHeight(times[k]);
            EXPECT_NEAR(state.heightResult[1], before[k][0], valueBound + 1e-9) << "value at " << times[k];
            if (state.station.KTIDTYP != 2) {
                EXPECT_NEAR(state.heightResult[2], before[k][1], rateBound + 1e-9) << "rate at " << times[k];
            }
        }
    }

    static std::string constants(const std::vector<std::pair<int, std::string>>& typed) {
        std::string k;
        for (int i = 1; i <= kConstituents; ++i) {
            std::string answer = "\r";
            for (const auto& [index, text] : typed)
                if (index == i) answer = text;
            k += answer;
        }
        return k;
    }

    fs::path dir_;

private:
    std::tuple<Station, std::string, DateRecord, DateRecord, double, AstroElements, ConstituentFactors,
               std::array<double, 5>, bool, bool>
        savedState_;
    KeySource* savedKeys_ = nullptr;
    std::string savedDate_;
    fs::path savedDir_;
};

TEST_F(ConstantProgramReload, TypedConstantsWithInference) {
    const std::string keys =
        "MEMORY PORT\r"
        "MEM\r"
        "H\r"
        "T\r"
        "M\r"
        "0.7\r" +
        constants({{1,
                    "1.234\r"
                    "-17.5\r"},
                   {2,
                    "0.456\r"
                    "400\r"},
                   {4,
                    "0.321\r"
                    "123.4\r"},
                   {6,
                    "0.222\r"
                    "99.9\r"},
                   {5,
                    "0.0444\r"
                    "12.34\r"}}) +
        "Y\r";
    createReloadAndCompare(keys, "MEM.TID");
}

TEST_F(ConstantProgramReload, HydraulicCurrentFromTypedConstants) {
    const std::string keys =
        "RIVER\r"
        "RIV\r"
        "H\r"
        "C\r"
        "Y\r"
        "40\r"
        "220\r"
        "0.3\r" +
        constants({{1,
                    "2.5\r"
                    "33.3\r"},
                   {2,
                    "0.7\r"
                    "51.05\r"},
                   {4,
                    "0.4\r"
                    "271.7\r"}}) +
        "N\r";
    createReloadAndCompare(keys, "RIV.CUR");
}

std::string referenceStation() {
    // M2, S2, N2, K1, M4, O1, M6 of a semidiurnal harbour.
    test::StationFile f;
    f.stationLine = "REFERENCE HARBOR";
    f.Z0 = 2.5;
    f.constants = {{1, {3.1, 107.3}}, {2, {0.52, 139.1}}, {3, {0.71, 81.6}}, {4, {0.44, 210.5}},
                   {5, {0.15, 44.4}}, {6, {0.33, 193.2}}, {7, {0.06, 17.7}}};
    return f.text();
}

TEST_F(ConstantProgramReload, DifferencesWithRatioAndUnequalTimes) {
    test::writeFile(dir_ / "REF.TID", referenceStation());
    const std::string keys =
        "SUBORDINATE\r"
        "SUB\r"
        "D\r"
        " "
        "REF.TID\r"
        "+1:30\r"
        "+0:30\r"
        "Y\r"
        "4.4\r"
        "2.9\r"
        "6.2\r";
    createReloadAndCompare(keys, "SUB.TID");
}

TEST_F(ConstantProgramReload, DifferencesWithHeightDifferences) {
    test::writeFile(dir_ / "REF.TID", referenceStation());
    const std::string keys =
        "SUBORDINATE\r"
        "SUB\r"
        "D\r"
        " "
        "REF.TID\r"
        "-0:20\r"
        "+1:05\r"
        "N\r"
        "0.4\r"
        "-0.2\r";
    createReloadAndCompare(keys, "SUB.TID");
}

}  // namespace
}  // namespace selko
