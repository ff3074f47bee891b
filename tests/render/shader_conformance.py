#!/usr/bin/env python3
"""Checks every embedded shader source by its output on the machine's GL.

For each source this script chooses inputs (attributes or varyings, uniforms,
and a few small textures), has shader_runner.exe draw them under Wine (vertex
sources: outputs captured by transform feedback; fragment sources: one
triangle per case into a float target, behind a pass-through vertex stage),
and compares what comes back with a model of the same source written here in
numpy from the documented formulas. It prints which programs are covered and
exits non-zero on any difference.

    shader_conformance.py RUNNER.EXE [--launcher VESK_LAUNCH.EXE] [--only LABEL,...] [--keep DIR]

Under Wine the runner starts as CTest starts the other test programs
(tests/under-wine), through the test launcher named by --launcher; without
one, through plain `wine`.
"""
import itertools
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

WATER_TINT = np.array([0.6, 0.843, 0.901])
WATER_FOG_COLOR = np.array([0.0036, 0.0169, 0.0231])
LIGHT_RANGE2 = (1024.0 / 6.0) ** 2
POISSON = [(0, 0), (0.527837, -0.085868), (-0.040088, 0.536087), (-0.670445, -0.179949),
           (-0.419418, -0.616039), (0.440453, -0.639399), (-0.757088, 0.349334), (0.574619, 0.685879)]
GL_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER, GL_MIRRORED_REPEAT = 0x2901, 0x812F, 0x812D, 0x8370

# The programs: vertex and fragment source of each, numbered as draw types.
PROGRAMS = [
    ("V01", "F01"), ("V02", "F02"), ("V03", "F03"), ("V04", "F04"), ("V05", "F03"), ("V06", "F05"),
    ("V07", "F06"), ("V08", "F07"), ("V08", "F08"), ("V08", "F09"), ("V09", "F10"), ("V10", "F11"),
    ("V10", "F12"), ("V10", "F13"), ("V08", "F14"), ("V11", "F15"), ("V08", "F16"), ("V08", "F17"),
    ("V11", "F18"), ("V11", "F19"), ("V12", "F16"), ("V12", "F17"), ("V13", "F18"), ("V13", "F19"),
    ("V12", "F07"), ("V12", "F08"), ("V14", "F10"), ("V12", "F14"), ("V15", "F11"), ("V15", "F13"),
    ("V12", "F09"), ("V15", "F12"), ("V13", "F15"), ("V16", "F20"), ("V17", "F21"), ("V18", "F22"),
    ("V18", "F23"), ("V18", "F26"), ("V20", "F27"), ("V18", "F28"), ("V21", "F28"), ("V22", "F29"),
    ("V23", "F30"), ("V23", "F31"), ("V18", "F32"), ("V18", "F33"), ("V18", "F34"), ("V24", "F22"),
    ("V18", "F35"), ("V25", "F22"), ("V18", "F36"), ("V18", "F37"), ("V17", "F24"), ("V19", "F25"),
    ("V18", "F38"), ("V26", "F39"), ("V27", "F40"), ("V28", "F41"), ("V29", "F42"), ("V30", "F43"),
    ("V31", "F44"), ("V32", "F45"), ("V33", "F46"), ("V34", "F47"), ("V35", "F48"), ("V36", "F49"),
    ("V36", "F50"), ("V37", "F51"), ("V38", "F52"), ("V38", "F53"), ("V39", "F54"), ("V40", "F54"),
    ("V40", "F55"), ("V41", "F56"),
]

rng = np.random.default_rng(20)


def v3(*a):
    return np.array(a, dtype=float)


def normalize(v):
    return v / np.linalg.norm(v)


def mix(a, b, t):
    return a * (1 - t) + b * t


def smoothstep(e0, e1, x):
    t = min(max((x - e0) / (e1 - e0), 0.0), 1.0)
    return t * t * (3 - 2 * t)


def reflect(i, n):
    return i - 2.0 * np.dot(n, i) * n


# ---------------------------------------------------------------- textures
# Small textures with smooth contents, so filtering rounds little; the runner
# samples them linearly with the wraps given here.

def smooth_layers(w, h, d, seed):
    x, y, l, c = np.meshgrid(np.arange(w), np.arange(h), np.arange(d), np.arange(4), indexing="ij")
    return 0.5 + 0.35 * np.sin(0.6 * x + 0.45 * y + 1.1 * l + 1.7 * c + seed)  # [x, y, layer, channel]


# Units 4 and 5 may show another slot than unit 0, so each of the three holds
# its own contents: a lookup through the wrong sampler reads other colours.
TEX0, TEX0_WRAP, TEX0_MIRROR = (smooth_layers(8, 8, 4, seed) for seed in (0.3, 2.4, 4.5))
# Layer 3 holds exact alphas at texel centres: no texel, the decal codes 8,
# 24, 40 and 152, one half, opaque; and smooth colours.
SPECIAL_ALPHA = [0.0, 8 / 255, 24 / 255, 40 / 255, 152 / 255, 0.5, 1.0, 100 / 255]
for tex in (TEX0, TEX0_WRAP, TEX0_MIRROR):
    for i in range(8):
        tex[i, :, 3, 3] = SPECIAL_ALPHA[i]
UNIT_TEXTURES = {0: TEX0, 4: TEX0_WRAP, 5: TEX0_MIRROR}
TEX1 = smooth_layers(4, 4, 1, 1.9)
NOISE = smooth_layers(8, 8, 8, 0.8)  # only the first channel is read
NOISE[0, :, :, 0] = NOISE[7, :, :, 0] = 0.0  # zero on the plane x = 0 (and its repeats)
# Depths 0.3 and 0.7 at random per texel: a reference of 0.1 is lit everywhere,
# 0.9 shadowed everywhere, and 0.5 gives a share that moves with every offset
# of the lookups. The map is as fine as the offsets' own scale (1/1024), so a
# sign flipped in the smallest offset component moves its lookup by a sixth of
# a texel; unlike a regular pattern, it never looks the same two texels on.
SHADOW_SIZE = 1024
SHADOW = np.where(np.random.default_rng(1024).random((SHADOW_SIZE, SHADOW_SIZE, 1)) < 0.5, 0.3, 0.7)

WRAPS = {0: (GL_CLAMP_TO_EDGE,) * 3, 1: (GL_CLAMP_TO_EDGE,) * 3, 2: (GL_CLAMP_TO_BORDER,) * 3,
         3: (GL_REPEAT,) * 3, 4: (GL_REPEAT, GL_REPEAT, GL_CLAMP_TO_EDGE),
         5: (GL_MIRRORED_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE)}


def wrap_index(i, n, mode):
    if mode == GL_REPEAT:
        return i % n
    if mode == GL_MIRRORED_REPEAT:
        m = (i % (2 * n)) - n
        return (n - 1) - (m if m >= 0 else -(1 + m))
    if mode == GL_CLAMP_TO_BORDER:
        return i if 0 <= i < n else None
    return min(max(i, 0), n - 1)


def taps(coord, n, mode):
    u = coord * n - 0.5
    i0 = math.floor(u)
    a = u - i0
    return [(wrap_index(i0, n, mode), 1 - a), (wrap_index(i0 + 1, n, mode), a)]


def sample_array(tex, unit, u, v, layer):
    w, h, d, _ = tex.shape
    ws, wt, _ = WRAPS[unit]
    l = min(max(math.floor(layer + 0.5), 0), d - 1)
    out = np.zeros(4)
    for i, a in taps(u, w, ws):
        for j, b in taps(v, h, wt):
            out += a * b * tex[i, j, l]
    return out


def tex0(u, v, layer, unit=0):
    """sTex0 (unit 0), sTex0_wrap (4) or sTex0_mirror (5)."""
    return sample_array(UNIT_TEXTURES[unit], unit, u, v, layer)


def noise(p):
    out = 0.0
    for i, a in taps(p[0], 8, GL_REPEAT):
        for j, b in taps(p[1], 8, GL_REPEAT):
            for k, c in taps(p[2], 8, GL_REPEAT):
                out += a * b * c * NOISE[i, j, k, 0]
    return out


def shadow_lookup(u, v, ref):
    out = 0.0
    for i, a in taps(u, SHADOW_SIZE, GL_CLAMP_TO_BORDER):
        for j, b in taps(v, SHADOW_SIZE, GL_CLAMP_TO_BORDER):
            depth = 1.0 if i is None or j is None else SHADOW[i, j, 0]
            out += a * b * (1.0 if ref <= depth else 0.0)
    return out


def texture_line(unit, kind, data, wraps):
    w, h, d, c = data.shape
    flat = data.transpose(2, 1, 0, 3).reshape(-1)  # x fastest, then y, then layer
    return (f"tex {unit} {kind} {w} {h} {d} linear {wraps[0]} {wraps[1]} {wraps[2]} " +
            " ".join(f"{x:.9g}" for x in flat))


def texture_lines():
    return [texture_line(0, "array", TEX0, WRAPS[0]), texture_line(1, "array", TEX1, WRAPS[1]),
            texture_line(2, "shadow", SHADOW.reshape(SHADOW_SIZE, SHADOW_SIZE, 1, 1), WRAPS[2]),
            texture_line(3, "volume", NOISE, WRAPS[3]), texture_line(4, "array", TEX0_WRAP, WRAPS[4]),
            texture_line(5, "array", TEX0_MIRROR, WRAPS[5])]


def blur_texture(axis, size):
    """For the blur passes, whose taps are one texel apart only in a texture as wide (or high) as
    the fixed step: black with one bright texel per channel (red at 300, green at 304, blue at 309
    along the axis), so a lookup centred on a texel reads single weights. Layers 1 and 2 are flat,
    which any read of a layer other than 0 would show."""
    shape = [2, 2, 3, 4]
    shape[axis] = size
    t = np.zeros(shape)
    for channel, at in enumerate((300, 304, 309)):
        index = [slice(None), slice(None), 0, channel]
        index[axis] = at
        t[tuple(index)] = 100.0
    t[:, :, 1:, :3] = 50.0
    return t


# Textures on unit 0 for single jobs (restored after them): source label -> texture.
JOB_TEXTURES = {"F52": blur_texture(0, 1280), "F53": blur_texture(1, 720)}


# ---------------------------------------------------------------- uniforms

class U:
    """One case's uniforms, all chosen at random within sensible ranges."""

    def __init__(self):
        r = rng
        self.proj = r.uniform(-1, 1, (4, 4))
        rot = np.linalg.qr(r.normal(size=(3, 3)))[0]
        self.view = np.zeros((4, 4))
        self.view[:3, :3] = rot
        self.view[:3, 3] = r.uniform(-3000, 3000, 3)  # camera world position
        self.model = np.zeros((4, 4))
        self.model[:3, :3] = np.linalg.qr(r.normal(size=(3, 3)))[0] * r.uniform(0.5, 2)
        self.model[:3, 3] = r.uniform(-500, 500, 3)
        self.model[3] = [r.uniform(0, 50), 0.0, 0, 0]  # time, water
        self.params = r.uniform(-1, 1, 4)
        self.fog = np.append(r.uniform(0, 1, 3), 1)
        self.contacts = np.zeros((16, 4))
        self.joints = r.uniform(-1, 1, (96, 4))
        self.light_pos = np.zeros((4, 4))
        self.light_col = np.zeros((4, 4))
        self.ambient = np.append(r.uniform(0, 0.6, (6, 3)), np.ones((6, 1)), axis=1)
        self.brightness = np.array([r.choice([1.0, 0.6, 0.25]), 0, 0, 0])
        self.shadow = np.eye(4)

    def lines(self):
        def u(name, m):
            flat = np.asarray(m, dtype=float).reshape(-1).tolist()
            return f"u {name} {len(flat)} " + " ".join(map(repr, flat))
        return [u("uProjMatrix", self.proj.T), u("uViewMatrix", self.view), u("uShadowMatrix", self.shadow.T),
                u("uModelMatrix", self.model), u("uParams", self.params), u("uFogColor", self.fog),
                u("uContacts", self.contacts), u("uJoints", self.joints), u("uLightPos", self.light_pos),
                u("uLightCol", self.light_col), u("uAmbient", self.ambient), u("uBrightness", self.brightness)]

    # Shared pieces of the sources, as documented.
    def object_transform(self, c):
        return np.append(self.model[:3] @ np.append(c, 1.0), 1.0)

    def project(self, p):
        return self.proj @ np.array([self.view[0, :3] @ p[:3], self.view[1, :3] @ p[:3], self.view[2, :3] @ p[:3], p[3]])

    def world(self, p):
        return p[:3] + self.view[:3, 3]

    def brightness_curve(self, l):
        b = self.brightness[0]
        return np.maximum(l, 0) ** b + l * (1 - b) * 2

    def ambient_of(self, n):
        s = n * n
        a = self.ambient[:, :3]
        return (s[0] * (a[0] if n[0] >= 0 else a[1]) + s[1] * (a[2] if n[1] >= 0 else a[3]) +
                s[2] * (a[4] if n[2] >= 0 else a[5]))

    def get_light(self, i, pos, n, shade):
        lv = self.light_pos[i, :3] - pos
        return LIGHT_RANGE2 / np.dot(lv, lv) * shade(n, normalize(lv))

    def get_shadow(self, p):
        depth = min(max(p[2], 0.0), 1.0)
        return sum(shadow_lookup(p[0] + ox * 2 / 1024, p[1] + oy * 2 / 1024, depth) for ox, oy in POISSON) / 8

    def shadow_coords(self, pos):
        p = self.shadow @ np.append(pos, 1.0)
        return p[:3] / p[3]

    def item_shadow_light(self, i, pos, n, shade):
        sh = self.get_shadow(self.shadow_coords(pos + n * 16))
        w = self.light_pos[i, 3]
        lv = self.light_pos[i, :3] - pos * w
        att = mix(1.0, LIGHT_RANGE2 / np.dot(lv, lv), w)
        lv = normalize(lv)
        sh = mix(1.0, sh, smoothstep(0.25, 1.0, max(0.0, -lv[1])))
        return att * shade(n, lv) * sh

    def room_shadow_light(self, i, pos):
        sh = self.get_shadow(self.shadow_coords(pos))
        lv = normalize(self.light_pos[i, :3] - pos * self.light_pos[i, 3])
        return mix(1.0, sh, smoothstep(0.25, 1.0, max(0.0, -lv[1])))

    def under_water(self, wp):
        return self.model[3, 1] != 0 and self.model[3, 1] < wp[1]

    def shade_uw(self, d, p, wp, premultiplied):
        d = d.copy()
        h = wp[1] - self.model[3, 1]
        k = noise(v3(wp[0], wp[2], wp[1]) / (16 * 1024) - v3(0, 0, self.model[3, 0] * 0.1))
        d[:3] *= 0.25 + k * 2
        dist = np.linalg.norm(p)
        if self.view[1, 3] < self.model[3, 1]:
            dist *= h / p[1]
        dist += min(h, 2048)
        d[:3] *= mix(np.ones(3), WATER_TINT, min(max(math.sqrt(dist / 2048), 0), 2))
        c = WATER_FOG_COLOR * (d[3] if premultiplied else 1.0)
        d[:3] = mix(c, d[:3], min(max(math.exp(-(dist / 12288) ** 2), 0), 1))
        return d

    def fog_mix(self, c, fog, premultiplied):
        c = c.copy()
        c[:3] = mix(self.fog[:3] * (c[3] if premultiplied else 1.0), c[:3], fog)
        return c

    def contact_ao(self, p, n):
        res = 1.0
        for c in self.contacts:
            v = c[:3] - p
            o = c[3] * min(max(np.dot(n, v) * 0.005, 0), 1) / np.dot(v, v)
            res *= min(max(1 - o, 0), 1)
        return res * 0.5 + 0.5

    def environment(self, view_vec, n):
        u, v = oct3to2(normalize(reflect(view_vec, n)))
        return tex0(u, v, self.params[0], unit=5)


def oct3to2(p):
    p = p / (abs(p[0]) + abs(p[1]) + abs(p[2]))
    if p[1] < 0:
        x, z = (1 - abs(p[2])) * np.sign(p[0]), (1 - abs(p[0])) * np.sign(p[2])
        p = v3(x, p[1], z)
    return p[0] * 0.5 + 0.5, p[2] * 0.5 + 0.5


def fresnel(diffuse, view_vec, n, metalness):
    f0 = 0.04
    fd = f0 + (1 - f0) * max(1 - np.dot(n, view_vec), 0.0) ** 5
    fm = mix(np.full(3, f0), diffuse, metalness)
    return mix(np.full(3, fd), fm, metalness)


def lambert(n, l):
    return max(0.0, np.dot(n, l))


def half_lambert(n, l):
    return np.dot(n, l) * 0.5 + 0.5


def linear_fog(d):
    return 1 - min(max((d - 12288) / 8192, 0), 1)


def gaussian_fog(d):
    return min(max(math.exp(-(d / 15000) ** 2), 0), 1)


def gamma(c):
    c = c.copy()
    c[:3] = np.maximum(c[:3], 0) ** 2.2
    return c


def place_lights(u, pos, n, point0=True):
    """Four lights around the point, some in front of the surface and some behind."""
    for i in range(4):
        side = 1 if i % 2 == 0 else -1
        direction = normalize(n * side + rng.normal(size=3) * 0.6)
        u.light_pos[i, :3] = pos + direction * rng.uniform(120, 400)
        u.light_col[i, :3] = rng.uniform(0.1, 1, 3)
    u.light_pos[0, 3] = 1.0 if point0 else 0.0
    if not point0:
        u.light_pos[0, :3] = normalize(rng.normal(size=3))


def flip_change(centre, k, comp):
    """How much flipping the sign of one component of offset k moves that lookup, at centre
    (texture coordinates) with a reference depth of 0.5."""
    o = np.array(POISSON[k]) * (2 / 1024)
    f = o.copy()
    f[comp] = -f[comp]
    return abs(shadow_lookup(*(centre + o), 0.5) - shadow_lookup(*(centre + f), 0.5))


def telling_centre(k, comp):
    """Of some places near the middle of the map, the one where that flip moves its lookup most."""
    places = 0.5 + rng.uniform(-40, 40, (64, 2)) / SHADOW_SIZE
    return max(places, key=lambda c: flip_change(c, k, comp))


PARTIAL_SHADOWS = itertools.count()  # the partly shadowed cases in order


def place_shadow(u, i, lookup):
    """Shadow coordinates near the middle of the map, through a divisor of 2, with a reference depth
    that is lit (i % 3 = 0), shadowed (1) or partly shadowed (2). The partly shadowed cases take the
    offsets of the lookups in turn: the map's translation puts the point looked up at (lookup, in
    camera-relative space) where flipping the sign of one component of that offset moves the result
    most, so a wrong sign in any offset shows."""
    s = np.zeros((4, 4))
    s[:3, :3] = rng.uniform(-1e-4, 1e-4, (3, 3))
    s[:, 3] = [0.5, 0.5, [0.1, 0.9, 0.5][i % 3], 1]
    s[2, :3] *= 0.01
    if np.linalg.norm(lookup) > 1000:
        s[:2, 3] -= s[:2, :3] @ lookup  # far points too are looked up near the middle
    if i % 3 == 2:
        target = next(PARTIAL_SHADOWS) % 14
        centre = telling_centre(1 + target // 2, target % 2)
        s[:2, 3] = centre - s[:2, :3] @ lookup
    u.shadow = s * 2


# The mesh cases under deep or far water, by case number: the point's depth below the water
# level, the camera's depth below it (negative: above the water) and the range of the point's
# distance from the camera. Deeper than 2,048 the depth term stops growing; beyond a water
# distance of 8,192 the tint does; towards 12,288 and beyond the water's fog colour takes over,
# where the plain and the premultiplied form differ most.
DEEP_WATER = {3: (3000, 2800, (300, 600)), 7: (3000, -300, (3500, 4500)), 11: (600, 200, (10000, 11500)),
              13: (2500, 500, (18000, 22000)), 15: (3000, -500, (22000, 28000))}


def place_point(u, i):
    """The camera-relative point of mesh case i, and the water level: none (i % 4 = 0), 200 above
    the point (1), 200 below it (2, dry), or as DEEP_WATER says (the rest)."""
    if i in DEEP_WATER:
        depth, camera, (near, far) = DEEP_WATER[i]
        y = depth - camera
        across = normalize(rng.normal(size=2)) * math.sqrt(rng.uniform(near, far) ** 2 - y * y)
        u.model[3, 1] = u.view[1, 3] - camera
        return v3(across[0], y, across[1])
    pos = normalize(rng.normal(size=3)) * rng.uniform(100, 600)
    wy = pos[1] + u.view[1, 3]
    u.model[3, 1] = [0.0, wy - 200, wy + 200][i % 4]
    return pos


def light0_overhead(u, pos, n):
    """Light 0 (point or directional, as placed) bright and straight above a surface turned
    towards it, a point light close: full penumbra, so the shadow weighs on the result. Returns
    the surface's new normal."""
    above = normalize(v3(0.1, -1, 0.15))
    if u.light_pos[0, 3] == 0:
        u.light_pos[0, :3] = above
    else:
        u.light_pos[0, :3] = pos + above * rng.uniform(120, 180)
    u.light_col[0, :3] = rng.uniform(0.7, 1, 3)
    return normalize(v3(n[0] * 0.5, -1.0, n[2] * 0.5))


def reach_out(uv, i, axes=(0, 1)):
    """Every third case looks up outside [0, 1] (by whole repeats along the axes given), where
    clamping, repeating and mirroring read different texels."""
    uv = np.array(uv, dtype=float)
    if i % 3 == 1:
        for a in axes:
            uv[a] += rng.choice([-2.0, -1.0, 1.0, 2.0])
    return uv


def place_contacts(u, pos, n, far=False, near=False):
    """Six contacts of random strength, 20 to 120 away and mostly in front of the surface; with
    far, the first one strong and more than 200 in front, where its weight stops growing; with
    near, the first one strong and 15 to 25 in front, whose share (1.4 to 4) alone takes away all
    the contact light."""
    for i in range(16):
        c = pos + normalize(n + rng.normal(size=3) * 0.8) * rng.uniform(20, 120)
        u.contacts[i] = np.append(c, rng.uniform(0, 3000) if i < 6 else 0.0)
    if far:
        u.contacts[0] = np.append(pos + normalize(n + rng.normal(size=3) * 0.2) * rng.uniform(250, 400),
                                  rng.uniform(20000, 40000))
    if near:
        u.contacts[0] = np.append(pos + normalize(n + rng.normal(size=3) * 0.2) * rng.uniform(15, 25),
                                  rng.uniform(8000, 12000))


# ---------------------------------------------------------------- vertex sources
# Each vertex model takes the attributes (dict location -> 4 values) and the
# uniforms and returns the outputs in capture order.

A_COORD, A_EXTRA, A_NORMAL, A_TEXCOORD, A_LIGHT, A_COLOR, A_FLAGS, A_TEXUV = range(8)


def projective(a, u):
    uv = np.array(a[A_TEXCOORD], dtype=float)
    uv[:2] *= u.params[0]
    uv[2:] *= 1 / 32767
    uv[:2] *= uv[2:]
    return uv


def scaled(a, u):
    uv = np.array(a[A_TEXCOORD], dtype=float)
    uv[:2] *= u.params[0]
    return uv


def layer_of(a):
    return math.floor(a[A_EXTRA][0] * 255 + 0.5)


def water_light(a, u):
    return a[A_LIGHT][:3] * mix(np.ones(3), WATER_TINT, u.model[3, 1])


def rotate(v, angle):
    t = angle * 6.283185307 / 4096
    return np.array([v[0] * math.cos(t) - v[1] * math.sin(t), v[0] * math.sin(t) + v[1] * math.cos(t)])


def std_position(a, u):
    p = u.object_transform(a[A_COORD][:3])
    return p, u.project(p)


def sprite(a, u, uv, scale=1.0):
    p = u.object_transform(a[A_COORD][:3])
    p = np.array([u.view[0, :3] @ p[:3], u.view[1, :3] @ p[:3], u.view[2, :3] @ p[:3], 1.0])
    d = np.linalg.norm(p[:3])
    p[:2] += rotate(uv[2:], a[A_NORMAL][3]) * scale
    return d, u.proj @ p


def vs_format0(label, a, u):
    c, l = a[A_COLOR], a[A_LIGHT]
    o = {}
    if label in ("V01", "V03", "V04", "V05", "V06", "V07", "V16", "V19"):
        o["vTexCoord"] = projective(a, u)
        p, o["gl_Position"] = std_position(a, u)
        d = np.linalg.norm(p[:3])
        o["vLayer"] = [layer_of(a)]
    if label == "V01":
        o["vLight"] = c[:3] * l[:3] * 2
    elif label in ("V03", "V04"):
        rgb = c[:3] * water_light(a, u) * u.params[3]
        o["vColor"] = np.append(rgb ** 2.2 if label == "V04" else rgb, c[3])
        o["vFog"] = [linear_fog(d)]
    elif label == "V05":
        o["vColor"] = np.append(c[:3] * np.maximum(l[:3], 0) ** u.brightness[0] * u.params[3], c[3])
        o["vFog"] = [linear_fog(d)]
    elif label in ("V06", "V07"):
        o["vColor"] = np.append(c[:3] ** 2.2, c[3])
        o["vLight"] = np.zeros(3)
        o["vNormal"] = normalize(np.array(a[A_NORMAL][:3], dtype=float))
        o["vFog"] = [gaussian_fog(d) if label == "V06" else 0.0]
        o["vPos"] = p[:3]
    elif label == "V16":
        o["vLight"] = np.maximum(l[:3] * 2, 0) ** u.brightness[0]
        o["vFog"] = [linear_fog(d)]
    elif label == "V19":
        o["vLight"] = u.brightness_curve(l[:3] * 2)
        o["vFog"] = [gaussian_fog(d)]
    elif label in ("V30", "V31", "V32"):
        uv = scaled(a, u)
        o["vTexCoord"] = uv
        if label == "V32":
            o["vColor"] = np.append((c[:3] * water_light(a, u) * 3) ** 2.2, c[3])
        else:
            o["vColor"] = np.append(c[:3] * water_light(a, u) * 2, c[3])
        o["vLayer"] = [layer_of(a)]
        d, o["gl_Position"] = sprite(a, u, uv, a[A_EXTRA][3] if label == "V32" else 1.0)
        o["vFog"] = [linear_fog(d) if label == "V30" else gaussian_fog(d)]
    elif label == "V33":
        o["vColor"] = np.array(c)
        p, o["gl_Position"] = std_position(a, u)
        o["vFog"] = [linear_fog(np.linalg.norm(p[:3]))]
    elif label in ("V34", "V35"):
        o["vTexCoord"] = scaled(a, u)
        o["vColor"] = np.append(c[:3] * 2, c[3]) if label == "V34" else np.array(c)
        p, o["gl_Position"] = std_position(a, u)
        o["vFog"] = [linear_fog(np.linalg.norm(p[:3])) if label == "V34" else 0.0]
        o["vLayer"] = [layer_of(a)]
    elif label == "V36":
        t = np.array(a[A_TEXCOORD], dtype=float)
        o["vTexCoord"] = t
        o["vColor"] = np.array(c)
        xy = np.array(a[A_COORD][:2]) + (t[:2] * 2 - 1) * u.params[:2]
        o["gl_Position"] = u.proj @ np.array([xy[0], xy[1], a[A_COORD][2], 1])
    elif label in ("V37", "V38"):
        t = np.array(a[A_TEXCOORD], dtype=float)
        o["vTexCoord"] = np.array([t[0], 1 - t[1], t[2], t[3]]) if label == "V37" else t
        if label == "V37":
            o["vColor"] = np.array(c)
        o["gl_Position"] = np.array([t[0] * 2 - 1, -(t[1] * 2 - 1), 0, 1])
    elif label in ("V39", "V40"):
        uv = scaled(a, u)
        o["vTexCoord"] = uv
        if label == "V39":
            o["vColor"] = np.append(c[:3] * (2 * l[0]) ** (1 / 2.2), c[3] ** (1 / 2.2))
        else:
            o["vColor"] = np.append(c[:3] * 2, c[3])
        o["vLayer"] = [layer_of(a)]
        xy = np.array(a[A_COORD][:2]) + uv[2:]
        o["gl_Position"] = u.proj @ np.array([xy[0], xy[1], 0, 1])
    elif label == "V41":
        t = np.array(a[A_TEXCOORD], dtype=float)
        o["vTexCoord"] = np.append(t[:2] / np.array(a[A_NORMAL][:2]), t[2:])
        xy = np.array(a[A_COORD][:2]) + (t[2:] * 2 - 1) * u.params[:2]
        o["gl_Position"] = u.proj @ np.array([xy[0], xy[1], 0, 1])
    return o


def bytes_n(k=4):
    return list(rng.integers(0, 256, k) / 255)


def format0_vertex_cases(label):
    """Positions around the fog thresholds, colours, lights, layers, projective weights at 32767 and below."""
    cases = []
    distances = [0, 5000, 12288, 15000, 18000, 20480, 26000, 9000]
    for i, d in enumerate(distances * 2):
        u = U()
        u.model[3, 1] = [0.0, 1.0, 0.35][i % 3]
        u.params = np.array([rng.choice([1 / 256, 1 / 64, 0.7]), rng.uniform(0.5, 3), rng.uniform(-1, 1), rng.uniform(0.5, 3)])
        # A point at distance d from the camera after the object transform.
        target = normalize(rng.normal(size=3)) * d
        m = u.model[:3, :3]
        coord = np.linalg.solve(m, target - u.model[:3, 3])
        weight = [32767, 32767] if i % 2 == 0 else list(rng.integers(1000, 32767, 2))
        # Layer bytes a little off their codes, as a byte's conversion may leave them: rounded back.
        layer = (rng.integers(0, 4) + [0.0, -0.4, 0.4][i % 3]) / 255
        a = {A_COORD: list(coord) + [0], A_EXTRA: [layer, 0, 0, rng.uniform(0.2, 1)],
             A_NORMAL: list(rng.integers(-300, 300, 3)) + [int(rng.integers(0, 4096))],
             A_TEXCOORD: list(rng.integers(-200, 200, 2)) + weight if label in (
                 "V01", "V03", "V04", "V05", "V06", "V07", "V16", "V19") else list(rng.integers(-200, 200, 4)),
             A_LIGHT: bytes_n(), A_COLOR: bytes_n()}
        if label in ("V36", "V37", "V38"):
            a[A_TEXCOORD] = list(rng.uniform(0, 1, 4))
        if label == "V41":
            a[A_NORMAL] = list(rng.integers(1, 400, 2)) + [0, 0]
        if label in ("V36", "V39", "V40", "V41"):
            a[A_COORD] = list(rng.uniform(-300, 300, 3)) + [0]
        cases.append((a, u))
    return cases


# Skinned meshes.

def joint(a, k):
    return min(max(int(a[A_LIGHT][k]), 0), 31)


def vs_skinned(label, a, u):
    c = np.append(a[A_COORD][:3], 1.0)
    p = np.zeros(3)
    m = normalize(np.array(a[A_NORMAL][:3], dtype=float) - 127)
    n = np.zeros(3)
    for k in range(3):
        j, w = joint(a, k) * 3, a[A_COLOR][k]
        p += w * np.array([u.joints[j] @ c, u.joints[j + 1] @ c, u.joints[j + 2] @ c])
        n += w * np.array([u.joints[j, :3] @ m, u.joints[j + 1, :3] @ m, u.joints[j + 2, :3] @ m])
    p = np.append(p, 1.0)
    uv = [a[A_LIGHT][3] / 255, a[A_COLOR][3]] if label in ("V08", "V09", "V10", "V11") else list(a[A_TEXUV][:2])
    mask = 0.0
    if label in ("V11", "V13"):
        bits = int(np.float32(u.params[3]))  # the uniform is a 32-bit float
        mask = sum(((bits >> joint(a, k)) & 1) * a[A_COLOR][k] for k in range(3))
    o = {"gl_Position": u.project(p), "vTexCoord": uv + [mask], "vLayer": [a[A_NORMAL][3]]}
    if label not in ("V09", "V14"):
        o.update({"vNormal": n, "vFog": [gaussian_fog(np.linalg.norm(p[:3]))], "vPos": p[:3]})
    if label in ("V08", "V12"):
        o["vWorldPos"] = u.world(p)
    return o


def skinned_vertex_cases(label):
    cases = []
    for i in range(16):
        u = U()
        u.joints[:, 3] *= 300
        u.params = np.array([0, 0, 0, float(rng.integers(0, 2 ** 31 - 256))])
        if i == 3:
            u.params[3] = 0.0  # no joint selected: no mask weight
        joints = list(rng.integers(0, 32, 3))
        if i in (0, 1):
            joints = [0, 31, 16]  # the bounds
        if i in (2, 5, 7):
            joints = [40, 255, 32]  # bytes past the last joint take the last joint
        weights = list(rng.integers(0, 256, 3) / 255)
        if i == 4:
            weights = [0.2, 0.1, 0.05]  # weights short of 1 pull towards the camera
        a = {A_COORD: list(rng.uniform(-50, 50, 3)) + [0],
             A_NORMAL: list(rng.integers(0, 256, 3)) + [int(rng.integers(0, 30))],
             A_LIGHT: joints + [int(rng.integers(0, 256))], A_COLOR: weights + [rng.integers(0, 256) / 255],
             A_TEXUV: list(rng.uniform(-2, 2, 2)) + [0, 0]}
        cases.append((a, u))
    return cases


# Static meshes, background and water surfaces.

def vs_static(label, a, u):
    t = u.model[3, 0]
    pr = u.params
    uv = np.array([a[A_LIGHT][3], a[A_COLOR][3]])
    n = normalize(np.array(a[A_NORMAL][:3], dtype=float) - 127)
    o = {}
    if label == "V02":
        q = u.project(np.append(a[A_COORD][:3], 1.0))
        return {"gl_Position": np.array([q[0], q[1], q[3], q[3]]), "vTexCoord": uv, "vLayer": [a[A_NORMAL][3]]}
    p = u.object_transform(a[A_COORD][:3])
    wp = u.world(p)
    if label == "V20":
        s = np.array(a[A_COORD][:3]).sum()
        light = np.array(a[A_LIGHT][:3]) ** 2.2 * pr[3] * (1 + math.sin((pr[0] * s + t) * pr[1] * 3.1415926536) * pr[2])
        light = light * max(0.0, np.dot(n, normalize(-p[:3])))
        return {"gl_Position": u.project(p), "vTexCoord": uv, "vLight": np.maximum(light, 0),
                "vLayer": [a[A_NORMAL][3]], "vFog": [gaussian_fog(np.linalg.norm(p[:3]))]}
    layer = a[A_NORMAL][3]
    if label in ("V21", "V22"):
        weight = a[A_COORD][3] / 32767
        k = (wp[0] + wp[1] + wp[2]) / 256
        tt = t * pr[1]
        off = weight * np.array([math.sin(k + tt), math.cos(k + tt * 0.333), math.sin(k + tt * 0.25)]) * np.array([pr[2], pr[3], pr[2]])
        p = p.copy()
        p[:3] += off * n if label == "V22" else off
    elif label == "V23":
        uv = uv + pr[:2] * t
        weight = a[A_COORD][3] / 32767
        k = noise(wp * pr[2])
        p = p.copy()
        p[:3] += n * math.sin(k * 2 * math.pi + t * 1.25) * weight * pr[3]
    elif label == "V24":
        x = t / pr[3] if pr[3] != 0 else 0.0
        frame = min(max(int(x - 4 * math.floor(x / 4 + 0.001)), 0), 3)
        layer = [a[A_NORMAL][3], pr[0], pr[1], pr[2]][frame]
    elif label == "V25":
        x = (t / pr[2] if pr[2] != 0 else 0.0) + pr[0]
        y = pr[1]
        frame = min(max(int(x - y * math.floor(x / y + 0.001)), 0), math.ceil(y) - 1) if y > 0 else 0
        layer = a[A_NORMAL][3] + frame
    elif label == "V26":
        weight = a[A_COORD][3] / 1024
        k = noise(wp / 32768)
        p = p.copy()
        p[1] += math.sin(k * 2 * math.pi + t) * weight
    o = {"gl_Position": u.project(p), "vTexCoord": uv, "vColor": np.array(a[A_COLOR][:3]) ** 2.2,
         "vLight": np.array(a[A_LIGHT][:3]) ** 2.2, "vLayer": [layer], "vFog": [gaussian_fog(np.linalg.norm(p[:3]))],
         "vNormal": n, "vPos": p[:3]}
    if label in ("V18", "V21", "V22", "V24", "V25"):
        o["vWorldPos"] = wp
    return o


def static_vertex_cases(label):
    cases = []
    for i in range(16):
        u = U()
        u.params = rng.uniform(-2, 2, 4)
        if label == "V24":
            u.params[3] = [0.5, 0.5, 1.25, 0.0, -0.7, 0.5][i % 6]  # 0: the mended zero divisor
            u.model[3, 0] = [0.2, 0.7, 1.2, 1.7, 2.2, 3.9, 4.1, 7.999][i % 8]  # 7.999: just short of 4 turns
            u.params[:3] = [7, 9, 11]
        if label == "V25":
            u.params = np.array([float(rng.integers(0, 4)), [3, 1, 4, 0, 2.5, 5][i % 6], [0.5, 1, 0, 0.25][i % 4], 0])
            u.model[3, 0] = rng.uniform(0, 10)
            if i == 12:
                u.model[3, 0] = (5.998 - u.params[0]) / 2  # x = 5.998: just short of two rounds of 3 frames
        if label == "V23":
            u.params[2] = rng.uniform(-0.01, 0.01)
        if label == "V20":
            u.params = np.array([rng.uniform(-0.01, 0.01), rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(0, 2)])
        a = {A_COORD: list(rng.integers(-2000, 2000, 3)) + [int(rng.integers(0, 32768))],
             A_NORMAL: list(rng.integers(0, 256, 3)) + [int(rng.integers(0, 8))],
             A_LIGHT: bytes_n(), A_COLOR: bytes_n()}
        if label == "V26":
            a[A_COORD][3] = int(rng.integers(0, 40000))
        cases.append((a, u))
    return cases


def vs_water(label, a, u):
    p = u.object_transform(a[A_COORD][:3])
    o = {"gl_Position": u.project(p), "vPos": p[:3]}
    if label == "V27":
        e, n, l = (np.array(a[k]) ** 2.2 for k in (A_EXTRA, A_NORMAL, A_LIGHT))
        o.update({"vTexCoord": np.array(a[A_TEXCOORD][:2]) * 0.125, "vrgb0": e[:3], "vrgb1": n[:3], "vrgb2": l[:3],
                  "vrgb3": np.array(a[A_COLOR][:3]) ** 2.2, "vrgb4": np.array(a[A_FLAGS][:3]) ** 2.2,
                  "vrgb5": np.array([e[3], n[3], l[3]])})
    if label == "V29":
        d = np.linalg.norm(p[:3])
        if u.model[3, 1] < u.view[1, 3]:
            o["vFog"] = np.append(WATER_FOG_COLOR, 1 - min(max(math.exp(-(d / 12288) ** 2), 0), 1))
        else:
            o["vFog"] = np.append(u.fog[:3], 1 - gaussian_fog(d))
    return o


def water_vertex_cases(label):
    cases = []
    for i in range(12):
        u = U()
        u.model[3, 1] = u.view[1, 3] + (500 if i % 2 else -500)  # the camera above, then below the water
        u.model[:3, 3] *= 10
        a = {A_COORD: list(rng.uniform(-3000, 3000, 3)) + [0], A_TEXCOORD: list(rng.uniform(-10, 10, 4)),
             A_EXTRA: bytes_n(), A_NORMAL: bytes_n(), A_LIGHT: bytes_n(), A_COLOR: bytes_n(), A_FLAGS: bytes_n()}
        cases.append((a, u))
    return cases


VERTEX_OUTPUTS = {  # name: float count
    "gl_Position": 4, "vTexCoord": None, "vColor": None, "vLight": 3, "vLayer": 1, "vFog": None, "vNormal": 3,
    "vPos": 3, "vWorldPos": 3, "vrgb0": 3, "vrgb1": 3, "vrgb2": 3, "vrgb3": 3, "vrgb4": 3, "vrgb5": 3,
}


def vertex_family(label):
    n = int(label[1:])
    if n in (8, 9, 10, 11, 12, 13, 14, 15):
        return vs_skinned, skinned_vertex_cases
    if n == 2 or 17 <= n <= 26 and n != 19:
        return vs_static, static_vertex_cases
    if 27 <= n <= 29:
        return vs_water, water_vertex_cases
    return vs_format0, format0_vertex_cases


# ---------------------------------------------------------------- fragment sources

FORMAT0_VARYINGS = [("vTexCoord", 4), ("vColor", 4), ("vLight", 3), ("vLayer", 1), ("vFog", 1), ("vNormal", 3), ("vPos", 3)]
SKINNED_VARYINGS = [("vTexCoord", 3), ("vLayer", 1), ("vFog", 1), ("vNormal", 3), ("vPos", 3), ("vWorldPos", 3)]
STATIC_VARYINGS = [("vTexCoord", 2), ("vColor", 3), ("vLight", 3), ("vLayer", 1), ("vFog", 1), ("vNormal", 3),
                   ("vPos", 3), ("vWorldPos", 3)]
WATER_VARYINGS = [("vPos", 3), ("vTexCoord", 2)] + [(f"vrgb{i}", 3) for i in range(6)] + [("vFog", 4)]
TYPES = {1: "float", 2: "vec2", 3: "vec3", 4: "vec4"}
SWIZZLE = {1: ".x", 2: ".xy", 3: ".xyz", 4: ""}


def pass_through(varyings):
    decl = "in vec4 pPos; " + " ".join(f"in vec4 p{i + 1};" for i in range(len(varyings)))
    outs = " ".join(f"out {TYPES[n]} {name};" for name, n in varyings)
    body = " ".join(f"{name} = p{i + 1}{SWIZZLE[n]};" for i, (name, n) in enumerate(varyings))
    return f"{decl} {outs} void main() {{ gl_Position = pPos; {body} }}"


class F:
    """One fragment case: varyings at the pixel (and their screen gradients), facing, uniforms."""

    def __init__(self, u, vary, front=True, grad=None):
        self.u, self.v, self.front, self.grad = u, vary, front, grad or {}


DISCARD = None


def fs_format0(label, f):
    u, v = f.u, f.v
    tc, col, light, layer, fog = v["vTexCoord"], v["vColor"], v["vLight"], v["vLayer"][0], v["vFog"][0]
    proj = lambda: tex0(tc[0] / tc[2], tc[1] / tc[3], layer)
    plain = lambda: tex0(tc[0], tc[1], layer)
    layer0 = lambda x, y: tex0(x, y, 0)

    def fog_to(c, colour, premultiplied):
        c = c.copy()
        c[:3] = mix(colour * (c[3] if premultiplied else 1), c[:3], fog)
        return c

    def end(c, discard=True):
        return DISCARD if discard and c[3] <= 0 else c

    if label == "F01":
        c = proj()
        c[:3] *= light
        return gamma(c)
    if label in ("F03", "F04"):
        c = fog_to(proj() * col, np.zeros(3), True)
        return end(gamma(c) if label == "F03" else c)
    if label in ("F05", "F06"):
        c = proj() * col
        n = normalize(v["vNormal"])
        pos = v["vPos"]
        l = u.ambient_of(n)
        if label == "F05":
            l = l + u.light_col[0, :3] * u.item_shadow_light(0, pos, n, lambert)
        else:
            l = l + u.light_col[0, :3] * u.get_light(0, pos, n, lambert)
        for i in (1, 2, 3):
            l = l + u.light_col[i, :3] * u.get_light(i, pos, n, lambert)
        c[:3] *= u.brightness_curve(l) * u.params[3]
        if label == "F05":
            c = fog_to(c, u.fog[:3], True)
        return end(c)
    if label == "F20":
        c = proj()
        c[:3] *= light
        return end(gamma(fog_to(c, np.zeros(3), True)))
    if label == "F25":
        c = proj()
        c[:3] = c[:3] ** (1 / 2.2) * light
        return end(gamma(fog_to(c, u.fog[:3], True)))
    if label == "F43":
        return end(gamma(fog_to(plain() * col, np.zeros(3), True)))
    if label == "F44":
        return end(gamma(fog_to(plain() * col, u.fog[:3], True)))
    if label == "F45":
        return fog_to(plain() * col, u.fog[:3], True)
    if label == "F46":
        return gamma(fog_to(np.array(col), np.ones(3), True))
    if label == "F47":
        return gamma(fog_to(plain() * col, np.zeros(3), True))
    if label == "F48":
        x = max(0.0, 1 - plain()[0] * col[0] * 8)
        return np.array([x, x, x, 1.0])
    if label in ("F49", "F50"):
        c = layer0(tc[0], tc[1]) * col
        c[:3] *= c[3]
        return gamma(c) if label == "F49" else c
    if label == "F51":
        c = np.append(layer0(tc[0], tc[1])[:3], 1.0)
        lum = np.dot(c[:3], [0.212671, 0.715160, 0.072169])
        tint = col[:3] * mix(c[:3], np.full(3, lum), u.params[0])
        c[:3] = mix(tint, c[:3], col[3])
        return c
    if label in ("F52", "F53"):
        w = [0.062418, 0.104560, 0.144962, 0.162716, 0.144962, 0.104560, 0.062418]
        c = np.array([0, 0, 0, 1.0])
        for k in range(-3, 4):
            dx, dy = (k / 1280, 0) if label == "F52" else (0, k / 720)
            c[:3] += w[k + 3] * sample_array(JOB_TEXTURES[label], 0, tc[0] + dx, tc[1] + dy, 0)[:3]
        return c
    if label == "F54":
        return gamma(plain() * col)
    if label == "F55":
        c = plain()
        c[:3] = c[:3] ** (1 / 2.2)
        return gamma(c * col)
    if label == "F56":
        y = tex0(tc[0], tc[1], 0)[0]
        cb, cr = sample_array(TEX1, 1, tc[0], tc[1], 0)[:2] - 0.5
        if u.params[2] > 0:
            rgb = np.array([y + 1.402 * cr, y - 0.3437 * cb - 0.7143 * cr, y + 1.772 * cb])
        else:
            y = (y - 1 / 15) * 1.1643
            rgb = np.array([y + 1.5958 * cr, y - 0.39173 * cb - 0.8129 * cr, y + 2.017 * cb])
        return np.append(np.maximum(rgb, 0) ** 2.2, 1.0)
    raise KeyError(label)


def format0_fragment_cases(label):
    cases = []
    for i in range(14):
        u = U()
        pos = rng.uniform(-300, 300, 3)
        n = normalize(rng.normal(size=3))
        place_lights(u, pos, n, point0=i % 3 != 2)
        if i % 3 == 2:
            n = light0_overhead(u, pos, n)
        place_shadow(u, i, pos + n * 16)
        u.params = np.array([rng.uniform(0, 1), 0, float(i % 2), rng.uniform(0.5, 3)])
        col = bytes_n()
        if i == 1:
            col[3] = 0.0  # no coverage: the sources with a discard drop it
        w = rng.uniform(0.3, 1.5, 2)
        xy = reach_out(rng.uniform(0.1, 0.9, 2), i) * w
        vary = {"vTexCoord": np.array([xy[0], xy[1], w[0], w[1]]), "vColor": np.array(col),
                "vLight": rng.uniform(0, 2, 3), "vLayer": [float(rng.integers(0, 3))],
                "vFog": [[0.0, 1.0, rng.uniform(0, 1)][i % 3]], "vNormal": n * rng.uniform(0.5, 2), "vPos": pos}
        if label in ("F48",):
            vary["vColor"][0] = [0.0, 0.02, 0.1, 0.5][i % 4]  # white, grey, black
        if label in ("F52", "F53", "F49", "F50", "F51", "F54", "F55", "F56", "F43", "F44", "F45", "F47"):
            vary["vTexCoord"] = np.array(list(reach_out(rng.uniform(0.1, 0.9, 2), i)) + [0, 0])
        if label in ("F52", "F53"):
            # Centred on texels 297 to 310 along the blur: each bright texel is read through
            # every weight by one case or another.
            along = (297 + i + 0.5) / (1280 if label == "F52" else 720)
            vary["vTexCoord"][int(label == "F53")] = along
        cases.append(F(u, vary, front=i % 4 != 3))
    return cases


def fs_skinned(label, f):
    u, v = f.u, f.v
    tc, pos, wp = v["vTexCoord"], v["vPos"], v["vWorldPos"]
    c = tex0(tc[0], tc[1], v["vLayer"][0])
    fog = v["vFog"][0]
    if label == "F10":
        return c
    if label == "F13":
        c[:3] *= 2
        return u.fog_mix(c, fog, True)
    rim = label in ("F16", "F17", "F18", "F19")
    shade = half_lambert if rim else lambert
    water_ambient = label in ("F07", "F08", "F09", "F14", "F16", "F17")
    shadowed = label not in ("F11", "F12", "F15")
    n = normalize(v["vNormal"])
    if label == "F09" and not f.front:
        n = -n
    if label == "F12":
        s = tex0(tc[0], tc[1], u.params[0])
        code, bits = s[3] * 255, int(u.params[3])
        if any(bits & (1 << j) and abs(8 + 16 * j - code) < 4 for j in range(10)):
            c[:3] = s[:3]
    if label == "F19":
        s = tex0(tc[0], tc[1], u.params[0])
        c[:3] = mix(c[:3], s[:3], tc[2] * s[3])
    l = u.ambient_of(n)
    if water_ambient and u.under_water(wp):
        l = l * WATER_TINT * 2
    if rim:
        r = max(0.0, 1 - np.dot(normalize(-pos), n))
        l = l * (1 + r * r * 0.5)
    l = l + u.light_col[0, :3] * (u.item_shadow_light(0, pos, n, shade) if shadowed else u.get_light(0, pos, n, shade))
    for i in (1, 2, 3):
        l = l + u.light_col[i, :3] * u.get_light(i, pos, n, shade)
    c[:3] *= u.brightness_curve(l) * 2
    vv = normalize(-pos)
    if label in ("F08", "F17"):
        o = u.environment(vv, n)
        c[:3] += o[:3] * fresnel(c[:3], vv, n, u.params[2]) * c[3]
        c[3] = 1.0
    if label == "F09":
        o = u.environment(vv, n)
        c[:3] *= 1 - c[3]
        c[:3] += o[:3] * fresnel(c[:3], vv, n, 0.0) * (c[3] * u.params[1])
        c[3] = 1 - c[3]
    if label in ("F15", "F18"):
        o = u.environment(vv, n)
        lum = np.dot(c[:3], [0.2126, 0.7152, 0.0722])
        t1 = mix(c[:3], o[:3] * 2, tc[2] * o[3])
        t2 = mix(c[:3], o[:3] * lum * u.params[1] * 2, c[3])
        c = np.append(mix(t1, t2, u.params[2]), 1.0)
    premultiplied = label != "F08"
    if water_ambient and u.under_water(wp):
        c = u.shade_uw(c, pos, wp, premultiplied)
    else:
        c = u.fog_mix(c, fog, premultiplied)
    if label == "F14" and c[3] <= 0:
        return DISCARD
    return c


# Decal cases by case number: the texel the lookup starts from and its share of the next one
# (in 1/256, the filter's own step) give the codes 11.5 and 12.5 around region 0 (8) and 148.5
# and 147.625 around region 9 (152): a region's centre and width are pinned to half a code.
DECAL_EDGES = {1: (1, 56 / 256, 0), 2: (1, 72 / 256, 0), 5: (3, 248 / 256, 9), 6: (3, 246 / 256, 9)}


def skinned_fragment_cases(label):
    cases = []
    for i in range(16):
        u = U()
        pos = place_point(u, i)
        n = normalize(rng.normal(size=3))
        if i in (4, 6, 10, 12):
            n = normalize(-pos)  # facing the eye: the fresnel base is 0 or just below
        place_lights(u, pos, n, point0=i % 3 != 2)
        if i % 3 == 2:
            n = light0_overhead(u, pos, n)
        place_shadow(u, i, pos + n * 16)
        wp = pos + u.view[:3, 3]
        u.params = np.array([3.0, rng.uniform(0, 2), rng.uniform(0, 1), float(rng.integers(0, 1024))])
        if i % 5 == 4:
            u.params[3] = 0.0
        texel = int(rng.integers(0, 8))
        tc = [(texel + 0.5) / 8, (rng.integers(0, 8) + 0.5) / 8, rng.uniform(0, 1)]
        if i == 7:
            tc[0] = 0.5 / 8  # alpha 0 in the decal layer's row: the discard case
        if i in DECAL_EDGES:
            # Between two texels of the decal layer: a code just inside or just outside a region.
            texel, share, region = DECAL_EDGES[i]
            tc[0] = (texel + 0.5 + share) / 8
            u.params[3] = float(int(u.params[3]) | 1 << region)
        tc = reach_out(tc, i, axes=(1,))  # along v only: the decal codes stay
        vary = {"vTexCoord": np.array(tc), "vLayer": [float(rng.integers(0, 4))], "vFog": [rng.uniform(0, 1)],
                "vNormal": n * rng.uniform(0.5, 2), "vPos": pos, "vWorldPos": wp}
        if i == 7:
            vary["vLayer"] = [3.0]
        if i in DECAL_EDGES:
            vary["vLayer"] = [float(i % 3)]  # not the decal layer: a region shown shows
        cases.append(F(u, vary, front=i % 2 == 0))
    return cases


def tangent_offset(f, n):
    """The screen-space tangent frame of the parallax sources from the varyings' gradients."""
    gp, gu = f.grad["vPos"], f.grad["vTexCoord"]
    dpx, dpy, dtx, dty = gp[0], gp[1], gu[0], gu[1]
    t = normalize(dty[1] * dpx - dtx[1] * dpy)
    b = normalize(dtx[0] * dpy - dty[0] * dpx)
    vv = normalize(-f.v["vPos"])
    e = np.array([np.dot(vv, t), np.dot(vv, b), np.dot(vv, -n)])
    return e[:2] / e[2]


def fs_static(label, f):
    u, v = f.u, f.v
    uv, layer, pos, wp, fog = v["vTexCoord"], v["vLayer"][0], v["vPos"], v["vWorldPos"], v["vFog"][0]
    light0, unshadowed = v["vLight"], v["vColor"]
    n = normalize(v["vNormal"])
    vv = normalize(-pos)
    pr, t = u.params, u.model[3, 0]
    if label == "F02":
        return tex0(uv[0], uv[1], layer)
    if label == "F27":
        c = tex0(uv[0], uv[1], layer)
        c[:3] *= light0
        return u.fog_mix(c, fog, True)
    if label == "F32":
        tc = wp / 2048
        off = n * (t * 0.025)
        q = (noise(tc + off) + noise((tc + off) * 2) + noise(tc * 0.25 + off)) / 2.5
        q = max(q * q, 1e-6)
        c = tex0(uv[0], uv[1], layer, unit=4)
        glow = (np.array([0.4, 0.14, 0.02]) / q) ** 4
        c[:3] *= (light0 + unshadowed) * 2
        c[:3] += glow * (1 - c[3])
        c[3] = 1.0
        return u.fog_mix(c, fog, False)
    if label == "F36":
        tc = wp / 1024 * pr[0] + n * t * pr[2]
        h0, h1, h2 = noise(tc), noise(tc + v3(1 / 128, 0, 0)), noise(tc + v3(0, 1 / 128, 0))
        d = normalize(np.cross(v3(1, h1 - h0, 0), v3(0, h2 - h0, 1)))[[0, 2]] * pr[1]
        c = tex0(uv[0] + d[0], uv[1] + d[1], layer, unit=4)
        c[:3] *= (light0 + unshadowed) * 2
        return u.fog_mix(c, fog, True)
    wrap_texture = label in ("F30", "F31")
    if label in ("F33", "F34"):
        off = tangent_offset(f, n) * 0.04
        phase = (t + pr[3]) * pr[2]
        a1 = math.sin(2 * phase) * 0.5 + 0.5
        a2 = math.sin(phase)
        s = (a1 + a2) * math.sin(a1) * pr[1]
        q = uv * 2 - 1
        wgt = max(0.0, 1 - np.dot(q, q) ** 2)
        top = (q * (1 - wgt * math.sin(phase / 3) * pr[1] * 0.25)) * 0.5 + 0.5 if label == "F33" else uv
        q = (q * (1 - wgt * s)) * 0.5 + 0.5
        c = tex0(top[0], top[1], layer, unit=4)
        c[:3] += tex0(q[0] - off[0], q[1] - off[1], pr[0], unit=4)[:3] * (1 - c[3])
    elif label == "F37":
        off = tangent_offset(f, n) * pr[1]
        c = tex0(uv[0], uv[1], layer)
        c[:3] += tex0(uv[0] - off[0], uv[1] - off[1], pr[0], unit=4)[:3] * (1 - c[3])
    elif label == "F38":
        a = tex0(uv[0], uv[1], layer, unit=4)
        b = tex0(uv[0], uv[1], pr[0], unit=4)
        m = tex0(wp[0] * pr[2], wp[2] * pr[2], pr[1], unit=4)[3]
        c = mix(a, b, m)
    else:
        c = tex0(uv[0], uv[1], layer, unit=4 if wrap_texture else 0)
    if label in ("F23", "F24") and c[3] <= 0:
        return DISCARD
    if label in ("F28", "F29") and c[3] <= pr[0]:
        return DISCARD
    if label in ("F29", "F30", "F35") and not f.front:
        n = -n
    if label in ("F21", "F22", "F23", "F38"):
        c[:3] *= u.contact_ao(pos, n)
    if label in ("F24", "F31"):
        light = light0 + unshadowed
    else:
        light = light0 * u.room_shadow_light(0, pos) + unshadowed
        for i in (1, 2, 3):
            light = light + u.light_col[i, :3] * u.get_light(i, pos, n, lambert)
    c[:3] *= u.brightness_curve(light) * 2
    if label == "F26":
        o = u.environment(vv, n)
        c[:3] += o[:3] * fresnel(c[:3], vv, n, pr[2]) * c[3]
        c[3] = 1.0
    if label == "F35":
        o = u.environment(vv, n)
        c[:3] *= 1 - c[3]
        c[:3] += o[:3] * fresnel(c[:3], vv, n, 0.0) * (c[3] * pr[1])
        c[3] = 1 - c[3]
    water = label in ("F22", "F23", "F26", "F28", "F29", "F33", "F34", "F35", "F37", "F38")
    premultiplied = label in ("F21", "F22", "F23", "F24", "F30", "F31", "F35", "F38", "F39")
    if water and u.under_water(wp):
        return u.shade_uw(c, pos, wp, premultiplied)
    return u.fog_mix(c, fog, premultiplied)


def static_fragment_cases(label):
    cases = []
    for i in range(16):
        u = U()
        pos = place_point(u, i)
        n = normalize(rng.normal(size=3))
        if i in (5, 9, 13):
            n = normalize(-pos)  # facing the eye
        place_lights(u, pos, n)
        place_shadow(u, i, pos)
        place_contacts(u, pos, n, far=i % 4 == 2, near=i % 4 == 0)
        # Light 0 straight above, at a slant or level: the penumbra's range (the partly shadowed
        # cases mostly straight above); in the odd cases from that direction (w = 0), in the
        # others a point light 300 away in it.
        height = [-1, -0.5, 0.1][(i // 3) % 3] if i % 3 != 2 else [-1, -1, -0.5][(i // 3) % 3]
        towards = normalize(v3(0.3, height, 0.2))
        u.light_pos[0] = np.append(towards, 0.0) if i % 2 else np.append(pos + towards * 300, 1.0)
        wp = pos + u.view[:3, 3]
        u.params = np.array([float(rng.integers(0, 4)), rng.uniform(0, 2), rng.uniform(0, 1), rng.uniform(0, 3)])
        texel = int(rng.integers(0, 8))
        uv = np.array([(texel + 0.5) / 8, (rng.integers(0, 8) + 0.5) / 8])
        layer = float(rng.integers(0, 4))
        if label in ("F28", "F29"):
            u.params[0] = [0.5, 0.0, 0.2][i % 3]
            layer = 3.0
        if label in ("F23", "F24") and i % 3 == 0:
            layer, uv[0] = 3.0, 0.5 / 8  # no texel: discarded
        if label in ("F30", "F31", "F36", "F38"):
            uv = uv + rng.integers(-2, 3, 2)  # repeats
        if label == "F32":
            u.model[3, 0] = rng.uniform(0, 100)
            layer = 3.0
            uv[0] = [0.5, 5.5, 6.5][i % 3] / 8  # coverage one half, whole
            if i in (0, 3):
                # All three lookups on the zero plane: q = 0, an opaque texel.
                wp = v3(0, rng.uniform(-3000, 3000), rng.uniform(-3000, 3000))
                u.model[3, 0] = 0.0
                uv[0] = 6.5 / 8
        if label == "F36":
            u.params[0] = rng.uniform(0.2, 3)
        if label == "F38":
            u.params[2] = rng.uniform(0.0005, 0.002)
        vary = {"vTexCoord": reach_out(uv, i, axes=(1,)), "vColor": rng.uniform(0, 0.5, 3),
                "vLight": rng.uniform(0, 0.8, 3), "vLayer": [layer],
                "vFog": [rng.uniform(0, 1)], "vNormal": n * rng.uniform(0.5, 2), "vPos": pos, "vWorldPos": wp}
        grad = None
        if label in ("F33", "F34", "F37"):
            vary["vTexCoord"] = reach_out(rng.uniform(0.3, 0.7, 2), i)
            # A surface across the screen: position and coordinates change along x and y.
            grad = {"vPos": [rng.normal(size=3) * 2, rng.normal(size=3) * 2],
                    "vTexCoord": [np.array([0.01, 0.002]), np.array([-0.003, 0.012])]}
            if i % 2:
                grad["vTexCoord"] = [np.array([0.0, 0.015]), np.array([0.011, 0.001])]
        cases.append(F(u, vary, front=i % 4 < 2, grad=grad))
    return cases


def fs_water(label, f):
    u, v = f.u, f.v
    if label == "F41":
        return np.append(mix(np.ones(3), WATER_TINT, min(max(math.sqrt(np.linalg.norm(v["vPos"]) / 2048), 0), 2)), 1)
    if label == "F42":
        c = np.array(v["vFog"], dtype=float)
        c[:3] *= c[3]
        return c
    uv = v["vTexCoord"]
    t = u.model[3, 0] * 0.1
    hc = noise(v3(uv[0], uv[1], t))
    hx = noise(v3(uv[0] + 1 / 128, uv[1], t)) - hc
    hy = noise(v3(uv[0], uv[1] + 1 / 128, t)) - hc
    n = -normalize(np.cross(v3(0, hy / 16, 1 / 128), v3(1 / 128, hx / 16, 0)))
    if not f.front:
        n = -n
    vv = normalize(-v["vPos"])
    ndotv = max(0.0, np.dot(n, -vv))
    r = normalize(reflect(-vv, n))
    rgb = [v[f"vrgb{i}"] for i in range(6)]
    ref = (r[0] ** 2 * (rgb[0] if r[0] >= 0 else rgb[1]) + r[1] ** 2 * (rgb[2] if r[1] >= 0 else rgb[3]) +
           r[2] ** 2 * (rgb[4] if r[2] >= 0 else rgb[5]))
    fd = 0.04 + 0.96 * max(1 - ndotv, 0.0) ** 3
    return np.append(ref * fd * 2, 0.0)


def water_fragment_cases(label):
    cases = []
    for i in range(14):
        u = U()
        pos = normalize(rng.normal(size=3)) * rng.uniform(100, 6000)
        uv = rng.uniform(-3, 3, 2)
        if i % 2 == 0:
            # Seen straight along the surface's normal: 1 - N.V is 0 or rounds below.
            t = u.model[3, 0] * 0.1
            hc = noise(v3(uv[0], uv[1], t))
            hx = noise(v3(uv[0] + 1 / 128, uv[1], t)) - hc
            hy = noise(v3(uv[0], uv[1] + 1 / 128, t)) - hc
            pos = normalize(np.cross(v3(0, hy / 16, 1 / 128), v3(1 / 128, hx / 16, 0))) * -rng.uniform(300, 900)
        vary = {"vPos": pos, "vTexCoord": uv, "vFog": np.append(rng.uniform(0, 1, 3), rng.uniform(0, 1))}
        for k in range(6):
            vary[f"vrgb{k}"] = rng.uniform(0, 1, 3)
        cases.append(F(u, vary, front=i % 2 == 0))
    return cases


def fragment_family(label):
    n = int(label[1:])
    if 7 <= n <= 19:
        return fs_skinned, skinned_fragment_cases, SKINNED_VARYINGS
    if n == 2 or 21 <= n <= 39 and n != 25:
        return fs_static, static_fragment_cases, STATIC_VARYINGS
    if 40 <= n <= 42:
        return fs_water, water_fragment_cases, WATER_VARYINGS
    return fs_format0, format0_fragment_cases, FORMAT0_VARYINGS


# ---------------------------------------------------------------- jobs and comparison

def fmt(values):
    return " ".join(map(repr, np.asarray(values, dtype=float).reshape(-1).tolist()))


CORNERS = [(-1, -1), (3, -1), (-1, 3)]  # counter-clockwise: front-facing; pixel offsets below
OFFSETS = [(-0.5, -0.5), (1.5, -0.5), (-0.5, 1.5)]


def vertex_job(label):
    model, make = vertex_family(label)
    cases = make(label)
    cases = [({k: np.array(v, dtype=float) for k, v in a.items()}, u) for a, u in cases]
    outputs = [model(label, a, u) for a, u in cases]
    names = list(outputs[0].keys())
    sizes = [len(np.atleast_1d(outputs[0][k])) for k in names]
    lines = [f"vs {label} {sum(sizes)} " + " ".join(names)]
    for a, u in cases:
        lines += u.lines()
        for loc in range(8):
            lines.append(f"a {loc} " + fmt(list(a.get(loc, [0, 0, 0, 0])) + [0] * (4 - len(a.get(loc, [0] * 4)))))
        lines.append("draw")
    lines.append("end")
    want = [np.concatenate([np.atleast_1d(np.asarray(o[k], dtype=float)) for k in names]) for o in outputs]
    positions = np.concatenate([np.full(n, k in POSITION_OUTPUTS) for k, n in zip(names, sizes)])
    return lines, want, positions


def fragment_job(label):
    model, make, varyings = fragment_family(label)
    cases = make(label)
    lines = [texture_line(0, "array", JOB_TEXTURES[label], WRAPS[0])] if label in JOB_TEXTURES else []
    lines.append(f"fs {label} " + pass_through(varyings))
    want = []
    for f in cases:
        lines += f.u.lines()
        order = [0, 1, 2] if f.front else [0, 2, 1]
        corners = [CORNERS[i] for i in order]
        offsets = [OFFSETS[i] for i in order]
        lines.append("a 0 " + fmt(sum(([x, y, 0, 1] for x, y in corners), [])))
        for loc, (name, size) in enumerate(varyings, start=1):
            per_vertex = []
            for dx, dy in offsets:
                value = np.atleast_1d(np.asarray(f.v[name], dtype=float)).copy()
                if name in f.grad:
                    value = value + f.grad[name][0] * dx + f.grad[name][1] * dy
                per_vertex += list(value) + [0] * (4 - size)
            lines.append(f"a {loc} " + fmt(per_vertex))
        lines.append("draw")
        want.append(model(label, f))
    lines.append("end")
    if label in JOB_TEXTURES:
        lines.append(texture_line(0, "array", TEX0, WRAPS[0]))
    return lines, want


# Positions run into the thousands (up to about 40,000, where a float's step is 0.004), and a
# relative bound there would pass a sway of a few units: their bound is capped at an absolute
# one. Small positions (the screen corners of V37 and V38, in [-1, 1]) keep the relative one.
POSITION_OUTPUTS = ("gl_Position", "vPos", "vWorldPos")
POSITION_TOLERANCE = 0.05


def close(got, want, tolerance, positions=None):
    """positions: a mask of the values whose bound is capped at POSITION_TOLERANCE."""
    if want is DISCARD:
        return all(abs(g + 7) < 1e-6 for g in got)
    want = np.asarray(want, dtype=float)
    bound = tolerance * (1 + np.abs(want))
    if positions is not None:
        bound = np.where(positions, np.minimum(bound, POSITION_TOLERANCE), bound)
    return bool(np.all(np.isfinite(got)) and np.all(np.abs(got - want) <= bound))


def finished_jobs(results):
    """Jobs whose results the runner wrote (it writes them out job by job)."""
    try:
        with open(results) as f:
            return sum(line.startswith("job ") for line in f)
    except OSError:
        return 0


def main():
    args = sys.argv[1:]
    if not args:
        print(__doc__)
        return 2
    runner = args[0]
    only = None
    keep = None
    launcher = ["wine"]  # run by hand: plain Wine
    if "--launcher" in args:
        under_wine = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "under-wine")
        launcher = [under_wine, args[args.index("--launcher") + 1]]
    if "--only" in args:
        only = set(args[args.index("--only") + 1].split(","))
    if "--keep" in args:
        keep = args[args.index("--keep") + 1]
    labels = sorted({v for v, _ in PROGRAMS} | {f for _, f in PROGRAMS})
    if only:
        labels = [l for l in labels if l in only]
    lines = texture_lines()
    expected = {}
    positions = {}
    for label in labels:
        if label[0] == "V":
            job, want, positions[label] = vertex_job(label)
        else:
            job, want = fragment_job(label)
        lines += job
        expected[label] = want
    work = keep or tempfile.mkdtemp(prefix="vesk-shaders.", dir=os.environ.get("VESK_SCRATCH"))
    jobs, results = os.path.join(work, "jobs.txt"), os.path.join(work, "results.txt")
    with open(jobs, "w") as f:
        f.write("\n".join(lines) + "\n")
    run = subprocess.run(launcher + [runner, jobs, results], capture_output=True, text=True, timeout=900)
    if run.returncode != 0:
        print(run.stdout, run.stderr)
        print(f"runner failed with {run.returncode}, with the results of {finished_jobs(results)} of {len(labels)} jobs written")
        return 1
    got = {}
    current = None
    with open(results) as f:
        for line in f:
            if line.startswith("job "):
                current = line.split()[1]
                got[current] = []
            else:
                got[current].append(np.array([float(x) for x in line.split()]))
    failed = set()
    tolerance = 3e-3
    for label in labels:
        rows = got.get(label)
        if rows is None or len(rows) != len(expected[label]):
            print(f"{label}: {0 if rows is None else len(rows)} results for {len(expected[label])} cases")
            failed.add(label)
            continue
        for i, (g, w) in enumerate(zip(rows, expected[label])):
            if not close(g, w, tolerance, positions.get(label)):
                print(f"{label} case {i}: got {fmt(g)} want {'discard' if w is DISCARD else fmt(w)}")
                failed.add(label)
        print(f"{label}: {len(rows)} cases {'FAILED' if label in failed else 'ok'}")
    covered = [n for n, (v, f) in enumerate(PROGRAMS) if v in labels and f in labels and not {v, f} & failed]
    print(f"programs checked through both sources: {len(covered)} of {len(PROGRAMS)}: {covered}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
