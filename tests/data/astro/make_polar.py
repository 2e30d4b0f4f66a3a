#!/usr/bin/python3
# Writes polar_2026.txt, which tests/test_astro.cpp compares with: every
# sunrise and sunset of 2026 at places from 60 to 72 degrees north, where
# the polar day and night begin and end, computed with PyEphem (Debian
# python3-ephem 4.1.4, VSOP87 sun), independently of ours: the sun's centre
# at -0.833 degrees of geometric altitude (34' of refraction and 16' of
# semi-diameter: the upper limb on a level horizon), pressure 0.
# Regenerate: python3 make_polar.py
import ephem

places = [
    ('Anchorage', 61.2376, -149.8900),
    ('Nome', 64.4946, -165.4396),
    ('Kotzebue', 66.9017, -162.5817),
    ('Tromso', 69.6500, 18.9600),
    ('Prudhoe Bay', 70.4114, -148.5317),
    ('Utqiagvik', 71.2906, -156.7886),
    ('Barrow offshore', 71.3600, -156.7300),
]

def iso(d):
    return ephem.Date(d).datetime().strftime('%Y-%m-%dT%H:%M:%SZ')

with open('polar_2026.txt', 'w') as out:
    out.write('# place latitude longitude, then every UTC sunrise|sunset of 2026 (PyEphem 4.1.4)\n')
    for name, lat, lon in places:
        obs = ephem.Observer()
        obs.lat, obs.lon = str(lat), str(lon)
        obs.elevation = 0
        obs.pressure = 0
        obs.horizon = '-0.833'
        sun = ephem.Sun()
        # Event by event: the earlier of the next rising and the next
        # setting, then on from a minute after it; a day on where PyEphem
        # finds the sun always up or never up.
        events = []
        t = ephem.Date('2026/1/1')
        end = ephem.Date('2027/1/1')
        while t < end:
            found = []
            for kind, fn in (('sunrise', obs.next_rising), ('sunset', obs.next_setting)):
                obs.date = t
                try:
                    found.append((fn(sun, use_center=True), kind))
                except (ephem.AlwaysUpError, ephem.NeverUpError):
                    pass
            if not found:
                t = ephem.Date(t + 1)
                continue
            when, kind = min(found)
            if when >= end:
                break
            events.append((iso(when), kind))
            t = ephem.Date(when + ephem.minute)
        out.write('place %s %.4f %.4f\n' % (name.replace(' ', '_'), lat, lon))
        for t, kind in sorted(events):
            out.write('%s %s\n' % (t, kind))
