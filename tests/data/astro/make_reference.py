#!/usr/bin/python3
# Writes the reference instants that tests/test_astro.cpp compares with:
#   moon_2026.txt  every principal phase of the moon in 2026 (UTC)
#   sun_2026.txt   sunrises and sunsets at eight places over a few windows
# computed with PyEphem (Debian python3-ephem 4.1.4, XEphem's libastro:
# VSOP87 sun, ELP2000 moon), an implementation independent of ours.
# Sunrise/sunset as the almanacs define them: the sun's upper limb on a level
# horizon with 34' of refraction (pressure 0, horizon -0:34, upper limb).
# Regenerate: python3 make_reference.py
import ephem

def iso(d):
    return ephem.Date(d).datetime().strftime('%Y-%m-%dT%H:%M:%SZ')

with open('moon_2026.txt', 'w') as out:
    out.write('# UTC instant, phase (PyEphem 4.1.4)\n')
    kinds = [('new moon', ephem.next_new_moon), ('first quarter', ephem.next_first_quarter_moon),
             ('full moon', ephem.next_full_moon), ('last quarter', ephem.next_last_quarter_moon)]
    events = []
    for name, fn in kinds:
        d = ephem.Date('2026/1/1')
        while True:
            d = fn(d)
            if d >= ephem.Date('2027/1/1'):
                break
            events.append((d, name))
            d = ephem.Date(d + 1)
    for d, name in sorted(events):
        out.write('%s %s\n' % (iso(d), name))

places = [
    ('Boston', 42.35389, -71.05028),
    ('San Francisco', 37.806305, -122.46589),
    ('Honolulu', 21.303333, -157.86453),
    ('Seattle', 47.60264, -122.3393),
    ('Galveston', 29.31, -94.7933),
    ('Hobart', -42.8821, 147.3272),
    ('Quito', -0.1807, -78.4678),
    ('Reykjavik', 64.1466, -21.9426),
]
windows = ['2026/1/1', '2026/3/20', '2026/6/21', '2026/8/15', '2026/9/22', '2026/12/13']
with open('sun_2026.txt', 'w') as out:
    out.write('# place latitude longitude window-start(UTC, 3 days) then: UTC instant, sunrise|sunset (PyEphem 4.1.4)\n')
    for name, lat, lon in places:
        for w in windows:
            start = ephem.Date(w)
            end = ephem.Date(start + 3)
            out.write('window %s %.6f %.6f %s\n' % (name.replace(' ', '_'), lat, lon, iso(start)))
            obs = ephem.Observer()
            obs.lat, obs.lon = str(lat), str(lon)
            obs.elevation = 0
            obs.pressure = 0
            obs.horizon = '-0:34'
            ev = []
            for kind, fn in (('sunrise', obs.next_rising), ('sunset', obs.next_setting)):
                obs.date = start
                while True:
                    try:
                        d = fn(ephem.Sun())
                    except (ephem.AlwaysUpError, ephem.NeverUpError):
                        break
                    if d >= end:
                        break
                    ev.append((d, kind))
                    obs.date = ephem.Date(d + ephem.minute)
            for d, kind in sorted(ev):
                out.write('%s %s\n' % (iso(d), kind))
