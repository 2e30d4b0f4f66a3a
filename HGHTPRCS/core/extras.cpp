// The table of constituents beyond the 37 and their factors. Pure
// computation on its arguments. Tests: tests/test_extras.cpp.
//
// Each extra is either
// - a compound of the 37 with integer coefficients: speed and V0+u the sums
//   of the components' (taken from the factor set of the 37 itself, so that
//   an extra M2 + S2 moves exactly with the table's M2 and S2), f the
//   product of the components' f to the power |coefficient|; or
// - a Doodson-numbered constituent, written as the IHO list writes it: the
//   seven digits d1 (d2+5)(d3+5)(d4+5) (d5+5)(d6+5)(q+5) of the arguments
//   tau, s, h, p, N', p' and the phase q in quarter turns, with u and f
//   those of a named family (M2, O1, K1, ...; a product of families where
//   the list derives them from a compound name).
// The list's tau is lunar time counted from midnight, tau = T - 180 deg + h
// - s with T the hour angle of the mean sun that the 37's arguments use, so
// V = d1 (T + h - s) + d2 s + d3 h + d4 p + d6 p' + (q + 2 d1) 90 deg; for
// the 37 themselves this gives their arguments (O1 "1 455 554": T - 2s + h
// + 90 deg), which tests/test_extras.cpp checks against the engine.
//
// Sources, family by family:
// - Doodson numbers and the nodal family of every Doodson-numbered extra, and
//   the compounds' names: the IHO Tide, Water Level and Current Working
//   Group's Standard List of Tidal Constituents (2017), whose Annex B derives
//   a compound's corrections from its name as above; alpha1, which the list
//   lacks, from UTide's (Foreman's) constituent list, beta1 from CNES's FES
//   list;
// - TICON-4 (Hart-Davis, Dettmering, Seitz 2025) analysed with UTide's
//   constituent list (Foreman's) and constituents of the third-degree
//   potential that its manual gives by Doodson number alone: 3N2 (2 tau - s)
//   and 3L2 (2 tau + s), taken with phase 0 and without nodal corrections.
//   The manual's table puts 3N2 at 2 tau + 2h and MKS2 at 2 tau - s; TICON's
//   MKS2 constants agree with Kartverket's MKS2 (2 tau + 2h) at the
//   neighbouring Norwegian gauges, phase and amplitude, so the table's two
//   lines are taken as swapped, and 3N2 is the degree-3 N2 (2 tau - s) as its
//   name says. T3 and R3: the manual's Doodson numbers (381555, 383555) and
//   its speeds (44.9589333, 45.0410706) disagree by the rate of p', and with
//   it the argument by p' itself (some 283 deg); the speeds are followed
//   (see the table);
// - Kartverket (the Norwegian Mapping Authority): lower-case Greek names,
//   and IHO forms that carry p' where the list has two: SA_KV is Sa as
//   h - p' ("0 565 545"), alpha2 "2 545 567", M(KS)2 "2 565 545" (not MKS2:
//   a Kartverket station lists both), S1_KV "1 645 566". At the five
//   Norwegian gauges that TICON-4 also analysed, Kartverket's SA_KV, alpha2
//   and M(KS)2 phases exceed TICON's Sa, MA2 and MB2 by -p', p' + 180 deg and
//   -p' within a few degrees, as these forms say; S1_KV by 13 deg more than
//   the form says (S1 is radiational, its constants noisy);
// - NOAA CO-OPS: the shallow-water compounds of its long lists by their
//   names (IHO Annex B).
// Kartverket's OQ2_KV and NOAA's OO2 have no definition that can be shown
// right: they are read by the compound rule (see the table), so that the
// stations that list them (Ålesund, Bergen, Anchorage, ...) are not lost for
// millimetres to a few centimetres.
#include "HGHTPRCS/core/extras.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <stdexcept>

#include "TRIGFNCT/trigfnct.h"

namespace selko {

namespace {

struct Definition {
    const char* name;     // the engine's spelling (upper case)
    const char* aliases;  // the sources' other spellings, upper case, blank-separated
    // Doodson-numbered: the IHO list's seven digits and the nodal families
    // ("M2 K1": f = f(M2) f(K1), u = u(M2) + u(K1); "" for f = 1, u = 0).
    const char* doodson;
    const char* nodal;
    // Compound: "2*M2+S2-K1" over the table's names.
    const char* compound;
};

// clang-format off
constexpr Definition kDefinitions[] = {
    // Long period.
    {"MSQM",   "",               "0 935 555", "MSf", nullptr},  // IHO b: u = -u(M2), f = f(M2)
    {"MTM",    "MFM",            "0 854 555", "Mm",  nullptr},  // IHO Mfm, a: as Mm
    {"SA_KV",  "",               "0 565 545", "",    nullptr},  // Kartverket's Sa
    // Diurnal.
    {"ALPHA1", "ALP1",           "1 176 554", "O1",  nullptr},  // UTide/Foreman ALP1
    {"SIGMA1", "SGM SIG1",       "1 275 554", "O1",  nullptr},
    {"TAU1",   "",               "1 475 556", "K1",  nullptr},
    // beta1 is in neither the IHO list nor Schureman: the Doodson numbers of
    // CNES's FES constituent list (1 0 -2 1 0 0, a quarter turn), the J1
    // family of its neighbours chi1 and theta1 (an assumption: Foreman's
    // tables correct it by its satellites instead).
    {"BETA1",  "BET1",           "1 536 556", "J1",  nullptr},
    {"CHI1",   "",               "1 574 556", "J1",  nullptr},
    {"PI1",    "",               "1 625 564", "",    nullptr},
    {"S1_KV",  "",               "1 645 566", "",    nullptr},  // Kartverket's S1
    {"PSI1",   "",               "1 665 546", "",    nullptr},
    {"PHI1",   "FI1",            "1 675 556", "J1",  nullptr},
    {"THETA1", "THE1",           "1 736 556", "J1",  nullptr},
    {"NO1",    "",               nullptr, nullptr, "N2-O1"},
    {"SO1",    "",               nullptr, nullptr, "S2-O1"},
    {"MP1",    "",               nullptr, nullptr, "M2-P1"},
    {"2PO1",   "",               nullptr, nullptr, "2*P1-O1"},
    {"TK1",    "",               nullptr, nullptr, "T2-K1"},
    {"RP1",    "",               nullptr, nullptr, "R2-P1"},
    {"KP1",    "",               nullptr, nullptr, "K2-P1"},
    // Semidiurnal.
    {"3N2",    "",               "2 455 555", "",    nullptr},  // TICON-4, degree 3
    {"EPS2",   "EP2 EPSILON2",   "2 276 555", "M2",  nullptr},
    {"GAMMA2", "GAM2",           "2 537 557", "M2",  nullptr},  // IHO y: taken as M2's
    {"ALPHA2", "ALP2",           "2 545 567", "M2",  nullptr},  // IHO y: taken as M2's
    {"MA2",    "",               "2 545 555", "M2",  nullptr},  // IHO f
    {"MB2",    "",               "2 565 555", "M2",  nullptr},  // IHO f
    {"M(KS)2", "",               "2 565 545", "M2 K1", nullptr},  // IHO x: M2 + K1 - S1
    {"3L2",    "",               "2 655 555", "",    nullptr},  // TICON-4, degree 3
    // eta2: IHO y with no formula given; taken as J1's, the family of its
    // near twin KJ2's lunar part.
    {"ETA2",   "",               "2 854 555", "J1",  nullptr},
    {"MNS2",   "",               nullptr, nullptr, "M2+N2-S2"},
    {"OP2",    "",               nullptr, nullptr, "O1+P1"},
    {"MKS2",   "",               nullptr, nullptr, "M2+K2-S2"},
    {"2NS2",   "",               nullptr, nullptr, "2*N2-S2"},
    {"MLN2S2", "",               nullptr, nullptr, "M2+L2+N2-2*S2"},
    {"2ML2S2", "",               nullptr, nullptr, "2*M2+L2-2*S2"},
    {"SKM2",   "",               nullptr, nullptr, "S2+K2-M2"},
    {"2MS2K2", "",               nullptr, nullptr, "2*M2+S2-2*K2"},
    {"MKL2S2", "",               nullptr, nullptr, "M2+K2+L2-2*S2"},
    {"M2KS2",  "M2(KS)2",        nullptr, nullptr, "M2+2*K2-2*S2"},
    {"2SNMK2", "2SN(MK)2",       nullptr, nullptr, "2*S2+N2-M2-K2"},
    {"2KMSN2", "2KM(SN)2",       nullptr, nullptr, "2*K2+M2-S2-N2"},
    {"MSN2",   "",               nullptr, nullptr, "M2+S2-N2"},
    {"KJ2",    "",               nullptr, nullptr, "K1+J1"},
    // Read by the compound rule alone (IHO Annex B: the letters are the
    // components, the number their species): Kartverket's OQ2_KV as O1 + Q1,
    // NOAA's OO2 (Anchorage's, 2.5 cm) as O1 + O1. Neither is confirmed by
    // a neighbouring analysis; OQ2 also has a form half a turn apart.
    {"OQ2",    "OQ2_KV",         nullptr, nullptr, "O1+Q1"},
    {"OO2",    "",               nullptr, nullptr, "2*O1"},
    // Terdiurnal.
    {"S3",     "",               "3 825 557", "",    nullptr},
    // TICON-4's T3 and R3 by their manual's speeds, which carry + p' for both
    // (44.9589333 and 45.0410706: 3T - h and 3T + h plus the rate of p'),
    // and S3's quarter-turn phase. Their manual's Doodson numbers leave p'
    // out; where the two disagree the speed decides, since the analysis' V
    // comes from the same argument vector as its frequency. Amplitudes are
    // mostly millimetres (95% under 7 and 13 mm); the choice is noted.
    {"T3",     "",               "3 815 567", "",    nullptr},
    {"R3",     "",               "3 835 567", "",    nullptr},
    {"SO3",    "",               nullptr, nullptr, "S2+O1"},
    {"MO3",    "",               nullptr, nullptr, "M2+O1"},
    {"SK3",    "",               nullptr, nullptr, "S2+K1"},
    {"NO3",    "",               nullptr, nullptr, "N2+O1"},
    // Quarter-diurnal.
    {"MK4",    "",               nullptr, nullptr, "M2+K2"},
    {"SN4",    "",               nullptr, nullptr, "S2+N2"},
    {"SK4",    "",               nullptr, nullptr, "S2+K2"},
    {"2MLS4",  "",               nullptr, nullptr, "2*M2+L2-S2"},
    {"3MS4",   "",               nullptr, nullptr, "3*M2-S2"},
    {"ML4",    "",               nullptr, nullptr, "M2+L2"},
    {"SL4",    "",               nullptr, nullptr, "S2+L2"},
    {"N4",     "2N4",            nullptr, nullptr, "2*N2"},
    // Fifth-diurnal.
    {"2MK5",   "",               nullptr, nullptr, "2*M2+K1"},
    {"2MO5",   "",               nullptr, nullptr, "2*M2+O1"},
    {"MNO5",   "",               nullptr, nullptr, "M2+N2+O1"},
    {"MSK5",   "",               nullptr, nullptr, "M2+S2+K1"},
    {"3KM5",   "",               nullptr, nullptr, "3*K1+M2"},  // IHO "5 855 554"
    {"2MP5",   "",               nullptr, nullptr, "2*M2+P1"},
    {"3MP5",   "",               nullptr, nullptr, "3*M2-P1"},
    {"MNK5",   "",               nullptr, nullptr, "M2+N2+K1"},
    {"2SK5",   "",               nullptr, nullptr, "2*S2+K1"},
    // Sixth-diurnal.
    {"2MS6",   "",               nullptr, nullptr, "2*M2+S2"},
    {"2MN6",   "",               nullptr, nullptr, "2*M2+N2"},
    {"2MK6",   "",               nullptr, nullptr, "2*M2+K2"},
    {"2SM6",   "",               nullptr, nullptr, "2*S2+M2"},
    {"MSK6",   "",               nullptr, nullptr, "M2+S2+K2"},
    {"MSN6",   "",               nullptr, nullptr, "M2+S2+N2"},
    {"2NMLS6", "",               nullptr, nullptr, "2*N2+M2+L2-S2"},
    {"2NM6",   "",               nullptr, nullptr, "2*N2+M2"},
    {"MSL6",   "",               nullptr, nullptr, "M2+S2+L2"},
    {"2ML6",   "",               nullptr, nullptr, "2*M2+L2"},
    {"2MLNS6", "",               nullptr, nullptr, "2*M2+L2+N2-S2"},
    {"3MLS6",  "",               nullptr, nullptr, "3*M2+L2-S2"},
    // Seventh-diurnal.
    {"3MK7",   "",               nullptr, nullptr, "3*M2+K1"},
    {"2MNO7",  "",               nullptr, nullptr, "2*M2+N2+O1"},
    {"2NMK7",  "",               nullptr, nullptr, "2*N2+M2+K1"},
    {"2MSO7",  "",               nullptr, nullptr, "2*M2+S2+O1"},
    {"MSKO7",  "",               nullptr, nullptr, "M2+S2+K2+O1"},
    // Eighth-diurnal.
    {"2MSN8",  "",               nullptr, nullptr, "2*M2+S2+N2"},
    {"3MS8",   "",               nullptr, nullptr, "3*M2+S2"},
    {"2MS8",   "2(MS)8",         nullptr, nullptr, "2*M2+2*S2"},
    {"2MN8",   "2(MN)8",         nullptr, nullptr, "2*M2+2*N2"},
    {"3MN8",   "",               nullptr, nullptr, "3*M2+N2"},
    {"2MSL8",  "",               nullptr, nullptr, "2*M2+S2+L2"},
    {"4MLS8",  "",               nullptr, nullptr, "4*M2+L2-S2"},
    {"3ML8",   "",               nullptr, nullptr, "3*M2+L2"},
    {"3MK8",   "",               nullptr, nullptr, "3*M2+K2"},
    {"2MSK8",  "",               nullptr, nullptr, "2*M2+S2+K2"},
    // Ninth- to twelfth-diurnal.
    {"2M2NK9", "2(MN)K9",        nullptr, nullptr, "2*M2+2*N2+K1"},
    {"3MNK9",  "",               nullptr, nullptr, "3*M2+N2+K1"},
    {"4MK9",   "",               nullptr, nullptr, "4*M2+K1"},
    {"3MSK9",  "",               nullptr, nullptr, "3*M2+S2+K1"},
    {"4MN10",  "",               nullptr, nullptr, "4*M2+N2"},
    {"M10",    "",               nullptr, nullptr, "5*M2"},
    {"3MNS10", "3MSN10",         nullptr, nullptr, "3*M2+N2+S2"},
    {"4MS10",  "",               nullptr, nullptr, "4*M2+S2"},
    {"3MSL10", "",               nullptr, nullptr, "3*M2+S2+L2"},
    {"3M2S10", "",               nullptr, nullptr, "3*M2+2*S2"},
    {"4MSK11", "",               nullptr, nullptr, "4*M2+S2+K1"},
    {"4MNS12", "4MSN12",         nullptr, nullptr, "4*M2+N2+S2"},
    {"5MS12",  "",               nullptr, nullptr, "5*M2+S2"},
    {"4MSL12", "",               nullptr, nullptr, "4*M2+S2+L2"},
    {"4M2S12", "",               nullptr, nullptr, "4*M2+2*S2"},
};
// clang-format on

constexpr int kDefinitionCount = static_cast<int>(sizeof kDefinitions / sizeof kDefinitions[0]);

// The nodal families of the Doodson-numbered extras: u from the elements,
// f the 37's own (the slot of the table constituent whose f it is).
enum class Family { M2, O1, K1, K2, J1, OO1, Mm, Mf, MSf };

struct Nodal {
    Family family;
    int power;
};

struct Component {
    int k;  // 1..37
    int coefficient;
};

// One definition, parsed once.
struct Entry {
    std::string name;
    bool compound = false;
    // Doodson-numbered: multipliers of T, s, h, p, p' and the constant
    // (radians), and the nodal families.
    int nT = 0, ns = 0, nh = 0, np = 0, np1 = 0;
    double constant = 0;
    std::vector<Nodal> nodal;
    // Compound.
    std::vector<Component> components;
    double speedDegrees = 0;  // at the elements' rates of J2000
};

// Constituent names meet on one spelling: upper case, no blanks.
std::string upperKey(std::string_view name) {
    std::string key;
    for (char c : name)
        if (c != ' ') key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

std::string withoutParentheses(const std::string& key) {
    std::string out;
    for (char c : key)
        if (c != '(' && c != ')') out += c;
    return out;
}

// The 37's keys as the importers match them (constituentMatchKey: no
// parentheses, and the sources' names of Lmbda2 and Rho1).
const std::map<std::string, int>& tableKeys() {
    static const std::map<std::string, int> keys = [] {
        std::map<std::string, int> m;
        const ConstantTables& tables = constantTables();
        for (int k = 1; k <= kConstituents; ++k) m[withoutParentheses(upperKey(tables.names[k]))] = k;
        m["RHO"] = m.at("RHO1");
        m["LAM2"] = m.at("LMBDA2");
        m["LAMBDA2"] = m.at("LMBDA2");
        m["LDA2"] = m.at("LMBDA2");
        return m;
    }();
    return keys;
}

int tableIndex(const std::string& key) {
    const auto& keys = tableKeys();
    auto it = keys.find(withoutParentheses(key));
    return it == keys.end() ? 0 : it->second;
}

Family familyOf(const std::string& word) {
    static const std::map<std::string, Family> families = {
        {"M2", Family::M2},   {"O1", Family::O1}, {"K1", Family::K1}, {"K2", Family::K2},   {"J1", Family::J1},
        {"OO1", Family::OO1}, {"Mm", Family::Mm}, {"Mf", Family::Mf}, {"MSf", Family::MSf},
    };
    return families.at(word);
}

Entry parse(const Definition& d) {
    Entry e;
    e.name = d.name;
    if (d.compound) {
        e.compound = true;
        const std::string text = d.compound;
        std::size_t i = 0;
        while (i < text.size()) {
            int sign = 1;
            if (text[i] == '+' || text[i] == '-') sign = text[i++] == '-' ? -1 : 1;
            int coefficient = 1;
            const std::size_t star = text.find('*', i);
            const std::size_t next = text.find_first_of("+-", i);
            if (star != std::string::npos && star < next) {
                coefficient = std::stoi(text.substr(i, star - i));
                i = star + 1;
            }
            const std::size_t end = text.find_first_of("+-", i);
            const std::string component = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
            const int k = tableIndex(component);
            if (k == 0) throw std::logic_error("extra constituent " + e.name + ": no component " + component);
            e.components.push_back({k, sign * coefficient});
            i = end == std::string::npos ? text.size() : end;
        }
        return e;
    }
    // "d1 d2d3d4 d5d6q", each digit but the first offset by 5.
    int digit[7] = {};
    int n = 0;
    for (const char* c = d.doodson; *c; ++c)
        if (*c != ' ' && n++ < 7) digit[n - 1] = *c - '0';
    const int d1 = digit[0], d2 = digit[1] - 5, d3 = digit[2] - 5, d4 = digit[3] - 5, d5 = digit[4] - 5,
              d6 = digit[5] - 5, q = digit[6] - 5;
    if (n != 7 || d5 != 0) throw std::logic_error("extra constituent " + e.name + ": Doodson number");
    e.nT = d1;
    e.ns = d2 - d1;
    e.nh = d3 + d1;
    e.np = d4;
    e.np1 = d6;
    const int quarters = ((q + 2 * d1) % 4 + 4) % 4;
    e.constant = quarters * (kPi / 2);
    std::string word;
    const std::string nodal = std::string(d.nodal) + " ";
    for (char c : nodal) {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            e.nodal.push_back({familyOf(word), 1});
            word.clear();
        }
    }
    return e;
}

struct Table {
    std::vector<Entry> entries;
    std::map<std::string, int> byName;  // engine spellings and aliases
};

void computeExtraArgumentsOf(const Table& t, const AstroElements& astro, const std::vector<StationExtraTerm>& extras,
                             ConstituentFactors& out) {
    // The elements as computeConstituentFactorsCore takes them: the origin
    // is 0 h, so T is half a turn.
    const double dT = 15 * kRadiansPerDegree;
    const double T = kPi;
    const double s = astro.astroElement[1], ds = astro.astroRate[1];
    const double h = astro.astroElement[2], dh = astro.astroRate[2];
    const double p = astro.astroElement[3], dp = astro.astroRate[3];
    const double p1 = astro.astroElement[4], dp1 = astro.astroRate[4];
    const double xi = astro.XI, nu = astro.NU;
    const auto familyU = [&](Family f) {
        switch (f) {
            case Family::M2: return 2 * xi - 2 * nu;
            case Family::O1: return 2 * xi - nu;
            case Family::K1: return -astro.NUprime;
            case Family::K2: return -2 * astro.NUdoublePrime;
            case Family::J1: return -nu;
            case Family::OO1: return -2 * xi - nu;
            case Family::Mm: return 0.0;
            case Family::Mf: return -2 * xi;
            case Family::MSf: return -(2 * xi - 2 * nu);
        }
        return 0.0;
    };
    // The slots of computeConstituentFactorsCore whose f each family takes.
    const auto familyF = [&](Family f) {
        switch (f) {
            case Family::M2: return out.nodeFactor[1];
            case Family::O1: return out.nodeFactor[6];
            case Family::K1: return out.nodeFactor[4];
            case Family::K2: return out.nodeFactor[35];
            case Family::J1: return out.nodeFactor[19];
            case Family::OO1: return out.nodeFactor[15];
            case Family::Mm: return out.nodeFactor[20];
            case Family::Mf: return out.nodeFactor[24];
            case Family::MSf: return out.nodeFactor[1];
        }
        return 1.0;
    };

    out.extras.clear();
    out.extras.reserve(extras.size());
    for (const StationExtraTerm& station : extras) {
        ExtraTermFactors x;
        x.amplitude = station.amplitude;
        x.epoch = station.epoch;
        const Entry& e = t.entries.at(station.index);
        if (e.compound) {
            double argument = 0;
            double speed = 0;
            double f = 1;
            for (const Component& c : e.components) {
                argument += c.coefficient * out.equilibriumArgument[c.k];
                speed += c.coefficient * out.constituentSpeed[c.k];
                for (int n = 0; n < std::abs(c.coefficient); ++n) f *= out.nodeFactor[c.k];
            }
            x.equilibriumArgument = reduceTwoPi(argument);
            x.speed = speed;
            x.nodeFactor = f;
        } else {
            double u = 0;
            double f = 1;
            for (const Nodal& n : e.nodal) {
                u += n.power * familyU(n.family);
                for (int k = 0; k < std::abs(n.power); ++k) f *= familyF(n.family);
            }
            const double V = e.nT * T + e.ns * s + e.nh * h + e.np * p + e.np1 * p1 + e.constant;
            x.equilibriumArgument = reduceTwoPi(V + u);
            x.speed = e.nT * dT + e.ns * ds + e.nh * dh + e.np * dp + e.np1 * dp1;
            x.nodeFactor = f;
        }
        out.extras.push_back(x);
    }
}

const Table& table() {
    static const Table t = [] {
        Table built;
        for (const Definition& d : kDefinitions) {
            const int index = static_cast<int>(built.entries.size());
            built.entries.push_back(parse(d));
            built.byName[d.name] = index;
            std::string word;
            for (const char* c = d.aliases;; ++c) {
                if (*c && *c != ' ') {
                    word += *c;
                    continue;
                }
                if (!word.empty()) built.byName[word] = index;
                word.clear();
                if (!*c) break;
            }
        }
        // The speeds (extraConstituentSpeed) as the engine forms them, at the
        // element rates of J2000 (1 January 2000, 12 h).
        AstroElements astro;
        computeAstronomicalElementsCore(constantTables().coefficients, 2451545.0, 2451545.0, astro);
        ConstituentFactors factors;
        computeConstituentFactorsCore(astro, ConstituentArray{}, ConstituentArray{}, 0, factors);
        std::vector<StationExtraTerm> all;
        for (int i = 0; i < static_cast<int>(built.entries.size()); ++i) all.push_back({i, 0, 0});
        computeExtraArgumentsOf(built, astro, all, factors);
        for (std::size_t i = 0; i < built.entries.size(); ++i)
            built.entries[i].speedDegrees = factors.extras[i].speed / kRadiansPerDegree;
        return built;
    }();
    return t;
}

int indexOf(std::string_view sourceName) {
    const std::string key = upperKey(sourceName);
    if (key.empty()) return -1;
    const Table& t = table();
    if (auto it = t.byName.find(key); it != t.byName.end()) return it->second;
    return -1;
}

}  // namespace

std::string extraConstituentName(std::string_view sourceName) {
    // Spelt exactly, parentheses and all: M(KS)2 is not MKS2 (a Kartverket
    // station lists both). No name of the 37 is in the table.
    const int i = indexOf(sourceName);
    return i < 0 ? std::string() : table().entries[i].name;
}

double extraConstituentSpeed(std::string_view name) {
    const int i = indexOf(name);
    return i < 0 ? std::numeric_limits<double>::quiet_NaN() : table().entries[i].speedDegrees;
}

int extraConstituentIndex(std::string_view name) { return indexOf(name); }

int extraConstituentCount() { return kDefinitionCount; }

const std::string& extraConstituentNameAt(int index) { return table().entries.at(index).name; }

void computeExtraArgumentsCore(const AstroElements& astro, const std::vector<StationExtraTerm>& extras,
                               ConstituentFactors& out) {
    computeExtraArgumentsOf(table(), astro, extras, out);
}

}  // namespace selko
