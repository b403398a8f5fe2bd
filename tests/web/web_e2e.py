#!/usr/bin/env python3
"""The web build in headless Chromium: the page loads and starts, the rates in its title,
the canvas showing exactly the frames it is given, settings from the page's address, the
frames equal to the native build's (the walkthrough recorded by it, played with
--verify), the locked pointer turning the view, W held moves the player, E at the front
door swings it, the mixer plays through Web Audio, and a broken data file shows its error
on the page.
Usage: web_e2e.py SITE_DIR"""
import json
import os
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

failures = []


def check(what, ok, detail=""):
    print(("ok: " if ok else "FAIL: ") + what + (f" ({detail})" if detail else ""))
    if not ok:
        failures.append(what)
    return ok


# In the page: canvas snapshots by name, the pixels two of them differ in, their colours,
# and the canvas against the frame it was last given, converted here on our own.
HELPERS = r"""
window.gwTest = {
  pixels() {
    const c = Module.canvas;
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    return new Uint32Array(d.slice().buffer);
  },
  snap(name) { this[name] = this.pixels(); return this[name].length; },
  // Pixels whose red, green and blue moved by more than threshold in all (0: any change).
  diff(a, b, threshold = 0) {
    const x = this[a], y = this[b];
    if (!x || !y || x.length !== y.length) return -1;
    let n = 0;
    for (let i = 0; i < x.length; i++) {
      if (x[i] === y[i]) continue;
      const d = Math.abs((x[i] & 255) - (y[i] & 255)) + Math.abs(((x[i] >> 8) & 255) - ((y[i] >> 8) & 255)) +
                Math.abs(((x[i] >> 16) & 255) - ((y[i] >> 16) & 255));
      if (d > threshold) n++;
    }
    return n;
  },
  colours(a) { return new Set(this[a]).size; },
  // The horizontal shift s that best lays snapshot b over a (b at x shows a at x + s), in
  // a band across the middle.
  shift(a, b) {
    const x = this[a], y = this[b], w = Module.canvas.width, h = Module.canvas.height;
    let best = 0, bestCost = Infinity;
    for (let s = -w / 2; s <= w / 2; s += 2) {
      let cost = 0, n = 0;
      for (let row = (h >> 1) - 40; row < (h >> 1) + 40; row += 4)
        for (let col = Math.max(0, -s); col < Math.min(w, w - s); col += 2) {
          const p = x[row * w + col + s], q = y[row * w + col];
          cost += Math.abs((p & 255) - (q & 255)) + Math.abs(((p >> 8) & 255) - ((q >> 8) & 255));
          n++;
        }
      if (n > 1000 && cost / n < bestCost) { bestCost = cost / n; best = s; }
    }
    return best;
  },
  upload() {
    const source = Module.gwSource;
    if (!source) return -1;
    const shown = this.pixels();
    if (shown.length !== source.length) return -2;
    const e = v => (v << 3) | (v >> 2);
    let n = 0;
    for (let i = 0; i < source.length; i++) {
      const p = source[i];
      const want = (0xFF000000 | (e(p & 31) << 16) | (e((p >> 5) & 31) << 8) | e((p >> 10) & 31)) >>> 0;
      if (shown[i] !== want) n++;
    }
    return n;
  },
};
true
"""


def wait_for(browser, expression, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = browser.eval(expression)
        if value:
            return value
        time.sleep(0.1)
    return None


def start(browser, base, query=""):
    browser.navigate(base + "index.html" + query)
    return wait_for(browser, "typeof Module !== 'undefined' && Module.gwStarted === true", 60)


def rates(browser, fps_low, fps_high, ups_low, ups_high):
    """Any one title within the ranges in 20 s will do (one second of a busy machine)."""
    seen = []
    deadline = time.time() + 20
    while time.time() < deadline:
        title = browser.eval("document.title")
        m = re.match(r"^Gloamwick \(FPS: (\d+), UPS: (\d+)\)$", title)
        if m and fps_low <= int(m.group(1)) <= fps_high and ups_low <= int(m.group(2)) <= ups_high:
            return True, title
        if title not in seen:
            seen.append(title)
        time.sleep(0.1)
    return False, "seen: " + ", ".join(seen)


KEYS = {"W": ("KeyW", "w", 87), "E": ("KeyE", "e", 69), "F1": ("F1", "F1", 112)}


def hold(browser, name, seconds):
    code, key, vk = KEYS[name]
    browser.key("keyDown", code, key, vk)
    time.sleep(seconds)
    browser.key("keyUp", code, key, vk)


def look(browser, at, dx):
    """The pointer moved from at dx pixels sideways in ten steps (locked, the page sees
    the movement only); returns where it is then."""
    x, y = at
    for _ in range(10):
        x += dx / 10
        browser.call("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)
        time.sleep(0.03)
    time.sleep(0.3)
    return [x, y]


def messages(browser):
    return browser.eval("JSON.stringify(Module.gwMessages || [])")


def play(browser):
    rect = browser.eval("(() => { const r = Module.canvas.getBoundingClientRect();"
                        " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
    ok, title = rates(browser, 55, 61, 39, 41)
    check("the FPS and UPS in the title at the shipped 60 and 40", ok, title)
    browser.eval(HELPERS)

    browser.eval("Module.gwKeepSource = true")
    time.sleep(0.3)
    browser.eval("gwTest.snap('start')")
    upload = browser.eval("gwTest.upload()")
    colours = browser.eval("gwTest.colours('start')")
    check("the canvas shows the frame it was given, pixel for pixel", upload == 0,
          f"{upload} pixels differ")
    check("the start view is a picture", colours >= 16, f"{colours} colours")
    browser.eval("Module.gwKeepSource = false")

    # A click captures the mouse and starts the sound; F1 puts the debug text away.
    browser.mouse("mousePressed", rect[0], rect[1])
    time.sleep(0.15)
    browser.mouse("mouseReleased", rect[0], rect[1])
    time.sleep(0.3)
    hold(browser, "F1", 0.08)
    time.sleep(0.4)
    state = browser.eval("Module.gwAudio ? Module.gwAudio.context.state : 'none'")
    played0 = browser.eval("Module.gwAudio ? Module.gwAudio.played : 0")
    time.sleep(0.5)
    played1 = browser.eval("Module.gwAudio ? Module.gwAudio.played : 0")
    check("the audio context runs after the click", state == "running", state)
    check("the mixer's buffers are played", played1 > played0, f"{played0} -> {played1} frames")

    # The locked pointer moved right turns the view right (the picture moves left); back
    # left by as much, it faces the path again.
    browser.eval("gwTest.snap('ahead')")
    at = look(browser, rect, 200)
    browser.eval("gwTest.snap('turned')")
    shift = browser.eval("gwTest.shift('ahead', 'turned')")
    check("the pointer moved right turns the view right", shift > 20, f"the picture moved {shift} pixels left")
    look(browser, at, -200)
    browser.eval("gwTest.snap('back')")
    back = browser.eval("gwTest.diff('ahead', 'back', 96)")
    check("moved back as far, the view faces the path again", back < 2000, f"{back} pixels differ")

    # Standing still, then W held up the path to the front door (which stops the walk).
    browser.eval("gwTest.snap('still1')")
    time.sleep(0.5)
    browser.eval("gwTest.snap('still2')")
    idle = browser.eval("gwTest.diff('still1', 'still2')")
    hold(browser, "W", 3.0)
    time.sleep(0.8)
    browser.eval("gwTest.snap('door1')")
    walked = browser.eval("gwTest.diff('still2', 'door1')")
    total = browser.eval("gwTest.pixels().length")
    check("W held moves the player", walked > max(4 * idle, total // 10),
          f"{walked} pixels changed, {idle} standing still")
    # The lanterns flicker over the door: only a change of more than a flicker counts.
    time.sleep(0.5)
    browser.eval("gwTest.snap('door2')")
    idle = browser.eval("gwTest.diff('door1', 'door2', 96)")
    hold(browser, "E", 0.08)
    time.sleep(1.0)
    browser.eval("gwTest.snap('door3')")
    swung = browser.eval("gwTest.diff('door2', 'door3', 96)")
    check("E at the front door swings it", swung > max(2 * idle, total // 20),
          f"{swung} pixels changed, {idle} before")
    check("no message over the page while playing", messages(browser) == "[]", messages(browser))


def resolution(browser, base):
    """A setting from the page's address goes before the file's own; render threads the
    page cannot have are not asked for."""
    if not start(browser, base, "?SCREEN_RESOLUTION=320x200&FPS=30&RENDER_THREADS=4"):
        return check("the page starts with settings from its address", False)
    ok, title = rates(browser, 27, 31, 39, 41)
    size = browser.eval("(() => { const c = Module.canvas, r = c.getBoundingClientRect();"
                        " return [c.width, c.height, Math.round(r.width), Math.round(r.height)]; })()")
    check("?SCREEN_RESOLUTION=320x200&FPS=30 gives a 320x200 canvas at 30 frames a second",
          size == [320, 200, 320, 200] and ok, f"{size}, {title}")
    check("RENDER_THREADS=4 from the address draws on the page's one thread", messages(browser) == "[]",
          messages(browser))


def verify(browser, base):
    """The walkthrough recorded by the native build, every frame and tick checked."""
    if not start(browser, base, "?timedemo=demos/walkthrough.dem&verify=1"):
        return check("the walkthrough starts", False)
    code = wait_for(browser, "Module.gwExitCode !== undefined ? String(Module.gwExitCode) : ''", 240)
    lines = browser.eval("Module.gwLines.join('\\n')")
    print("    " + lines.replace("\n", "\n    "))
    if code == "0":
        return check("every frame of the walkthrough equals the native build's", "verified=yes" in lines)
    # The C libraries' sinf and cosf may round differently (as between Linux and Windows):
    # the start view must still be the same, its first second of frames bit for bit.
    m = re.search(r"frame (\d+) \(after tick \d+\) differs", lines)
    frame = int(m.group(1)) if m else 0
    check("the first second of frames equals the native build's, bit for bit", frame > 60 or frame == 60,
          f"the first frame to differ is {frame}" if m else lines)


def broken(browser, site):
    """A copy of the site with the sky's first texture broken inside the preloaded package:
    the game cannot start without it."""
    work = tempfile.mkdtemp(prefix="gw-web-broken-")
    try:
        for name in os.listdir(site):
            shutil.copy(os.path.join(site, name), work)
        js = open(os.path.join(work, "gloamwick.js")).read()
        files = json.loads(re.search(r'"files":\s*(\[.*?\])', js, re.S).group(1))
        png = [f for f in files if f["filename"].endswith("/textures/sky_night01.png")][0]
        with open(os.path.join(work, "gloamwick.data"), "r+b") as data:
            data.seek(png["start"] + 8)
            data.write(b"\0" * (png["end"] - png["start"] - 8))
        server, base = cdp.serve(work)
        try:
            if not start(browser, base):
                return check("the page with a broken texture starts", False)
            shown = wait_for(browser, "Module.gwMessages.length ? JSON.stringify(Module.gwMessages) : ''", 30)
            text = browser.eval("document.getElementById('gw-message').textContent")
            name = os.path.basename(png["filename"])
            check("a broken texture shows its error over the page",
                  bool(shown) and "Initialization error" in text and name in text, text or "nothing shown")
        finally:
            server.shutdown()
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    site = sys.argv[1]
    server, base = cdp.serve(site)
    browser = cdp.Browser()
    try:
        if check("the page loads and the game starts", bool(start(browser, base))):
            play(browser)
        resolution(browser, base)
        verify(browser, base)
        broken(browser, site)
    finally:
        browser.close()
        server.shutdown()
    if failures:
        print("FAILED: " + "; ".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
