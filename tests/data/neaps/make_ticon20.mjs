// Writes ticon20.json: the harmonic constants of 20 TICON-4 stations spread
// over the world, for tests/test_extras.cpp. Copy it into a folder where the
// Neaps tide database is installed (npm install @neaps/tide-database@0.10.20260924)
// and run it there:
//
//   node make_ticon20.mjs > ticon20.json
//
// Data: TICON-4 (Hart-Davis, M., Dettmering, D., Seitz, F. (2025), TICON-4:
// TIdal CONstants based on GESLA-4 sea-level records, SEANOE,
// https://doi.org/10.17882/109129), licensed per station CC BY 4.0 or
// CC BY-NC 4.0 (each station's "license" below), via the Neaps tide database
// (https://github.com/openwatersio/tide-database, MIT).
import("@neaps/tide-database").then(({ stations }) => {
  const ticon = stations.filter(
    (s) => s.id.startsWith("ticon/") && s.type === "reference" && s.harmonic_constituents.length > 0,
  );
  // One station per 18 degrees of longitude: the one with the most
  // constituents, then the largest M2, then the id (a fixed choice).
  const m2 = (s) => (s.harmonic_constituents.find((c) => c.name === "M2") || { amplitude: 0 }).amplitude;
  const better = (a, b) =>
    b.harmonic_constituents.length - a.harmonic_constituents.length || m2(b) - m2(a) || (a.id < b.id ? -1 : 1);
  const chosen = [];
  for (let sector = 0; sector < 20; ++sector) {
    const west = -180 + 18 * sector;
    const inSector = ticon.filter((s) => s.longitude >= west && s.longitude < west + 18).sort(better);
    if (inSector.length > 0) chosen.push(inSector[0]);
  }
  // Sectors without a station are made up by the best of the rest.
  for (const s of ticon.slice().sort(better)) {
    if (chosen.length >= 20) break;
    if (!chosen.includes(s)) chosen.push(s);
  }
  const out = chosen.map((s) => ({
    id: s.id,
    name: s.name,
    latitude: s.latitude,
    longitude: s.longitude,
    license: s.license.type,
    constituents: s.harmonic_constituents.map((c) => [c.name, c.amplitude, c.phase]),
  }));
  console.log(
    JSON.stringify(
      {
        source:
          "TICON-4 (Hart-Davis, Dettmering, Seitz 2025, https://doi.org/10.17882/109129), CC BY 4.0 / CC BY-NC 4.0 per station, via the Neaps tide database 0.10.20260924 (MIT); amplitudes in metres, phases in degrees (Greenwich)",
        stations: out,
      },
      null,
      0,
    ),
  );
});
