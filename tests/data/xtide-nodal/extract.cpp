// Writes years.txt from the xtide-data harmonics database (Debian xtide-data,
// read with libtcd): for each listed year, V0+u at 0 h UTC of 1 January
// (degrees) and the node factor f of the middle of the year, for the 37
// constituents in the program's table order. Not part of the build; run:
//   g++ extract.cpp -ltcd -o /tmp/extract && /tmp/extract > years.txt
#include <tcd.h>

#include <cstdio>

int main() {
    // The database's names for the program's 37 constituents, in table order.
    const char* names[37] = {"M2",  "S2",  "N2",   "K1", "M4",   "O1", "M6", "MK3",  "S4", "MN4", "NU2", "S6",   "MU2",
                             "2N2", "OO1", "LDA2", "S1", "M1",   "J1", "MM", "SSA",  "SA", "MSF", "MF",  "RHO1", "Q1",
                             "T2",  "R2",  "2Q1",  "P1", "2SM2", "M3", "L2", "2MK3", "K2", "M8",  "MS4"};
    const char* file = "/usr/share/xtide/harmonics-dwf-20191229-free.tcd";
    if (!open_tide_db(const_cast<char*>(file))) return 1;
    const DB_HEADER_PUBLIC h = get_tide_db_header();
    std::printf("# %s: year, then V0+u (degrees) and f for each constituent in table order\n", file);
    const int years[] = {1700, 1725, 1750, 1775, 1800, 1825, 1850, 1875, 1900, 1925, 1950,
                         1975, 2000, 2025, 2026, 2027, 2031, 2036, 2050, 2075, 2100};
    for (int year : years) {
        std::printf("%d", year);
        for (const char* name : names) {
            const int n = find_constituent(const_cast<char*>(name));
            if (n < 0) return 1;
            std::printf(" %.2f %.4f", get_equilibrium(n, year - h.start_year), get_node_factor(n, year - h.start_year));
        }
        std::printf("\n");
    }
}
