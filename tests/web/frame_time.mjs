// The web player's frame time in headless Chromium: for steps 1..N, one step and one paint,
// as web-frame-time does natively. Not a test: prints "FILM FRAMES LAYERS AA MS_PER_FRAME".
// Usage: node frame_time.mjs CHROMIUM ENGRAVE WORK_FOLDER FRAMES LAYERS FILM.enr...
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { basename, join } from "node:path";
import { pathToFileURL } from "node:url";
import { Browser } from "./cdp.mjs";

const [chromium, engrave, work, frames, layers, ...films] = process.argv.slice(2);
mkdirSync(work, { recursive: true });
const browser = new Browser(chromium);
try {
  for (const film of films) {
    const page = join(work, basename(film) + ".html");
    execFileSync(engrave, ["web", film, "-o", page, "--layers", layers]);
    const tab = await browser.open(pathToFileURL(page).href);
    await tab.evaluate("window.enrPlayer.ready");
    for (const aa of [false, true]) {
      const ms = await tab.evaluate(`(() => {
        window.enrPlayer.pause();
        const smooth = document.getElementById("smooth");
        if (smooth.checked !== ${aa}) smooth.click();
        const start = performance.now();
        for (let k = 1; k <= ${frames}; ++k) window.enrPlayer.seekSteps(k);
        return (performance.now() - start) / ${frames};
      })()`);
      console.log(basename(film), frames, layers, aa ? 1 : 0, ms.toFixed(3));
    }
  }
} finally {
  await browser.close();
}
