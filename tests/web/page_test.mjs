// The pages of `engrave web` in headless Chromium: pictures read back from the page's canvas
// equal `engrave render --steps K` pixel for pixel, the controls do and say what they should,
// and a corrupt embedded file shows the reason in the page.
// Usage: node page_test.mjs CHROMIUM ENGRAVE FILM.enr WORK_FOLDER
// Exits 0 when every check passes, 1 on a failure, 77 (skipped) without a player or browser.
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { Browser } from "./cdp.mjs";

const [chromium, engrave, film, work] = process.argv.slice(2);
// The film's whole figure and its control marks (which do not scale) in the picture.
const Size = "760x440", Scale = "1";
const [Width, Height] = Size.split("x").map(Number);
let failures = 0;

function check(ok, what) {
  console.log((ok ? "ok   " : "FAIL ") + what);
  if (!ok) failures++;
}

if (!existsSync(chromium)) {
  console.log("SKIP: no Chromium at " + chromium + " (install Debian's 'chromium')");
  process.exit(77);
}
mkdirSync(work, { recursive: true });
const pagePath = join(work, "film.html");
const made = spawnSync(engrave, ["web", film, "-o", pagePath, "--size", Size,
                                 "--scale", Scale, "--layers", "3"],
                       { encoding: "utf8" });
if (made.status !== 0 && /built without the web player/.test(made.stderr)) {
  console.log("SKIP: " + made.stderr.trim());
  process.exit(77);
}
if (made.status !== 0) throw new Error("engrave web failed: " + made.stderr);

// `engrave render` of the film after `steps` playback steps, as base64 PNG.
function rendered(steps, extra = []) {
  const out = join(work, "render.png");
  execFileSync(engrave, ["render", film, "-o", out, "--size", Size, "--scale", Scale,
                         "--steps", String(steps),
                         ...extra]);
  return readFileSync(out).toString("base64");
}

// How many pixels of the page's canvas differ from the PNG, decoded by the browser as stored.
const comparePixels = `async (png) => {
  const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
  const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }),
      { colorSpaceConversion: "none", premultiplyAlpha: "none" });
  const off = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
  off.drawImage(bitmap, 0, 0);
  const picture = document.getElementById("picture");
  if (picture.width !== bitmap.width || picture.height !== bitmap.height) return -1;
  const want = off.getImageData(0, 0, bitmap.width, bitmap.height).data;
  const got = picture.getContext("2d").getImageData(0, 0, bitmap.width, bitmap.height).data;
  let differ = 0;
  for (let i = 0; i < want.length; i += 4)
    if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2]) ++differ;
  return differ;
}`;

async function differing(page, png) { return page.evaluate(`(${comparePixels})("${png}")`); }
const text = (page, id) => page.evaluate(`document.getElementById("${id}").textContent`);

const browser = new Browser(chromium);
try {
  const page = await browser.open(pathToFileURL(pagePath).href);
  await page.evaluate("window.enrPlayer.ready");
  const config = await page.evaluate("window.enrPlayer.config");
  check(await page.evaluate("window.enrPlayer.error") === null, "the film loads");

  // Playing when opened: the button offers Pause and the frame moves on by itself.
  check(await text(page, "play") === "Pause", "the page starts playing (button says Pause)");
  const before = await text(page, "frame");
  await page.evaluate("new Promise((r) => setTimeout(r, 20 * window.enrPlayer.config.tick))");
  check(await text(page, "frame") !== before, "the frame advances while playing");

  // The page starts anti-aliased. Its pictures are not compared with engrave render
  // --antialias: the smooth canvas's edges shift by a level between optimisation levels.
  check(/, anti-aliased,/.test(await text(page, "status")), "the status says anti-aliased");
  await page.evaluate(`window.enrPlayer.seekSteps(${config.first})`);
  check(await differing(page, rendered(config.first, ["--layers", "3"])) > 0,
        "anti-aliased differs from aliased");

  // Aliased pictures at playback positions before, at the start of, inside and past the loop.
  await page.evaluate(`document.getElementById("smooth").click()`);
  check(/, aliased,/.test(await text(page, "status")), "the status says aliased");
  for (const steps of [0, 1, config.first, config.first + config.length - 1,
                       config.first + config.length + 2]) {
    await page.evaluate(`window.enrPlayer.seekSteps(${steps})`);
    check(await differing(page, rendered(steps, ["--layers", "3"])) === 0,
          `after ${steps} steps the canvas equals engrave render --steps ${steps}`);
  }

  await page.evaluate(`window.enrPlayer.seekSteps(${config.first})`);
  check(await differing(page, rendered(config.first + Math.floor(config.length / 2),
                                       ["--layers", "3"])) > 0,
        "the comparison tells a different frame apart");

  // The scrubber: frame i of the loop is the playback after first + i steps.
  const i = Math.floor(config.length / 2);
  await page.evaluate(`(() => { const s = document.getElementById("scrub");
    s.value = ${i}; s.dispatchEvent(new Event("input")); })()`);
  check(await text(page, "frame") === `frame ${i + 1} of ${config.length}`,
        "the scrubber's frame is named");
  check(await text(page, "play") === "Play", "scrubbing pauses");
  check(await differing(page, rendered(config.first + i, ["--layers", "3"])) === 0,
        "the scrubbed frame equals engrave render at first + i steps");

  // Space toggles playing, once also when it reaches the focused button or box; the button too.
  await page.press(" ", "Space", 32);
  check(await text(page, "play") === "Pause", "space plays");
  for (const id of ["play", "marks"]) {
    await page.evaluate(`document.getElementById("${id}").focus()`);
    await page.press(" ", "Space", 32);
    check(await text(page, "play") === "Play" && /marks off/.test(await text(page, "status")),
          `space on the focused ${id} pauses and does nothing else`);
    await page.press(" ", "Space", 32);
  }
  await page.evaluate(`document.getElementById("play").click()`);
  check(await text(page, "play") === "Play", "the button pauses");

  // Layers, marks and speed repaint and say so.
  await page.evaluate(`window.enrPlayer.seekSteps(${config.first + i})`);
  await page.evaluate(`(() => { const l = document.getElementById("layers");
    l.value = "8"; l.dispatchEvent(new Event("change")); })()`);
  check(/^8 layers, marks off/.test(await text(page, "status")), "the status says 8 layers");
  check(await differing(page, rendered(config.first + i, ["--layers", "8"])) === 0,
        "8 layers paint as engrave render --layers 8");
  check(await differing(page, rendered(config.first + i, ["--layers", "3"])) > 0,
        "8 layers differ from 3");
  await page.evaluate(`document.getElementById("marks").click()`);
  check(/marks on/.test(await text(page, "status")), "the status says marks on");
  check(await differing(page, rendered(config.first + i, ["--layers", "8", "--marks"])) === 0,
        "marks paint as engrave render --marks");
  check(await differing(page, rendered(config.first + i, ["--layers", "8"])) > 0,
        "the marks show");
  await page.evaluate(`(() => { const s = document.getElementById("speed");
    s.value = "2"; s.dispatchEvent(new Event("change")); })()`);
  check(/, 2×$/.test(await text(page, "status")), "the status says speed 2×");

  // Corrupt embedded files: the page says what is wrong instead of showing a blank canvas.
  const html = readFileSync(pagePath, "utf8");
  const bytes = readFileSync(film);
  const badIndex = Buffer.from(bytes);
  const nc = badIndex.readUInt16LE(0);
  badIndex.writeUInt16LE(nc, 8 + 12 * nc + 4);  // the first curve's first disc
  const corrupt = [
    { bytes: bytes.subarray(0, 30), says: "file ends at byte 30 inside circle record" },
    { bytes: badIndex, says: `names circle ${nc}, but the file has ${nc} circles` },
  ];
  for (const { bytes: b, says } of corrupt) {
    const bad = join(work, "corrupt.html");
    writeFileSync(bad, html.replace(/(<script [^>]*id="engraving">)[^<]*/,
                                    (m, open) => open + b.toString("base64")));
    const broken = await browser.open(pathToFileURL(bad).href);
    await broken.evaluate("window.enrPlayer.ready");
    const message = await text(broken, "message");
    check(message.includes(says) &&
          await broken.evaluate(`!document.getElementById("message").hidden`) &&
          await broken.evaluate(`document.getElementById("picture").hidden`),
          `a corrupt file shows "${says}" (page says: ${message})`);
  }
} finally {
  await browser.close();
}
console.log(failures === 0 ? "all checks passed" : failures + " checks failed");
process.exit(failures === 0 ? 0 : 1);
