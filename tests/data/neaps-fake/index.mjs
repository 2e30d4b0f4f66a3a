// Six made-up stations in the Neaps tide database's shape, each showing one
// path of `selko import-neaps` (tests/test_importneaps.cpp). Amplitudes in
// metres (currents in knots), phases in degrees Greenwich.
const licence = (commercial) => ({ type: commercial ? "cc-by-4.0" : "cc-by-nc-4.0", commercial_use: commercial, url: "" });
const base = (id, name, extra) => ({
  id, name, kind: "tide", type: "reference", locality: name, region: "", country: "France", country_code: "FR",
  continent: "Europe", timezone: "Europe/Paris", latitude: 48.3829, longitude: -4.495,
  source: { name: "Test source", id: id.split("/")[1], published_harmonics: true, url: "" },
  license: licence(true), aliases: [], datums: {}, harmonic_constituents: [], ...extra,
});
export const stations = [
  // A metric reference one hour east of Greenwich: epochs carried by the
  // speed, Z0 = MSL - LAT; its licence forbids commercial use.
  base("ticon/port-a", "Pört Ä", {
    chart_datum: "LAT", datums: { LAT: 0.5, MSL: 3.0 }, license: licence(false), aliases: ["porta"],
    epoch: { start: "2000-01-01", end: "2018-12-31" },
    harmonic_constituents: [
      { name: "M2", amplitude: 1.0, phase: 100 }, { name: "S2", amplitude: 0.3, phase: 50 },
      { name: "K1", amplitude: 0.1, phase: 200 }, { name: "O1", amplitude: 0.05, phase: 10 },
    ],
  }),
  // A name no table knows: refused with it, never dropped.
  base("ticon/port-b", "Port B", { harmonic_constituents: [{ name: "M2", amplitude: 1, phase: 0 }, { name: "ZZ9", amplitude: 0.1, phase: 0 }] }),
  // Port A's subordinate: 30 minutes later and 0.2 m higher, high and low alike.
  base("ticon/port-c", "Port C", {
    type: "subordinate", latitude: 48.5, longitude: -4.6,
    offsets: { reference: "ticon/port-a", time: { high: 30, low: 30 }, height: { high: 0.2, low: 0.2, type: "fixed" } },
  }),
  // A current reference without directions.
  base("noaa/XYZ0001", "Current D", { kind: "current", country: "United States", country_code: "US", timezone: "America/New_York",
    current: { mean_flow: 0 }, harmonic_constituents: [{ name: "M2", amplitude: 2, phase: 0 }] }),
  // A NOAA tide reference: in feet, on MLLW, on Eastern time.
  base("noaa/1234567", "Harbor E", { region: "ME", country: "United States", country_code: "US", timezone: "America/New_York",
    chart_datum: "MLLW", datums: { MLLW: 1.0, MSL: 2.524 }, latitude: 44.5, longitude: -67.25,
    harmonic_constituents: [{ name: "M2", amplitude: 1.0, phase: 0 }, { name: "LAM2", amplitude: 0.03, phase: 90 }] }),
  // A zone this system does not know.
  base("ticon/port-f", "Port F", { timezone: "Mars/Olympus_Mons", harmonic_constituents: [{ name: "M2", amplitude: 1, phase: 0 }] }),
];
