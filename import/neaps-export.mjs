// Prints every accepted station of the Neaps tide database as one JSON object
// per line, for `selko import-neaps`, read through the package's own API.
//   node neaps-export.mjs PACKAGE_DIR
// PACKAGE_DIR is the installed @neaps/tide-database folder (its package.json
// names the module to load). Exit 2 when it cannot be loaded.
import { readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const dir = resolve(process.argv[2] ?? ".");
let db;
try {
  const pkg = JSON.parse(readFileSync(join(dir, "package.json"), "utf8"));
  if (pkg.name !== "@neaps/tide-database") throw new Error(`${dir} holds ${pkg.name}, not @neaps/tide-database`);
  const entry = pkg.exports?.["."]?.node ?? pkg.main;
  db = await import(pathToFileURL(join(dir, entry)).href);
  process.stderr.write(`neaps-export: @neaps/tide-database ${pkg.version}\n`);
} catch (e) {
  process.stderr.write(`neaps-export: cannot load the Neaps tide database from ${dir}: ${e.message}\n`);
  process.exit(2);
}

const out = [];
const flush = () => {
  if (out.length) process.stdout.write(out.join("\n") + "\n");
  out.length = 0;
};
for (const s of db.stations) {
  const reference = s.type === "reference";
  out.push(JSON.stringify({
    id: s.id,
    name: s.name,
    locality: s.locality ?? "",
    region: s.region ?? "",
    country: s.country ?? "",
    country_code: s.country_code ?? "",
    timezone: s.timezone ?? "",
    latitude: s.latitude,
    longitude: s.longitude,
    type: s.type,
    kind: s.kind ?? "tide",
    chart_datum: s.chart_datum ?? "",
    datums: s.datums ?? {},
    // A subordinate's constants are its reference's: not repeated.
    harmonic_constituents: reference ? (s.harmonic_constituents ?? []).map(({ name, amplitude, phase }) => ({ name, amplitude, phase })) : [],
    epoch: s.epoch ?? null,
    aliases: s.aliases ?? [],
    source: { name: s.source?.name ?? "", id: s.source?.id ?? "" },
    license: { type: s.license?.type ?? "", commercial_use: s.license?.commercial_use ?? false },
    offsets: s.offsets ?? null,
    current: s.current ?? null,
  }));
  if (out.length >= 500) flush();
}
flush();
