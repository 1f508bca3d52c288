// Debian's chromium, headless and cut off from the network, driven by playwright-core:
// the page opens from disk, and every request it makes is kept for the tests to see.
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { chromium } = require("playwright-core");

function chromiumOnPath() {
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error("no chromium on PATH (Debian's chromium package, installed by make deps)");
}

async function openBrowser(scratch) {
  const args = [
    "--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync",
    // WebGL drawn in software, as on a machine without a graphics card.
    "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
  ];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const profile = fs.mkdtempSync(path.join(scratch, "profile-"));
  // The driver's and the browser's own temporary files go in the scratch folder too.
  process.env.TMPDIR = scratch;
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumOnPath(), args, offline: true, viewport: { width: 1000, height: 700 },
  });
  return context;
}

// Opens `file` and waits for the page's script to have drawn; `requests` gets every URL asked for.
async function openPage(context, file) {
  const page = await context.newPage();
  const requests = [];
  const errors = [];
  page.on("request", (request) => requests.push(request.url()));
  page.on("pageerror", (error) => errors.push(String(error)));
  page.on("console", (message) => { if (message.type() === "error") errors.push(message.text()); });
  // Software WebGL (no graphics card) takes a while over a large graph.
  await page.goto("file://" + file, { timeout: 300000 });
  await page.waitForFunction(() => document.body.dataset.ready === "true", null, { timeout: 300000 });
  // Two frames: sigma draws on the next animation frame.
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  return { page, requests, errors };
}

function scratchFolder() {
  return fs.mkdtempSync(path.join(os.tmpdir(), "dyadform-page-"));
}

module.exports = { openBrowser, openPage, scratchFolder };
