// SELKO's web page: a station search as you type, then one station's day
// (its events, the tide now, the next event, sun and moon), its day drawn
// from the API's series and its week drawn by the server. Everything comes
// from this server's own API; nothing is fetched from elsewhere.
"use strict";

const $ = (id) => document.getElementById(id);
const state = { station: null, units: localStorage.getItem("selko-units") || "", clock: localStorage.getItem("selko-clock") || "local" };

const words = {
  high: "High", low: "Low", max_flood: "Max flood", max_ebb: "Max ebb", min_flood: "Min flood", min_ebb: "Min ebb",
  slack_before_flood: "Slack, flood begins", slack_before_ebb: "Slack, ebb begins", sunrise: "Sunrise", sunset: "Sunset",
  new_moon: "New moon", first_quarter: "First quarter", full_moon: "Full moon", last_quarter: "Last quarter",
};
const sky = new Set(["sunrise", "sunset", "new_moon", "first_quarter", "full_moon", "last_quarter"]);

async function api(path) {
  const response = await fetch(path, { headers: { Accept: "application/json" } });
  const body = await response.json().catch(() => null);
  if (!response.ok) throw new Error((body && body.error) || `${response.status} ${response.statusText}`);
  return body;
}

function showError(e) {
  $("error").textContent = e ? String(e.message || e) : "";
  $("error").hidden = !e;
}

function stationPath(id) { return "/api/stations/" + encodeURIComponent(id); }

function query(params) {
  const q = new URLSearchParams();
  for (const [k, v] of Object.entries(params)) if (v !== "" && v !== undefined && v !== null) q.set(k, v);
  return q.toString();
}

function addDays(day, n) {
  const d = new Date(day + "T00:00:00Z");
  d.setUTCDate(d.getUTCDate() + n);
  return d.toISOString().slice(0, 10);
}

function clockTime(iso) { return iso.slice(11, 16); }

function valueText(value, unit, current) {
  if (value === undefined) return "";
  if (!current) return `${value.toFixed(2)} ${unit}`;
  const way = value > 0.005 ? " flood" : value < -0.005 ? " ebb" : "";
  return `${Math.abs(value).toFixed(2)} ${unit}${way}`;
}

// ---- search -------------------------------------------------------------

let searchSerial = 0;
let searchTimer = null;

async function runSearch(text) {
  const serial = ++searchSerial;
  const list = $("results");
  if (!text.trim()) {
    list.replaceChildren();
    $("search-count").textContent = "Type part of a station's name, a place or an id.";
    return;
  }
  try {
    const stations = await api("/api/stations?" + query({ q: text, limit: 25 }));
    if (serial !== searchSerial) return;  // a later search answered first
    showError(null);
    list.replaceChildren(...stations.map((s) => {
      const li = document.createElement("li");
      const a = document.createElement("a");
      a.href = "#/station/" + encodeURIComponent(s.id);
      a.textContent = s.name;
      a.dataset.id = s.id;
      const id = document.createElement("span");
      id.className = "id";
      id.textContent = `${s.id} · ${s.kind}`;
      a.append(id);
      li.append(a);
      return li;
    }));
    $("search-count").textContent = stations.length ? `${stations.length} station${stations.length > 1 ? "s" : ""}` : "No station found.";
  } catch (e) {
    showError(e);
  }
}

$("search").addEventListener("input", (e) => {
  clearTimeout(searchTimer);
  if (location.hash.startsWith("#/station/")) location.hash = "#/";
  searchTimer = setTimeout(() => runSearch(e.target.value), 120);
});
$("search").addEventListener("keydown", (e) => {
  const first = $("results").querySelector("a");
  if (e.key === "ArrowDown" && first) { e.preventDefault(); first.focus(); }
});
$("search-form").addEventListener("submit", (e) => {
  e.preventDefault();
  const first = $("results").querySelector("a");
  if (first) location.hash = first.getAttribute("href");
});
$("results").addEventListener("keydown", (e) => {
  const links = [...$("results").querySelectorAll("a")];
  const i = links.indexOf(document.activeElement);
  if (i < 0) return;
  if (e.key === "ArrowDown" && i + 1 < links.length) { e.preventDefault(); links[i + 1].focus(); }
  if (e.key === "ArrowUp") { e.preventDefault(); (i > 0 ? links[i - 1] : $("search")).focus(); }
});

// ---- one station ----------------------------------------------------------

function drawDay(series, events, current, nowIso) {
  const svg = $("day-graph");
  const ns = "http://www.w3.org/2000/svg";
  svg.replaceChildren();
  if (!series.length) return;
  const t0 = Date.parse(series[0].time);
  const span = Date.parse(series[series.length - 1].time) - t0 || 1;
  const values = series.map((p) => p.value).concat(events.filter((e) => e.value !== undefined).map((e) => e.value));
  let lo = Math.min(...values), hi = Math.max(...values);
  if (current) { const m = Math.max(Math.abs(lo), Math.abs(hi)); lo = -m; hi = m; }
  const pad = (hi - lo) * 0.08 || 1;
  lo -= pad; hi += pad;
  const x = (t) => ((Date.parse(t) - t0) / span) * 600;
  const y = (v) => 200 - ((v - lo) / (hi - lo)) * 200;
  const el = (name, attrs) => {
    const e = document.createElementNS(ns, name);
    for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
    svg.append(e);
    return e;
  };
  if (lo < 0 && hi > 0) el("line", { class: "zero", x1: 0, x2: 600, y1: y(0), y2: y(0) });
  el("path", { class: "curve", d: series.map((p, i) => `${i ? "L" : "M"}${x(p.time).toFixed(1)},${y(p.value).toFixed(1)}`).join("") });
  if (nowIso && Date.parse(nowIso) >= t0 && Date.parse(nowIso) <= t0 + span)
    el("line", { class: "now", x1: x(nowIso), x2: x(nowIso), y1: 0, y2: 200 });
  for (const e of events) {
    if (e.value === undefined) continue;
    const c = el("circle", { class: "event", cx: x(e.time), cy: y(e.value), r: 4 });
    c.dataset.time = e.time;
    c.dataset.event = e.event;
    const title = document.createElementNS(ns, "title");
    title.textContent = `${words[e.event] || e.event} ${clockTime(e.time)}`;
    c.append(title);
  }
}

async function showStation(id) {
  $("search-view").hidden = true;
  $("station-view").hidden = false;
  $("units").value = state.units;
  $("clock").value = state.clock;
  const common = { units: state.units, time: state.clock };
  const path = stationPath(id);
  try {
    const s = await api(path + "?" + query(common));
    state.station = s;
    document.title = `${s.name} · SELKO tides`;
    $("station-name").textContent = s.name;
    const where = s.latitude !== undefined ? `${s.latitude.toFixed(3)}, ${s.longitude.toFixed(3)} · ` : "";
    $("station-meta").textContent = `${where}${s.kind} station ${s.id}${s.zone ? " · " + s.zone : ""}`;
    const today = s.today, current = s.kind === "current";
    $("today-heading").textContent = `Today, ${today}`;
    $("events").dataset.day = today;
    const nowUtc = new Date().toISOString().slice(0, 19).replace("T", " ");
    const [events, series, soon, now] = await Promise.all([
      api(`${path}/events?` + query({ ...common, from: today, to: today, sun_moon: 1 })),
      api(`${path}/series?` + query({ ...common, from: today, to: today, every: 10 })),
      api(`${path}/events?` + query({ ...common, from: today, to: addDays(today, 2) })),
      api(`${path}/at?` + query({ units: state.units, time: "utc", t: nowUtc })),
    ]);
    if (state.station !== s) return;  // another station was opened meanwhile
    const body = $("events").tBodies[0];
    body.replaceChildren(...events.map((e) => {
      const tr = document.createElement("tr");
      tr.dataset.time = e.time;
      tr.dataset.event = e.event;
      if (e.value !== undefined) tr.dataset.value = String(e.value);
      if (sky.has(e.event)) tr.className = "sky";
      for (const text of [clockTime(e.time), words[e.event] || e.event, valueText(e.value, e.unit, current)]) {
        const td = document.createElement("td");
        td.textContent = text;
        tr.append(td);
      }
      tr.lastChild.className = "value";
      return tr;
    }));
    const tide = events.filter((e) => !sky.has(e.event));
    drawDay(series, tide, current, now[0] && now[0].time);
    const n = now[0];
    $("now-value").textContent = n ? valueText(n.value, n.unit, current) : "";
    $("now-trend").textContent = !n ? "" : current
      ? (Math.abs(n.value) < 0.05 ? "near slack" : Math.sign(n.rate) === Math.sign(n.value) ? "strengthening" : "weakening")
      : n.rate > 0 ? "rising ↑" : "falling ↓";
    const next = soon.find((e) => Date.parse(e.time) > Date.now());
    $("next-event").textContent = next ? `${words[next.event] || next.event} ${clockTime(next.time)}` : "";
    $("next-when").textContent = next ? `${next.time.slice(0, 10)}${next.value !== undefined ? " · " + valueText(next.value, next.unit, current) : ""}` : "";
    const skyEvents = events.filter((e) => sky.has(e.event));
    $("sun-moon").textContent = skyEvents.length ? skyEvents.map((e) => `${words[e.event]} ${clockTime(e.time)}`).join(" · ") : "no time zone known";
    const week = { ...common, from: today, to: addDays(today, 6) };
    $("week-graph").src = `${path}/graph.svg?` + query(week);
    $("csv-link").href = `${path}/events?` + query({ ...week, format: "csv" });
    $("ics-link").href = `${path}/events?` + query({ ...week, format: "ics" });
    showError(null);
    $("station-view").dataset.ready = "1";
  } catch (e) {
    showError(e);
  }
}

function route() {
  const m = location.hash.match(/^#\/station\/(.+)$/);
  $("station-view").dataset.ready = "";
  if (m) {
    showStation(decodeURIComponent(m[1]));
  } else {
    state.station = null;
    $("station-view").hidden = true;
    $("search-view").hidden = false;
  }
}

$("units").addEventListener("change", (e) => {
  state.units = e.target.value;
  localStorage.setItem("selko-units", state.units);
  route();
});
$("clock").addEventListener("change", (e) => {
  state.clock = e.target.value;
  localStorage.setItem("selko-clock", state.clock);
  route();
});
window.addEventListener("hashchange", route);
route();
