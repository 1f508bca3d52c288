// Prints the time from navigation to the first frame drawn after the page's script is
// ready, in headless Chromium with the network off, for each page named:
//   NODE_PATH=build/tools/dyadform/page/node_modules node bench/first_frame.cjs PAGE...
const fs = require("node:fs");
const path = require("node:path");
const { openBrowser, openPage, scratchFolder } = require("../tests/command/browser/browser.cjs");

(async () => {
  const scratch = scratchFolder();
  const browser = await openBrowser(scratch);
  try {
    for (const file of process.argv.slice(2)) {
      const { page } = await openPage(browser, path.resolve(file));
      const milliseconds = await page.evaluate(() => performance.now());
      console.log(`${file}\t${(milliseconds / 1000).toFixed(2)} s to the first frame`);
      await page.close();
    }
  } finally {
    await browser.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
})();
