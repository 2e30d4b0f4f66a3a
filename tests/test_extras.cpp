// Constituents beyond the 37 (HGHTPRCS/core/extras.h): their spellings,
// speeds against the published tables, arguments against the table's own
// constituents, predictions at 20 TICON-4 stations against an evaluation
// from the standard formulas written out here, and the shortcuts' guarantees
// with extras. A station without extras keeps the dialogue's bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "DATEPRCS/core/calendar.h"
#include "HGHTPRCS/core/engine.h"
#include "HGHTPRCS/core/extras.h"
#include "HGHTPRCS/core/search.h"
#include "TRIGFNCT/trigfnct.h"
#include "platform/base.h"
#include "station/predictor.h"
#include "station/station.h"
#include "station/stationfile.h"
#include "station/stationlist.h"
#include "station/zone.h"
#include "tests/driver.h"

using namespace selko;
using nlohmann::json;

namespace {

constexpr double kDeg = 0.017453292519943295;

// Angles a and b the same modulo a turn, within tol radians.
::testing::AssertionResult sameAngle(double a, double b, double tol) {
    const double d = std::remainder(a - b, kTwoPi);
    if (std::fabs(d) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " and " << b << " differ by " << d << " rad";
}

int tableSlot(const std::string& name) {
    const ConstantTables& t = constantTables();
    for (int k = 1; k <= kConstituents; ++k)
        if (constituentMatchKey(t.names[k]) == constituentMatchKey(name)) return k;
    return 0;
}

// ---- spellings ---------------------------------------------------------------

TEST(ExtraNames, SourcesSpellingsMeetOnOneNameAndThe37AreNotExtras) {
    struct Case {
        const char* source;
        const char* engine;
    };
    // clang-format off
    const Case cases[] = {
        {"EPS2", "EPS2"},     {"eps2", "EPS2"},     {"EP2", "EPS2"},     {"alpha2", "ALPHA2"}, {"ALP2", "ALPHA2"},
        {"SGM", "SIGMA1"},    {"sigma1", "SIGMA1"}, {"SIGMA1", "SIGMA1"}, {"ALP1", "ALPHA1"},  {"tau1", "TAU1"},
        {"theta1", "THETA1"}, {"THETA1", "THETA1"}, {"BET1", "BETA1"},   {"2MS6", "2MS6"},     {"2ms6", "2MS6"},
        {"MSQM", "MSQM"},     {"MTM", "MTM"},       {"M(KS)2", "M(KS)2"}, {"MKS2", "MKS2"},    {"SA_KV", "SA_KV"},
        {"3N2", "3N2"},       {"3L2", "3L2"},       {"gamma2", "GAMMA2"}, {"eta2", "ETA2"},    {"N4", "N4"},
        // The 37 in the sources' spellings: not extras.
        {"M2", ""}, {"LAMBDA2", ""}, {"lambda2", ""}, {"LAM2", ""}, {"RHO", ""}, {"rho1", ""}, {"Mm", ""},
        {"Ssa", ""}, {"mu2", ""}, {"nu2", ""}, {"MK3", ""}, {"2MK3", ""}, {"S6", ""}, {"M1", ""},
        {"T3", "T3"}, {"r3", "R3"}, {"OQ2_KV", "OQ2"}, {"OO2", "OO2"},
        // Nonsense.
        {"X9", ""}, {"", ""}, {"OO3", ""},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(extraConstituentName(c.source), c.engine) << c.source;
    // Every name of the table is its own spelling and has a speed.
    for (int i = 0; i < extraConstituentCount(); ++i) {
        const std::string& name = extraConstituentNameAt(i);
        EXPECT_EQ(extraConstituentName(name), name);
        EXPECT_EQ(extraConstituentIndex(name), i);
        EXPECT_EQ(tableSlot(name), 0) << name << " is one of the 37";
    }
    EXPECT_TRUE(std::isnan(extraConstituentSpeed("OO3")));
}

// Every name the Neaps tide database's sources use (TICON-4, Kartverket,
// NOAA; the census of its reference stations, 0.10.20260924) is one of the
// 37 or an extra, but the four the engine cannot define soundly.
TEST(ExtraNames, EveryNameOfTheNeapsSourcesIsKnown) {
    const char* census =
        "O1 M2 S2 K1 2N2 M4 M6 OO1 S4 N2 Q1 L2 M8 2Q1 J1 M1 MS4 MN4 M3 2SM2 P1 K2 NU2 T2 R2 MU2 S1 SSA SA MF MSF MM "
        "S6 MK3 2MK3 LAM2 RHO 2MS6 2MK5 N4 2MO5 MSQM EP2 MTM LAMBDA2 S3 MA2 MB2 T3 R3 RHO1 SGM 3L2 3N2 MKS2 "
        "SA_KV Mm Mf eps2 mu2 nu2 alpha2 2MN6 2MK6 2SM6 MSK6 lambda2 SO3 MK4 S1_KV MO3 M(KS)2 MSN2 SN4 SK3 eta2 "
        "sigma1 gamma2 rho1 NO1 2SK5 3MK7 pi1 OQ2_KV SK4 phi1 Ssa ALP1 tau1 psi1 SO1 theta1 2Q1 Q1 "
        "BET1 SIGMA1 MP1 CHI1 2PO1 MNS2 OP2 2NS2 MLN2S2 2ML2S2 SKM2 2MS2K2 MKL2S2 M2KS2 2SNMK2 2KMSN2 NO3 2MLS4 "
        "3MS4 ML4 SL4 MNO5 MSK5 3KM5 2MP5 3MP5 MNK5 MSN6 2NMLS6 2NM6 MSL6 2ML6 2MLNS6 3MLS6 2MNO7 2NMK7 2MSO7 "
        "MSKO7 2MSN8 3MS8 2MS8 2MN8 3MN8 2MSL8 4MLS8 3ML8 3MK8 2MSK8 2M2NK9 3MNK9 4MK9 3MSK9 4MN10 M10 3MNS10 "
        "4MS10 3MSL10 3M2S10 4MSK11 4MNS12 5MS12 4MSL12 4M2S12 TK1 RP1 KP1 THETA1 KJ2 OO2";
    std::vector<std::string> unknown;
    std::string name;
    for (const char* c = census;; ++c) {
        if (*c && *c != ' ') {
            name += *c;
            continue;
        }
        if (!name.empty() && tableSlot(name) == 0 && extraConstituentName(name).empty()) unknown.push_back(name);
        name.clear();
        if (!*c) break;
    }
    EXPECT_EQ(unknown, std::vector<std::string>{});
}

// ---- speeds against the published tables -------------------------------------

// Speeds (degrees per hour) as printed: the IHO TWCWG Standard List of Tidal
// Constituents (2017) unless said otherwise; the tolerance is half a unit of
// the last printed digit and the drift of the element rates between the
// table's epoch and J2000 (1e-7).
TEST(ExtraSpeeds, EqualThePublishedTables) {
    struct Case {
        const char* name;
        const char* speed;
    };
    // clang-format off
    const Case cases[] = {
        {"MSQM", "2.1139287"},     {"MTM", "1.6424078"},      {"SA_KV", "0.041067"},     {"SIGMA1", "12.9271398"},
        {"TAU1", "14.0251729"},    {"CHI1", "14.5695476"},    {"PI1", "14.9178647"},     {"PSI1", "15.0821353"},
        {"PHI1", "15.1232059"},    {"THETA1", "15.5125897"},  {"S1_KV", "15.000002"},    {"SO1", "16.0569644"},
        {"2PO1", "15.9748271"},    {"TK1", "14.9178647"},     {"RP1", "15.0821353"},     {"KP1", "15.1232059"},
        {"NO1", "14.4966939"},     {"MP1", "14.0251729"},     {"EPS2", "27.4238338"},    {"GAMMA2", "28.9112506"},
        {"ALPHA2", "28.9430376"},  {"MA2", "28.943036"},      {"MB2", "29.025173"},      {"MKS2", "29.0662415"},
        {"2NS2", "26.8794591"},    {"MNS2", "27.4238338"},    {"OP2", "28.9019670"},     {"2ML2S2", "27.4966874"},
        {"SKM2", "31.0980330"},    {"2MS2K2", "27.8039339"},  {"M2KS2", "29.1483788"},   {"2SNMK2", "29.3734880"},
        {"2KMSN2", "30.7086493"},  {"MSN2", "30.5443747"},    {"ETA2", "30.6265120"},    {"KJ2", "30.6265120"},
        {"OQ2", "27.3416965"},     {"OO2", "27.8860712"},
        {"S3", "45.000000"},       {"T3", "44.9589333"},      {"R3", "45.0410706"},       {"SO3", "43.9430356"},     {"MO3", "42.9271398"},     {"SK3", "45.0410686"},
        {"NO3", "42.3827651"},     {"MK4", "59.0662415"},     {"SN4", "58.4397295"},     {"SK4", "60.0821373"},
        {"2MLS4", "57.4966874"},   {"3MS4", "56.9523127"},    {"ML4", "58.5125832"},     {"SL4", "59.5284790"},
        {"N4", "56.8794591"},      {"MNO5", "71.3668694"},    {"2MO5", "71.911244"},     {"2MK5", "73.009277"},
        {"MSK5", "74.0251729"},    {"3KM5", "74.1073102"},    {"2MP5", "72.927140"},     {"3MP5", "71.9933814"},
        {"MNK5", "72.4649024"},    {"2SK5", "75.0410686"},    {"2MS6", "87.9682085"},    {"2MN6", "86.4079380"},
        {"2MK6", "88.0503458"},    {"2SM6", "88.9841042"},    {"MSK6", "89.0662415"},    {"MSN6", "87.4238338"},
        {"2NM6", "85.8635633"},    {"MSL6", "88.512583"},     {"2ML6", "87.496687"},     {"3MK7", "101.9933814"},
        {"2MNO7", "100.3509736"},  {"2NMK7", "100.9046320"},  {"2MSO7", "101.9112441"},  {"MSKO7", "103.0092771"},
        {"2MSN8", "116.4079380"},  {"3MS8", "116.9523127"},   {"2MS8", "117.9682085"},   {"2MN8", "114.8476676"},
        {"3MN8", "115.3920423"},   {"2MSL8", "117.4966874"},  {"3ML8", "116.4807917"},   {"3MK8", "117.0344500"},
        {"2MSK8", "118.0503458"},  {"2M2NK9", "129.8887362"}, {"3MNK9", "130.4331109"},  {"4MK9", "130.9774856"},
        {"3MSK9", "131.9933814"},  {"4MN10", "144.3761465"},  {"M10", "144.9205212"},    {"3MNS10", "145.3920423"},
        {"4MS10", "145.9364170"},  {"3M2S10", "146.9523127"}, {"4MSK11", "160.9774856"}, {"4MNS12", "174.3761465"},
        {"5MS12", "174.9205212"},  {"4M2S12", "175.9364170"},
        // beta1: CNES's FES constituent list; alpha1: UTide's (0.0343965699
        // cycles per hour); 3N2 and 3L2: the TICON-4 manual's speeds (the
        // manual's 3N2 line read as the degree-3 N2, see extras.cpp).
        {"BETA1", "14.4145566"},   {"ALPHA1", "12.3827651"},  {"3N2", "28.4350877"},     {"3L2", "29.5331208"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const std::string text = c.speed;
        const int decimals = static_cast<int>(text.size() - text.find('.') - 1);
        const double tolerance = 0.5 * std::pow(10.0, -decimals) + 1e-7;
        EXPECT_NEAR(extraConstituentSpeed(c.name), std::stod(text), tolerance) << c.name;
    }
}

// ---- arguments against the table's own constituents -------------------------

struct Elements {
    AstroElements astro;
    ConstituentFactors factors;  // the 37, no station
};

Elements elementsOf(double startJd, double days) {
    Elements e;
    computeAstronomicalElementsCore(constantTables().coefficients, startJd, startJd + days / 2, e.astro);
    computeConstituentFactorsCore(e.astro, ConstituentArray{}, ConstituentArray{}, 0, e.factors);
    return e;
}

ExtraTermFactors extraOf(const Elements& e, const std::string& name) {
    ConstituentFactors f = e.factors;
    computeExtraArgumentsCore(e.astro, {{extraConstituentIndex(name), 1.0, 0.0}}, f);
    return f.extras.at(0);
}

// A compound's V0+u is the sum of its components' (the 37's M2 and S2 for
// 2MS6 = 2 M2 + S2), its speed too, its f their product.
TEST(ExtraArguments, CompoundsMoveWithTheirComponents) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> components;
    };
    const Case cases[] = {
        {"2MS6", {{"M2", 2}, {"S2", 1}}},
        {"MKS2", {{"M2", 1}, {"K2", 1}, {"S2", -1}}},
        {"NO1", {{"N2", 1}, {"O1", -1}}},
        {"2MK5", {{"M2", 2}, {"K1", 1}}},
        {"3KM5", {{"K1", 3}, {"M2", 1}}},
        {"2PO1", {{"P1", 2}, {"O1", -1}}},
        {"MSKO7", {{"M2", 1}, {"S2", 1}, {"K2", 1}, {"O1", 1}}},
        {"2MS2K2", {{"M2", 2}, {"S2", 1}, {"K2", -2}}},
        {"N4", {{"N2", 2}}},
        {"KJ2", {{"K1", 1}, {"J1", 1}}},
    };
    for (double startJd : {julianDateOf(1987, 3, 1), julianDateOf(2026, 12, 30), julianDateOf(2041, 7, 15)}) {
        const Elements e = elementsOf(startJd, 30);
        for (const Case& c : cases) {
            const ExtraTermFactors x = extraOf(e, c.name);
            double argument = 0, speed = 0, f = 1;
            for (const auto& [component, n] : c.components) {
                const int k = tableSlot(component);
                ASSERT_GT(k, 0) << component;
                argument += n * e.factors.equilibriumArgument[k];
                speed += n * e.factors.constituentSpeed[k];
                f *= std::pow(e.factors.nodeFactor[k], std::abs(n));
            }
            EXPECT_TRUE(sameAngle(x.equilibriumArgument, argument, 1e-12)) << c.name << " at " << startJd;
            EXPECT_NEAR(x.speed, speed, 1e-15) << c.name;
            EXPECT_NEAR(x.nodeFactor, f, 1e-14) << c.name;
        }
    }
}

// The Doodson-numbered extras whose argument V0 is that of a compound of the
// 37 (the IHO list gives both the same numbers): V0+u less each one's own u
// agree. This checks the reading of the list's digits (tau from midnight,
// the phase in quarter turns) against the 37's arguments, in each species.
TEST(ExtraArguments, DoodsonNumbersGiveTheArgumentsOfTheTablesConstituents) {
    for (double startJd : {julianDateOf(1995, 1, 1), julianDateOf(2026, 6, 10)}) {
        const Elements e = elementsOf(startJd, 30);
        const AstroElements& a = e.astro;
        const double uM2 = 2 * a.XI - 2 * a.NU, uO1 = 2 * a.XI - a.NU, uK1 = -a.NUprime, uMf = -2 * a.XI;
        const auto V = [&](const char* name) { return e.factors.equilibriumArgument[tableSlot(name)]; };
        struct Case {
            const char* name;
            double ownU;      // the extra's u, by its family
            double compound;  // V0+u of the compound of the 37
            double compoundU;
        };
        const Case cases[] = {
            // MA2 = M2 - Sa, MB2 = M2 + Sa: u of M2 on both sides.
            {"MA2", uM2, V("M2") - V("Sa"), uM2},
            {"MB2", uM2, V("M2") + V("Sa"), uM2},
            // EPS2 has the numbers of MNS2 = M2 + N2 - S2.
            {"EPS2", uM2, V("M2") + V("N2") - V("S2"), 2 * uM2},
            // SIGMA1 = O1 - MSf (the 37's MSf: u = 0).
            {"SIGMA1", uO1, V("O1") - V("MSf"), uO1},
            // TAU1 has the numbers of MP1 = M2 - P1, a quarter turn apart
            // from O1's family.
            {"TAU1", uK1, V("M2") - V("P1"), uM2},
            // S3 = S2 + S1.
            {"S3", 0, V("S2") + V("S1"), 0},
            // MSQM = Mf + MSf.
            {"MSQM", -uM2, V("Mf") + V("MSf"), uMf},
            // GAMMA2 (2T - 2s + 2p + 180 deg) = M2 - Ssa + Mf - 2 Mm + 180 deg.
            {"GAMMA2", uM2, V("M2") - V("Ssa") + V("Mf") - 2 * V("Mm") + kPi, uM2 + uMf},
        };
        for (const Case& c : cases) {
            const ExtraTermFactors x = extraOf(e, c.name);
            EXPECT_TRUE(sameAngle(x.equilibriumArgument - c.ownU, c.compound - c.compoundU, 1e-9))
                << c.name << " at " << startJd;
        }
        // ALPHA2 and MA2: p' and half a turn apart.
        EXPECT_TRUE(sameAngle(extraOf(e, "ALPHA2").equilibriumArgument,
                              extraOf(e, "MA2").equilibriumArgument + a.astroElement[4] + kPi, 1e-9));
    }
}

// ---- predictions at 20 TICON-4 stations ---------------------------------------

// The standard formulas, written out here apart from the engine:
// - the elements s, h, p, N and p' from Meeus's polynomials (Astronomical
//   Algorithms, 2nd ed., ch. 22 and 47; T in Julian centuries from J2000,
//   universal time taken for dynamical time: a minute's difference moves s
//   by 0.0005 deg), tau = 15 deg per hour of UT + h - s;
// - each constituent's argument from its Doodson numbers as the IHO list
//   prints them (d1 tau + d2 s + d3 h + d4 p + d6 p' + q 90 deg), compounds
//   by the sum of their components' numbers;
// - f and u of the families from Schureman's formulas in I, nu and xi
//   (Manual of Harmonic Analysis and Prediction of Tides, 1958), with his
//   constants, each computed here from N alone.
struct Astro {
    double tau, s, h, p, N, p1;  // degrees
};

Astro meeus(double jd) {
    const double T = (jd - 2451545.0) / 36525;
    Astro a;
    a.s = 218.3164477 + 481267.88123421 * T - 0.0015786 * T * T + T * T * T / 538841 - T * T * T * T / 65194000;
    a.h = 280.46646 + 36000.76983 * T + 0.0003032 * T * T;
    a.p = 83.3532465 + 4069.0137287 * T - 0.0103200 * T * T - T * T * T / 80053 + T * T * T * T / 18999000;
    a.N = 125.0445479 - 1934.1362891 * T + 0.0020754 * T * T + T * T * T / 467441 - T * T * T * T / 60616000;
    const double M = 357.5291092 + 35999.0502909 * T - 0.0001536 * T * T;  // the Sun's mean anomaly
    a.p1 = a.h - M;
    const double hours = (jd + 0.5 - std::floor(jd + 0.5)) * 24;
    a.tau = 15 * hours + a.h - a.s;
    return a;
}

enum class Fam { none, M2, O1, K1, K2, J1, OO1, Mm, Mf, L2, M3, MSqm };

struct Fu {
    double f = 1, u = 0;  // u in degrees
};

Fu familyFu(Fam fam, const Astro& a) {
    // Schureman's I, nu and xi from N (the obliquity w and the inclination i
    // of the Moon's orbit), by Napier's analogies:
    // tan (N - xi + nu)/2 = cos((w - i)/2) / cos((w + i)/2) tan N/2,
    // tan (N - xi - nu)/2 = sin((w - i)/2) / sin((w + i)/2) tan N/2.
    const double w = 23.452 * kDeg, i = 5.145 * kDeg;
    const double N = a.N * kDeg;
    const double cosI = std::cos(i) * std::cos(w) - std::sin(i) * std::sin(w) * std::cos(N);
    const double I = std::acos(cosI);
    const double A = 2 * std::atan2(std::cos((w - i) / 2) / std::cos((w + i) / 2) * std::sin(N / 2), std::cos(N / 2));
    const double B = 2 * std::atan2(std::sin((w - i) / 2) / std::sin((w + i) / 2) * std::sin(N / 2), std::cos(N / 2));
    const double nu = (A - B) / 2, xi = N - (A + B) / 2;
    // nu' and nu'' (Schureman's 224 and 232), the f of each family (his
    // formulas 78, 75, 227, 235, 76, 77, 73, 74, 215), each mean worked out
    // from w and i rather than taken rounded to four places.
    const double c4 = std::pow(std::cos(i / 2), 4), e = 1 - 1.5 * std::pow(std::sin(i), 2);
    const double nuP = std::atan2(std::sin(2 * I) * std::sin(nu), std::sin(2 * I) * std::cos(nu) + 0.3347);
    const double nuPP =
        std::atan2(std::pow(std::sin(I), 2) * std::sin(2 * nu), std::pow(std::sin(I), 2) * std::cos(2 * nu) + 0.0727) /
        2;
    const Fu m2{std::pow(std::cos(I / 2), 4) / (std::pow(std::cos(w / 2), 4) * c4), (2 * xi - 2 * nu) / kDeg};
    switch (fam) {
        case Fam::none: return {};
        case Fam::M2: return m2;
        case Fam::O1:
            return {std::sin(I) * std::pow(std::cos(I / 2), 2) / (std::sin(w) * std::pow(std::cos(w / 2), 2) * c4),
                    (2 * xi - nu) / kDeg};
        case Fam::K1:
            return {std::sqrt(0.8965 * std::pow(std::sin(2 * I), 2) + 0.6001 * std::sin(2 * I) * std::cos(nu) + 0.1006),
                    -nuP / kDeg};
        case Fam::K2:
            return {std::sqrt(19.0444 * std::pow(std::sin(I), 4) +
                              2.7702 * std::pow(std::sin(I), 2) * std::cos(2 * nu) + 0.0981),
                    -2 * nuPP / kDeg};
        case Fam::J1: return {std::sin(2 * I) / (std::sin(2 * w) * e), -nu / kDeg};
        case Fam::OO1:
            return {std::sin(I) * std::pow(std::sin(I / 2), 2) / (std::sin(w) * std::pow(std::sin(w / 2), 2) * c4),
                    (-2 * xi - nu) / kDeg};
        case Fam::Mm: return {(2.0 / 3 - std::pow(std::sin(I), 2)) / ((2.0 / 3 - std::pow(std::sin(w), 2)) * e), 0};
        case Fam::Mf: return {std::pow(std::sin(I), 2) / (std::pow(std::sin(w), 2) * c4), -2 * xi / kDeg};
        case Fam::M3: return {std::pow(m2.f, 1.5), 1.5 * m2.u};
        case Fam::MSqm: return {m2.f, -m2.u};
        case Fam::L2: {
            // 1/Ra and R with P = p - xi.
            const double P = a.p * kDeg - xi;
            const double tan2 = std::pow(std::tan(I / 2), 2);
            const double invRa = std::sqrt(1 - 12 * tan2 * std::cos(2 * P) + 36 * tan2 * tan2);
            const double R = std::atan2(std::sin(2 * P), 1 / (6 * tan2) - std::cos(2 * P));
            return {m2.f * invRa, m2.u - R / kDeg};
        }
    }
    return {};
}

struct Basic {
    const char* xdo;  // the IHO list's seven digits
    Fam family;
};

// The basic constituents the 20 stations' lists are made of.
const std::map<std::string, Basic>& basics() {
    static const std::map<std::string, Basic> m = {
        {"SA", {"0565555", Fam::none}},
        {"SSA", {"0575555", Fam::none}},
        {"MM", {"0654555", Fam::Mm}},
        {"MSF", {"0735555", Fam::Mm}},
        {"MF", {"0755555", Fam::Mf}},
        {"MSQM", {"0935555", Fam::MSqm}},
        {"MTM", {"0854555", Fam::Mm}},
        {"2Q1", {"1257554", Fam::O1}},
        {"SGM", {"1275554", Fam::O1}},
        {"Q1", {"1356554", Fam::O1}},
        {"RHO1", {"1374554", Fam::O1}},
        {"O1", {"1455554", Fam::O1}},
        {"P1", {"1635554", Fam::none}},
        {"S1", {"1645557", Fam::none}},
        {"K1", {"1655556", Fam::K1}},
        {"J1", {"1754556", Fam::J1}},
        {"OO1", {"1855556", Fam::OO1}},
        {"2N2", {"2357555", Fam::M2}},
        {"EP2", {"2276555", Fam::M2}},
        {"MU2", {"2375555", Fam::M2}},
        {"N2", {"2456555", Fam::M2}},
        {"NU2", {"2474555", Fam::M2}},
        {"M2", {"2555555", Fam::M2}},
        {"MA2", {"2545555", Fam::M2}},
        {"MB2", {"2565555", Fam::M2}},
        {"LAMBDA2", {"2636557", Fam::M2}},
        {"L2", {"2654557", Fam::L2}},
        {"T2", {"2725565", Fam::none}},
        {"S2", {"2735555", Fam::none}},
        {"R2", {"2745547", Fam::none}},
        {"K2", {"2755555", Fam::K2}},
        {"M3", {"3555557", Fam::M3}},
        {"S3", {"3825557", Fam::none}},
        // TICON-4's T3 and R3 as their manual's speeds say (with + p').
        {"T3", {"3815567", Fam::none}},
        {"R3", {"3835567", Fam::none}},
        // TICON-4's degree-3 pair (its manual's Doodson numbers, phase 0).
        {"3N2", {"2455555", Fam::none}},
        {"3L2", {"2655555", Fam::none}},
    };
    return m;
}

// Compounds of the basic ones.
const std::map<std::string, std::vector<std::pair<std::string, int>>>& compounds() {
    static const std::map<std::string, std::vector<std::pair<std::string, int>>> m = {
        {"M4", {{"M2", 2}}},
        {"M6", {{"M2", 3}}},
        {"M8", {{"M2", 4}}},
        {"S4", {{"S2", 2}}},
        {"S6", {{"S2", 3}}},
        {"MN4", {{"M2", 1}, {"N2", 1}}},
        {"MS4", {{"M2", 1}, {"S2", 1}}},
        {"MK3", {{"M2", 1}, {"K1", 1}}},
        {"2MK3", {{"M2", 2}, {"K1", -1}}},
        {"2SM2", {{"S2", 2}, {"M2", -1}}},
        {"2MK5", {{"M2", 2}, {"K1", 1}}},
        {"2MO5", {{"M2", 2}, {"O1", 1}}},
        {"2MS6", {{"M2", 2}, {"S2", 1}}},
        {"MKS2", {{"M2", 1}, {"K2", 1}, {"S2", -1}}},
        {"N4", {{"N2", 2}}},
    };
    return m;
}

// f H cos(V + u - g) of one constituent at jd, with f and u of `nodalJd`
// (the day whose f and u the convention takes). MSf under the year
// convention as the official tables define it: f and u of M2 reversed (the
// IHO list's b), the 37's MSf otherwise (Schureman's: f of Mm, u = 0).
double term(const std::string& name, double H, double g, double jd, double nodalJd,
            NodalConvention convention = NodalConvention::interval) {
    const Astro a = meeus(jd);
    const Astro n = meeus(nodalJd);
    std::vector<std::pair<std::string, int>> parts;
    if (basics().count(name))
        parts = {{name, 1}};
    else
        parts = compounds().at(name);
    double V = 0, u = 0, f = 1;
    for (const auto& [basic, c] : parts) {
        const Basic& b = basics().at(basic);
        const auto d = [&](int i) { return b.xdo[i] - '0' - (i == 0 ? 0 : 5); };
        const double v = d(0) * a.tau + d(1) * a.s + d(2) * a.h + d(3) * a.p + d(5) * a.p1 + d(6) * 90.0;
        const bool yearMSf = basic == "MSF" && convention == NodalConvention::year;
        const Fu fu = familyFu(yearMSf ? Fam::MSqm : b.family, n);
        V += c * v;
        u += c * fu.u;
        f *= std::pow(fu.f, std::abs(c));
    }
    return f * H * std::cos((V + u - g) * kDeg);
}

struct TiconStation {
    std::string id;
    Station station;
    std::vector<std::tuple<std::string, double, double>> evaluated;  // name, H, g
};

std::vector<TiconStation> ticon20() {
    const json data = json::parse(test::readFile(SELKO_SOURCE_DIR "/tests/data/neaps/ticon20.json"));
    std::vector<TiconStation> out;
    for (const json& s : data.at("stations")) {
        TiconStation t;
        t.id = s.at("id").get<std::string>();
        t.station.dataFileName = "TICON.TID";
        t.station.unitSystem = "METRIC";
        for (const json& c : s.at("constituents")) {
            const std::string name = c.at(0).get<std::string>();
            const double H = c.at(1).get<double>(), g = c.at(2).get<double>();
            // M1: the engine's two conventions and the sources define it
            // differently (tests/test_nodal_year.cpp pins the engine's).
            if (name == "M1") continue;
            if (const int k = tableSlot(name)) {
                t.station.stationAmplitude[k] = H;
                t.station.stationEpoch[k] = g;  // evaluated in UTC: Greenwich phases as they are
                t.evaluated.emplace_back(name, H, g);
            } else if (const std::string extra = extraConstituentName(name); !extra.empty()) {
                t.station.extras.push_back({extra, H, g});
                t.evaluated.emplace_back(name, H, g);
            }
        }
        out.push_back(std::move(t));
    }
    return out;
}

double middleOfYear(double jd) {
    DateRecord d;
    d.julianDate = jd;
    dateFromJulian(d);
    return (julianDateOf(d.year, 1, 1) + julianDateOf(d.year + 1, 1, 1)) / 2;
}

TEST(ExtraPredictions, TwentyTiconStationsAgreeWithTheStandardFormulasToTheMillimetre) {
    const std::vector<TiconStation> stations = ticon20();
    ASSERT_EQ(stations.size(), 20u);
    // Over the turn of a year: the year convention changes sets there.
    const double start = julianDateOf(2026, 12, 29);
    const int days = 4;
    double largest = 0;
    for (const TiconStation& t : stations) {
        // Every TICON-4 name is kept but M1 (left out above).
        EXPECT_EQ(t.evaluated.size(), 49u) << t.id;
        EXPECT_EQ(t.station.extras.size(), 16u) << t.id;
        for (NodalConvention convention : {NodalConvention::interval, NodalConvention::year}) {
            const Predictor p(t.station, start, days, convention);
            for (int hour = 0; hour <= days * 24; ++hour) {
                const double jd = start + hour / 24.0;
                const double nodalJd = convention == NodalConvention::interval ? start + days / 2.0 : middleOfYear(jd);
                double expected = 0;
                for (const auto& [name, H, g] : t.evaluated) expected += term(name, H, g, jd, nodalJd, convention);
                const double got = p.evaluate(hour).value;
                largest = std::max(largest, std::fabs(got - expected));
                EXPECT_NEAR(got, expected, 0.001)
                    << t.id << " hour " << hour << (convention == NodalConvention::year ? " year" : " interval");
            }
        }
    }
    RecordProperty("largestDifferenceMetres", std::to_string(largest));
}

// ---- the shortcuts with extras ----------------------------------------------

// A station with extras: the fixed-step series holds the exact value within
// its bounds, the polynomial sum stays within a few units of the last bit,
// and the searches' shortcuts change no event.
TEST(ExtraPredictions, TheShortcutsKeepTheirGuaranteesWithExtras) {
    std::vector<TiconStation> stations = ticon20();
    // Severn Bridge (4 m of M2) and Leava (small tides), and a station with
    // every extra of the table at once.
    Station all = stations.at(9).station;
    all.extras.clear();
    for (int i = 0; i < extraConstituentCount(); ++i)
        all.extras.push_back({extraConstituentNameAt(i), 0.001 * (1 + i % 7), 37.0 * i});
    ASSERT_GT(kConstituents + all.extras.size(), 40u);  // past the fixed 40 slots
    for (const Station& st : {stations.at(9).station, stations.at(0).station, all}) {
        const double start = julianDateOf(2027, 2, 1);
        const Predictor p(st, start, 10);
        AstroElements astro;
        computeAstronomicalElementsCore(constantTables().coefficients, start, start + 5, astro);
        std::vector<StationExtraTerm> extras;
        for (const ExtraConstituent& x : st.extras)
            extras.push_back({extraConstituentIndex(x.name), x.amplitude, x.epoch});
        PreparedFactors prepared;
        prepareFactorsCore(constantTables().coefficients, astro, start, start + 10, start + 5, st.stationAmplitude,
                           st.stationEpoch, 0, NodalConvention::interval, prepared, extras);
        const ConstituentFactors& factors = prepared.factors;
        ASSERT_EQ(factors.extras.size(), st.extras.size());
        FixedStepEvaluator rotation(0, 0, 0.25);
        rotation.anchor(factors, 0);
        const FastHarmonicSum fast(factors);
        double r[4];
        FastHarmonicSum::Phasors phasors;
        for (int step = 0; step <= 240 * 4; ++step) {
            if (step > 0) rotation.advance();
            const double t = step * 0.25;
            evaluateHeightCore(factors, 0, 0, t, r);
            EXPECT_EQ(r[1], p.evaluate(t).value) << t;
            const SeriesValue v = rotation.value(t);
            EXPECT_LE(v.low, r[1]) << t;
            EXPECT_GE(v.high, r[1]) << t;
            EXPECT_LT(v.high - v.low, 1e-9) << t;
            double q[4];
            fast.evaluate(0, 0, t, q, phasors);
            EXPECT_NEAR(q[1], r[1], 1e-12) << t;
            EXPECT_NEAR(q[2], r[2], 1e-11) << t;
        }
        // The extremes found with the shortcuts (and polynomial arithmetic)
        // and by the plain exact search: the same times to far below a
        // second, the same values to far below a millimetre.
        const std::vector<Event> events = findExtremes(p, 0, 240);
        SearchEvaluator exact = p.searchEvaluator(SearchEvaluator::Arithmetic::exact);
        auto plain = [&](double t) { return p.evaluate(t); };
        double t = 0;
        double previousRate = p.evaluate(0).rate;
        std::vector<double> plainTimes;
        Evaluation at;
        do {
            if (!findNextExtremeOf(plain, t, previousRate, 240, at)) break;
            plainTimes.push_back(t);
        } while (t < 240);
        std::vector<double> mainTimes;
        for (const Event& e : events)
            if (e.time >= 0) mainTimes.push_back(e.time);
        ASSERT_EQ(mainTimes.size(), plainTimes.size());
        ASSERT_GT(mainTimes.size(), 10u);
        for (std::size_t i = 0; i < mainTimes.size(); ++i) EXPECT_NEAR(mainTimes[i], plainTimes[i], 1e-6);
        // The exact evaluator's shortcuts: bit for bit the plain search.
        t = 0;
        previousRate = p.evaluate(0).rate;
        std::size_t i = 0;
        do {
            if (!findNextExtremeOf(exact, t, previousRate, 240, at)) break;
            ASSERT_LT(i, plainTimes.size());
            EXPECT_EQ(t, plainTimes[i++]);
        } while (t < 240);
    }
}

// The engine holds kMaxExtras extras a station (the richest station of the
// Neaps database has 83): one more is refused with error 6, naming the file,
// rather than summed past the end of the evaluators' slots. A name the table
// does not know is left out.
TEST(ExtraPredictions, MoreExtrasThanTheEngineHoldsAreRefusedAndUnknownNamesLeftOut) {
    Station st;
    st.dataFileName = "MANY.TID";
    st.unitSystem = "METRIC";
    st.stationAmplitude[tableSlot("M2")] = 1;
    for (int i = 0; i < kMaxExtras; ++i)
        st.extras.push_back({extraConstituentNameAt(i % extraConstituentCount()), 0.001, 1.0 * i});
    const double start = julianDateOf(2026, 5, 1);
    EXPECT_NO_THROW(Predictor(st, start, 2));
    Station unknown = st;
    unknown.extras.push_back({"OO3", 0.5, 0});
    const Predictor withUnknown(unknown, start, 2);
    const Predictor without(st, start, 2);
    EXPECT_EQ(withUnknown.evaluate(7.5), without.evaluate(7.5));
    st.extras.push_back({"2MS6", 0.001, 0});
    try {
        Predictor p(st, start, 2);
        ADD_FAILURE() << "no error for " << st.extras.size() << " extras";
    } catch (const BasicError& e) {
        EXPECT_EQ(e.number, 6);
        EXPECT_NE(e.detail.find("MANY.TID"), std::string::npos) << e.detail;
    }
}

// ---- a station without extras keeps its bits --------------------------------

// The Predictor of a bundled station, with no extras or with extras of
// amplitude 0, gives the bits of the dialogue's route (its factors from
// computeConstituentFactorsCore / buildFactorScheduleCore, evaluated by
// evaluateHeightCore), under both conventions.
TEST(ExtraPredictions, AStationWithoutExtrasKeepsTheDialoguesBits) {
    for (const char* file : {"1612340.TID", "8443970.TID", "9414290.TID"}) {
        Station st = readStationData(test::readFile(std::string(SELKO_SOURCE_DIR "/stations/") + file), file);
        ASSERT_TRUE(st.extras.empty());
        Station zeros = st;
        zeros.extras = {{"2MS6", 0, 12}, {"EPS2", 0, 300}, {"M(KS)2", 0, 45}};
        const double start = julianDateOf(2026, 12, 20);
        const int days = 30;
        const double mid = (start + start + days) / 2;
        ConstituentArray epoch = st.stationEpoch;
        for (double& e : epoch) e = reduce360(e);
        AstroElements astro;
        computeAstronomicalElementsCore(constantTables().coefficients, start, mid, astro);
        ConstituentFactors interval;
        computeConstituentFactorsCore(astro, st.stationAmplitude, epoch, st.KTIDTYP, interval);
        FactorSchedule schedule;
        buildFactorScheduleCore(constantTables().coefficients, start, start - 250, start + 250, st.stationAmplitude,
                                epoch, st.KTIDTYP, schedule);
        for (NodalConvention convention : {NodalConvention::interval, NodalConvention::year}) {
            const Predictor plain(st, start, days, convention);
            const Predictor withZeros(zeros, start, days, convention);
            for (double t = -20; t < days * 24 + 20; t += 0.7) {
                double r[4];
                evaluateHeightCore(convention == NodalConvention::interval ? interval : schedule.at(t), st.Z0,
                                   st.KTIDTYP, t, r);
                const Evaluation e = plain.evaluate(t);
                EXPECT_EQ(e, (Evaluation{r[1], r[2], r[3]})) << file << " " << t;
                EXPECT_EQ(withZeros.evaluate(t), e) << file << " " << t;
            }
        }
    }
}

}  // namespace

namespace {

// The same twenty stations as the catalogue holds them, converted by
// import-neaps (epochs carried to local standard time and rounded, extras
// kept in X= lines) and predicted by `selko predict` in UTC, against the
// standard formulas on the database's own constants: equal to within the
// file's rounding (amplitudes to the millimetre, epochs to the tenth).
TEST(ExtraPredictionsOfPredict, TheCataloguesTiconStationsAgreeWithTheStandardFormulas) {
    const std::vector<TiconStation> stations = ticon20();
    const auto index = parseStationIndex(test::readFile(SELKO_CATALOGUE_DIR "/STALIST.IDX"));
    std::map<std::string, std::string> fileOfId;
    for (const auto& [upper, x] : index) fileOfId[x.id] = x.fileName;
    const json data = json::parse(test::readFile(SELKO_SOURCE_DIR "/tests/data/neaps/ticon20.json"));
    const std::filesystem::path work = test::makeTempDir("ticon-predict");
    double largest = 0, sumSquares = 0;
    size_t values = 0;
    for (size_t i = 0; i < stations.size(); ++i) {
        const TiconStation& t = stations[i];
        ASSERT_TRUE(fileOfId.count(t.id)) << t.id << " is not in the catalogue";
        const std::string file = fileOfId[t.id];
        const Station st = readStationData(test::readFile(std::filesystem::path(SELKO_CATALOGUE_DIR) / file), file);
        // Each calendar year's factors serve the year of the station's own
        // standard time: at Leava (UTC+12) 2027 begins at noon UTC.
        const auto zoneSeconds = standardOffsetSeconds(st.timeZone, 1798761600 /* 2027-01-01 UTC */);
        ASSERT_TRUE(zoneSeconds) << st.timeZone;
        const double zoneHours = *zoneSeconds / 3600.0;
        // M1, which the formulas leave out (the sources and the engine's
        // two conventions define it differently), as the engine has it on
        // the database's own constants, on the station's clock (its speed
        // 14.4966939 degrees an hour).
        Station m1;
        m1.dataFileName = "M1.TID";
        m1.unitSystem = "METRIC";
        for (const json& c : data.at("stations").at(i).at("constituents"))
            if (c.at(0) == "M1") {
                m1.stationAmplitude[tableSlot("M1")] = c.at(1).get<double>();
                m1.stationEpoch[tableSlot("M1")] = reduce360(c.at(2).get<double>() + 14.4966939 * zoneHours);
            }
        const Predictor m1Alone(m1, julianDateOf(2026, 12, 30), 4, NodalConvention::year);
        // The most the file's rounding can move a value: half a unit of each
        // amplitude (1 mm for the 37, 0.1 mm for the extras) and of each
        // epoch (0.1 and 0.01 degree) over its whole amplitude, times the
        // largest node factor (1.5).
        double roundingBound = 0;
        for (const auto& [name, H, g] : t.evaluated)
            roundingBound +=
                tableSlot(name) ? 0.0005 + H * 0.05 * kRadiansPerDegree : 0.00005 + H * 0.005 * kRadiansPerDegree;
        roundingBound *= 1.5;
        const std::string cmd = "cd '" SELKO_CATALOGUE_DIR "' && '" SELKO_BINARY "' predict " + file +
                                " --from 2026-12-30 --to 2027-01-01 --every 60 --time utc --format json > '" +
                                (work / "out.json").string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << t.id;
        const json ours = json::parse(test::readFile(work / "out.json"));
        ASSERT_EQ(ours.size(), 72u) << t.id;
        for (size_t h = 0; h < ours.size(); ++h) {
            const double jd = julianDateOf(2026, 12, 30) + h / 24.0;
            const double localJd = jd + zoneHours / 24;
            double expected = st.Z0 + m1Alone.evaluate(h + zoneHours).value;
            for (const auto& [name, H, g] : t.evaluated)
                expected += term(name, H, g, jd, middleOfYear(localJd), NodalConvention::year);
            const double d = std::fabs(ours[h]["value"].get<double>() - expected);
            EXPECT_LE(d, roundingBound) << t.id << " hour " << h;
            largest = std::max(largest, d);
            sumSquares += d * d;
            ++values;
        }
    }
    const double rms = std::sqrt(sumSquares / values);
    std::printf("%zu hourly values of 20 TICON stations: largest difference %.4f m, rms %.4f m\n", values, largest,
                rms);
    // Rounding errors are as often up as down: together they stay small. A
    // constituent with a wrong argument would not.
    EXPECT_LE(rms, 0.003);
}

}  // namespace
