// The load generator of scripts/loadtest-serve.sh: a fixed number of GETs
// over keep-alive connections from C concurrent clients, on loopback;
// requests per second, p50 and p99 latency, errors, and the server's
// resident memory (from /proc) every 10,000 requests.
//   node loadtest-serve.mjs pool BASE FILE COUNT      stations near random positions, from selko serve
//   node loadtest-serve.mjs run selko|neaps BASE FILE REQUESTS CONCURRENCY PID DAY
import http from "node:http";
import fs from "node:fs";

const [mode, ...args] = process.argv.slice(2);

// A small seeded generator: the same stations and order on every run.
function rng(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function get(agent, url) {
  return new Promise((resolve) => {
    const start = process.hrtime.bigint();
    const req = http.get(url, { agent }, (res) => {
      let bytes = 0;
      res.on("data", (d) => { bytes += d.length; });
      res.on("end", () => resolve({ ok: res.statusCode === 200 && bytes > 2, status: res.statusCode, ms: Number(process.hrtime.bigint() - start) / 1e6 }));
    });
    req.on("error", (e) => resolve({ ok: false, status: String(e.code || e), ms: Number(process.hrtime.bigint() - start) / 1e6 }));
  });
}

function rssKb(pid) {
  try {
    return Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, "utf8"))[1]);
  } catch {
    return NaN;
  }
}

function addDays(day, n) {
  const d = new Date(day + "T00:00:00Z");
  d.setUTCDate(d.getUTCDate() + n);
  return d.toISOString().slice(0, 10);
}

if (mode === "pool") {
  // Tide stations of the catalogue near random positions on the coasts the
  // catalogue covers (the nearest few to each of many random points).
  const [base, file, count] = args;
  const random = rng(20261214);
  const agent = new http.Agent({ keepAlive: true });
  const pool = new Map();
  for (let tries = 0; pool.size < Number(count) && tries < 5000; ++tries) {
    const lat = (random() * 140 - 70).toFixed(3), lon = (random() * 360 - 180).toFixed(3);
    const body = await new Promise((resolve, reject) => {
      http.get(`${base}/api/stations?near=${lat},${lon}&count=5`, { agent }, (res) => {
        let text = "";
        res.on("data", (d) => { text += d; });
        res.on("end", () => resolve(text));
      }).on("error", reject);
    });
    for (const s of JSON.parse(body)) if (s.kind === "tide") pool.set(s.id, { id: s.id, latitude: s.latitude, longitude: s.longitude });
  }
  fs.writeFileSync(file, JSON.stringify([...pool.values()].slice(0, Number(count))));
  agent.destroy();
  process.exit(0);
}

const [target, base, file, requestsText, concurrencyText, pid, day] = args;
const pool = JSON.parse(fs.readFileSync(file, "utf8"));
const requests = Number(requestsText), concurrency = Number(concurrencyText);
const to = addDays(day, 6), end = addDays(day, 7);
const urlOf = (s) => target === "selko"
  ? `${base}/api/stations/${encodeURIComponent(s.id)}/events?from=${day}&to=${to}`
  : `${base}/tides/extremes?latitude=${s.latitude}&longitude=${s.longitude}&start=${day}T00:00:00Z&end=${end}T00:00:00Z`;
const random = rng(7 + concurrency);
const agent = new http.Agent({ keepAlive: true, maxSockets: concurrency });
const latencies = new Float64Array(requests);
let next = 0, errors = 0;
const errorKinds = new Map();
const memory = [rssKb(pid)];
const start = process.hrtime.bigint();
async function client() {
  for (let i = next++; i < requests; i = next++) {
    const r = await get(agent, urlOf(pool[Math.floor(random() * pool.length)]));
    latencies[i] = r.ms;
    if (!r.ok) {
      ++errors;
      errorKinds.set(r.status, (errorKinds.get(r.status) || 0) + 1);
    }
    if ((i + 1) % 10000 === 0) memory.push(rssKb(pid));
  }
}
await Promise.all(Array.from({ length: concurrency }, client));
const seconds = Number(process.hrtime.bigint() - start) / 1e9;
agent.destroy();
const sorted = Array.from(latencies).sort((a, b) => a - b);
const pct = (p) => sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
console.log(JSON.stringify({
  target, concurrency, requests, seconds: +seconds.toFixed(2), perSecond: Math.round(requests / seconds),
  p50ms: +pct(0.5).toFixed(2), p99ms: +pct(0.99).toFixed(2), errors, errorKinds: Object.fromEntries(errorKinds),
  rssKb: memory,
}));
