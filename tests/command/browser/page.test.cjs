// The page the command writes, as a person sees it in a browser with no network: what it
// asks for, what its status line says, what it draws, and what search and a click light up.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { openBrowser, openPage, scratchFolder } = require("./browser.cjs");

const SOUTHERN = path.join(process.env.DYADFORM_EXAMPLES, "southern_women.csv");
const PART_COLOURS = [[0x00, 0x72, 0xb2], [0xe6, 0x9f, 0x00]];

let scratch;
let browser;

function dyadform(...args) {
  return execFileSync(process.env.DYADFORM, ["-q", ...args], { encoding: "utf8" });
}

function write(name, ...args) {
  const file = path.join(scratch, name);
  dyadform(...args, "-o", file);
  return file;
}

// The two-part graph's neighbours read straight from the table: woman -> events and back.
function southernNeighbours() {
  const rows = fs.readFileSync(SOUTHERN, "utf8").trim().split("\n").slice(1).map((line) => line.split(","));
  const neighbours = new Map();
  const add = (a, b) => {
    if (!neighbours.has(a)) neighbours.set(a, new Set());
    neighbours.get(a).add(b);
  };
  for (const [woman, event] of rows) {
    add(woman, event);
    add(event, woman);
  }
  return neighbours;
}

// Counts the screenshot's pixels near each colour, the browser decoding the PNG.
async function colourCounts(png, colours) {
  const page = await browser.newPage();
  try {
    return await page.evaluate(async ({ data, wanted }) => {
      const image = new Image();
      image.src = "data:image/png;base64," + data;
      await image.decode();
      const canvas = document.createElement("canvas");
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0);
      const pixels = context.getImageData(0, 0, image.width, image.height).data;
      const counts = wanted.map(() => 0);
      let notWhite = 0;
      for (let i = 0; i < pixels.length; i += 4) {
        const [r, g, b] = [pixels[i], pixels[i + 1], pixels[i + 2]];
        if (r < 240 || g < 240 || b < 240) ++notWhite;
        wanted.forEach(([wr, wg, wb], k) => {
          if (Math.abs(r - wr) + Math.abs(g - wg) + Math.abs(b - wb) < 30) ++counts[k];
        });
      }
      return { counts, notWhite, total: pixels.length / 4 };
    }, { data: png.toString("base64"), wanted: colours });
  } finally {
    await page.close();
  }
}

before(async () => {
  scratch = scratchFolder();
  browser = await openBrowser(scratch);
});

after(async () => {
  await browser?.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

test("the two-part graph's page", async (t) => {
  const file = write("southern.html", SOUTHERN);
  const { page, requests, errors } = await openPage(browser, file);
  const neighbours = southernNeighbours();

  await t.test("asks for nothing but itself and runs without an error", () => {
    assert.deepEqual(requests, ["file://" + file]);
    assert.deepEqual(errors, []);
  });

  await t.test("states the counts and the parts", async () => {
    assert.equal(await page.textContent("#status"), "32 nodes, 89 edges");
    assert.deepEqual(await page.$$eval(".legend li", (items) => items.map((item) => item.textContent)),
      ["woman (18)", "event (14)"]);
  });

  await t.test("draws both parts' colours", async () => {
    const shot = await colourCounts(await page.locator("#graph").screenshot(), PART_COLOURS);
    assert.ok(shot.notWhite > shot.total / 100, `only ${shot.notWhite} of ${shot.total} pixels drawn`);
    assert.ok(shot.counts[0] > 200, `${shot.counts[0]} pixels of part 1's colour`);
    assert.ok(shot.counts[1] > 200, `${shot.counts[1]} pixels of part 2's colour`);
  });

  await t.test("a click on a node lights up exactly its neighbours", async () => {
    const at = await page.evaluate(() => window.dyadformView.viewportOf("E8"));
    const box = await page.locator("#graph").boundingBox();
    await page.mouse.click(box.x + at.x, box.y + at.y);
    await page.mouse.move(box.x + 2, box.y + 2);
    const lit = await page.evaluate(() => window.dyadformView.highlighted());
    assert.equal(lit[0], "E8");
    assert.deepEqual(new Set(lit.slice(1)), neighbours.get("E8"));
    await page.keyboard.press("Escape");
  });
  await t.test("search finds a node, centres on it and lights up exactly its neighbours", async () => {
    await page.focus("#search");
    await page.keyboard.type("evelyn jeff");
    await page.keyboard.press("Enter");
    const lit = await page.evaluate(() => window.dyadformView.highlighted());
    assert.equal(lit[0], "Evelyn Jefferson");
    assert.deepEqual(new Set(lit.slice(1)), neighbours.get("Evelyn Jefferson"));
    const details = await page.textContent("#details");
    assert.match(details, /TextEvelyn Jefferson/);
    assert.match(details, /Partwoman/);
    assert.match(details, /Degree8/);
    await page.keyboard.press("Escape");
    assert.deepEqual(await page.evaluate(() => window.dyadformView.highlighted()), []);
  });

  await page.close();
});

test("a projection's page offers a slider for the minimum weight", async () => {
  const file = write("women.html", SOUTHERN, "--project", "part1");
  const { page, requests, errors } = await openPage(browser, file);
  assert.deepEqual(requests, ["file://" + file]);
  assert.deepEqual(errors, []);
  const status = await page.textContent("#status");
  const [, nodes, edges] = status.match(/^(\d+) nodes, (\d+) edges$/);
  assert.equal(Number(nodes), 18);
  assert.equal(await page.locator(".legend li").count(), 1);
  const slider = page.locator("#min-weight");
  const max = await slider.getAttribute("max");
  await slider.focus();
  await page.keyboard.press("End");
  assert.equal(await slider.inputValue(), max);
  const filtered = await page.textContent("#status");
  const [, shown] = filtered.match(new RegExp(`^18 nodes, ${edges} edges \\((\\d+) with weight at least ${max}\\)$`));
  assert.ok(Number(shown) > 0 && Number(shown) < Number(edges), filtered);
  await page.close();
});

test("a generated graph of 10^5 nodes opens with its counts, asking for nothing", async () => {
  // 100,000 nodes (60,000 + 40,000) and 300,000 edges, the same on every run.
  const table = path.join(scratch, "large.csv");
  const lines = ["a,b"];
  let state = 12345;
  const next = (n) => {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    return state % n;
  };
  for (let a = 0; a < 60000; ++a) lines.push(`a${a},b${a % 40000}`);
  for (let k = 0; k < 240000; ++k) lines.push(`a${next(60000)},b${next(40000)}`);
  fs.writeFileSync(table, lines.join("\n") + "\n");
  const file = write("large.html", table, "--edges", "merge");
  const { page, requests, errors } = await openPage(browser, file);
  assert.deepEqual(requests, ["file://" + file]);
  assert.deepEqual(errors, []);
  assert.match(await page.textContent("#status"), /^100000 nodes, \d+ edges$/);
  await page.close();
});

test("the layout button lays the graph out further in a worker while the page answers", async () => {
  const file = write("southern-layout.html", SOUTHERN);
  const { page, requests, errors } = await openPage(browser, file);
  const neighbours = southernNeighbours();
  // Where the node is in the graph's own coordinates, whatever the camera does.
  const where = () => page.evaluate(() => window.dyadformView.positionOf("Evelyn Jefferson"));
  const before = await where();
  // Reached from the search box with the keyboard and pressed with Enter.
  await page.focus("#search");
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement.id), "layout");
  await page.keyboard.press("Enter");
  assert.equal(await page.getAttribute("#layout", "aria-pressed"), "true");
  assert.ok(await page.evaluate(() => window.dyadformView.layoutRunning()));
  await page.waitForFunction((start) => {
    const now = window.dyadformView.positionOf("Evelyn Jefferson");
    return now.x !== start.x || now.y !== start.y;
  }, before, { timeout: 60000 });

  // While it runs, a search still finds a node and the status line still follows.
  await page.fill("#search", "no such woman");
  await page.focus("#search");
  await page.keyboard.press("Enter");
  assert.equal(await page.textContent("#status"), 'No node\'s text holds "no such woman"');
  await page.fill("#search", "evelyn");
  await page.keyboard.press("Enter");
  const lit = await page.evaluate(() => window.dyadformView.highlighted());
  assert.equal(lit[0], "Evelyn Jefferson");
  assert.deepEqual(new Set(lit.slice(1)), neighbours.get("Evelyn Jefferson"));
  assert.equal(await page.textContent("#status"), "32 nodes, 89 edges");

  // Pressed again, it stops, and the nodes stay where they are.
  await page.click("#layout");
  assert.equal(await page.getAttribute("#layout", "aria-pressed"), "false");
  assert.equal(await page.evaluate(() => window.dyadformView.layoutRunning()), false);
  const stopped = await where();
  await page.evaluate(() => new Promise((done) => setTimeout(done, 300)));
  assert.deepEqual(await where(), stopped);

  // The worker comes from inside the page: nothing but the file itself and blob URLs of it.
  assert.deepEqual(requests.filter((url) => !url.startsWith("blob:")), ["file://" + file]);
  assert.deepEqual(errors, []);
  await page.close();
});
