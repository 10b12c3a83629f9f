// Runs the page in Debian's Chromium, headless and from file://, and holds
// it to the native program: every test case's console and VEXA.NEW byte for
// byte, a large file with a moving progress bar, the date in the browser's
// time zone, the keyboard and the drop zone, and not one network request.
//
//   node run.mjs PAGE_DIR CASES_DIR NATIVE_CTYCONV GENERATOR OUT_DIR
//
// Chromium is CTYCONV_CHROMIUM, or chromium on the PATH. Screenshots go to
// OUT_DIR.
import { after, before, test as untimedTest } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

// A stalled browser fails the test instead of holding up CI.
const test = (name, body) => untimedTest(name, { timeout: 180_000 }, body);

const [pageDir, casesDir, nativeProgram, generator, outDir] = process.argv
  .slice(2)
  .map((p) => path.resolve(p));
const pageUrl = pathToFileURL(path.join(pageDir, 'index.html')).href;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'ctyconv-web-'));
fs.mkdirSync(outDir, { recursive: true });

// run_cases.sh dates every country file so, unless the case gives its own
// date (in UTC), and runs with TZ=UTC.
const caseDate = new Date('1996-03-07T12:00:00Z');

function dateOfCase(folder) {
  const file = path.join(folder, 'date');
  if (!fs.existsSync(file)) return caseDate;
  return new Date(`${fs.readFileSync(file, 'latin1').trim().replace(' ', 'T')}:00Z`);
}

// The page has no folder, no command line and no standard streams: it gets
// one chosen File (or none) and offers one download. A case that needs more
// does not apply, for the reason given.
function notForThePage(folder) {
  const has = (file) => fs.existsSync(path.join(folder, file));
  if (has('args')) return 'the page has no command line';
  if (has('fsize')) return 'a file-size limit (ulimit -f) binds a process, not a Blob';
  if (has('streams')) return 'the page has no standard streams, its console is a text box';
  if (has('setup')) return 'it makes a folder, link, FIFO, socket or device, and the page has no folder';
  if (has('tz')) return "its TZ is a process's, and the page takes the browser's zone";
  return undefined;
}

// Every request that leaves the machine goes to this proxy, which answers
// none of them: the network is cut off.
const proxied = [];
const proxy = http.createServer((request, response) => {
  proxied.push(request.url);
  response.writeHead(403).end();
});
proxy.on('connect', (request, socket) => {
  proxied.push(request.url);
  socket.destroy();
});

let browser;
let downloads;

before(async () => {
  proxy.listen(0, '127.0.0.1');
  await once(proxy, 'listening');
  const args = [
    '--headless',
    '--disable-gpu',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    `--user-data-dir=${path.join(scratch, 'profile')}`,
    `--proxy-server=http://127.0.0.1:${proxy.address().port}`,
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({
    executablePath: chromium(),
    ignoreDefaultArgs: true,
    args: [...args, 'about:blank'],
    env: { ...process.env, TZ: 'UTC' },
  });
  downloads = await browser.target().createCDPSession();
});

after(async () => {
  await browser?.close();
  proxy.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

function chromium() {
  if (process.env.CTYCONV_CHROMIUM) return process.env.CTYCONV_CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    const candidate = path.join(dir, 'chromium');
    if (fs.existsSync(candidate)) return candidate;
  }
  return '/usr/bin/chromium';
}

// The page, fresh, with a record of what it loads and of any request the
// Content-Security-Policy refused.
async function openPage() {
  const page = await browser.newPage();
  const loaded = [];
  page.on('request', (request) => loaded.push(request.url()));
  await page.evaluateOnNewDocument(() => {
    window.refused = [];
    document.addEventListener('securitypolicyviolation', (event) =>
      window.refused.push(`${event.violatedDirective} ${event.blockedURI}`),
    );
  });
  await page.goto(pageUrl);
  return { page, loaded };
}

// A copy of `file` under `name`, dated `date`, as the user's disk holds it.
function userFile(file, name, date) {
  const folder = fs.mkdtempSync(path.join(scratch, 'file-'));
  const copy = path.join(folder, name);
  fs.copyFileSync(file, copy);
  fs.utimesSync(copy, date, date);
  return copy;
}

async function runEnded(page) {
  await page.waitForSelector('#run[data-run="ended"]', { timeout: 120_000 });
}

async function chooseFile(page, file) {
  await page.$eval('#run', (run) => delete run.dataset.run);
  const picker = await page.$('#country-file');
  await picker.uploadFile(file);
  await runEnded(page);
}

async function consoleText(page) {
  return page.$eval('#console', (box) => box.value);
}

// What the download button saves, or null when it is not offered.
async function downloaded(page, press = (link) => link.click()) {
  const link = await page.$('#download');
  if (await link.evaluate((a) => a.hidden)) return null;
  const folder = fs.mkdtempSync(path.join(scratch, 'download-'));
  await downloads.send('Browser.setDownloadBehavior', {
    behavior: 'allowAndName',
    downloadPath: folder,
    eventsEnabled: true,
  });
  // Listening before the press: a small download ends at once.
  const begun = once(downloads, 'Browser.downloadWillBegin');
  const finished = new Promise((resolve) => {
    const watch = (progress) => {
      if (progress.state === 'inProgress') return;
      downloads.off('Browser.downloadProgress', watch);
      resolve(progress);
    };
    downloads.on('Browser.downloadProgress', watch);
  });
  await press(link);
  const [[start], end] = await Promise.all([begun, finished]);
  assert.equal(start.suggestedFilename, 'VEXA.NEW');
  assert.equal(end.guid, start.guid);
  assert.equal(end.state, 'completed');
  return fs.readFileSync(path.join(folder, end.guid));
}

// The native program's console and VEXA.NEW for the same file and date.
function nativeRun(file, date, zone) {
  const folder = path.dirname(userFile(file, 'CTY.DAT', date));
  const shown = execFileSync(nativeProgram, { cwd: folder, env: { TZ: zone }, encoding: 'latin1' });
  return { console: shown, target: fs.readFileSync(path.join(folder, 'VEXA.NEW')) };
}

test('every test case that a page can have gives the console and VEXA.NEW of the case', async (t) => {
  const { page } = await openPage();
  for (const name of fs.readdirSync(casesDir).sort()) {
    const folder = path.join(casesDir, name);
    await t.test(name, { skip: notForThePage(folder) }, async () => {
      const inputs = fs.existsSync(path.join(folder, 'in')) ? fs.readdirSync(path.join(folder, 'in')) : [];
      const countryFile = inputs.find((file) => file.toLowerCase() === 'cty.dat');
      if (countryFile === undefined) {
        // Nothing chosen: the button runs the conversion without a file.
        await page.reload();
        await page.click('#convert');
        await runEnded(page);
      } else {
        await chooseFile(page, userFile(path.join(folder, 'in', countryFile), countryFile, dateOfCase(folder)));
      }
      const expectedConsole = fs.readFileSync(path.join(folder, 'console'), 'latin1');
      assert.equal(await consoleText(page), expectedConsole);
      const expected = path.join(folder, 'VEXA.NEW');
      const target = await downloaded(page);
      const status = await page.$eval('#status', (line) => line.textContent);
      if (fs.existsSync(expected)) {
        assert.ok(target, 'no VEXA.NEW offered');
        assert.ok(target.equals(fs.readFileSync(expected)), 'VEXA.NEW differs from the case');
        assert.equal(status, 'VEXA.NEW is ready to download.');
      } else {
        assert.equal(target, null, 'VEXA.NEW offered after a run that writes none');
        assert.equal(status, expectedConsole.split('\n').slice(1, -1).join(' '));
      }
      if (name === 'bundled_sample') {
        await page.screenshot({ path: path.join(outDir, 'page.png'), fullPage: true });
      }
    });
  }
  assert.deepEqual(await page.evaluate(() => window.refused), []);
  await page.close();
});

test('a 50 MB file converts as the native program does, with a moving progress bar and a live page', async () => {
  const large = path.join(scratch, 'large.dat');
  fs.writeFileSync(large, execFileSync(generator, [String(50 * 1024 * 1024)], { maxBuffer: 64 << 20 }));
  const native = nativeRun(large, caseDate, 'UTC');
  const { page } = await openPage();
  await page.evaluate(() => {
    // Progress values as they are shown, and the longest pause of the
    // page's own timer while the worker converts.
    window.progressSeen = [];
    new MutationObserver(() => window.progressSeen.push(document.getElementById('progress').value)).observe(
      document.getElementById('progress'),
      { attributes: true, attributeFilter: ['value'] },
    );
    window.longestPause = 0;
    let last = performance.now();
    setInterval(() => {
      const now = performance.now();
      window.longestPause = Math.max(window.longestPause, now - last);
      last = now;
    }, 20);
  });
  const started = performance.now();
  await chooseFile(page, userFile(large, 'CTY.DAT', caseDate));
  const seconds = (performance.now() - started) / 1000;
  assert.equal(await consoleText(page), native.console);
  const target = await downloaded(page);
  assert.ok(target.equals(native.target), 'VEXA.NEW differs from the native one');

  const seen = await page.evaluate(() => window.progressSeen);
  const between = seen.filter((value) => value > 0 && value < 1);
  assert.ok(between.length >= 10, `progress bar shown at ${seen.length} values only`);
  for (let i = 1; i < between.length; ++i) assert.ok(between[i] >= between[i - 1], 'progress went back');
  const pause = await page.evaluate(() => window.longestPause);
  assert.ok(pause < 500, `the page stood still for ${Math.round(pause)} ms`);
  console.log(`# 50 MiB in ${seconds.toFixed(2)} s, longest pause of the page ${Math.round(pause)} ms`);
  await page.close();
});

test("the date stamp is the file's date in the browser's time zone", async (t) => {
  const rows = [
    { zone: 'UTC', expected: '07.03.1996' },
    { zone: 'Asia/Tokyo', expected: '08.03.1996' },
    { zone: 'America/Los_Angeles', expected: '07.03.1996' },
  ];
  const lateEvening = new Date('1996-03-07T23:30:00Z');
  const sample = path.join(casesDir, 'worked_example', 'in', 'CTY.DAT');
  const { page } = await openPage();
  for (const { zone, expected } of rows) {
    await t.test(zone, async () => {
      await page.emulateTimezone(zone);
      await chooseFile(page, userFile(sample, 'CTY.DAT', lateEvening));
      const native = nativeRun(sample, lateEvening, zone);
      assert.ok(native.console.includes(`-  ${expected}\n`), native.console);
      assert.equal(await consoleText(page), native.console);
      assert.ok((await downloaded(page)).equals(native.target), 'VEXA.NEW differs from the native one');
    });
  }
  await page.close();
});

test('a dropped file converts as a chosen one', async () => {
  const folder = path.join(casesDir, 'worked_example');
  const bytes = [...fs.readFileSync(path.join(folder, 'in', 'CTY.DAT'))];
  const { page } = await openPage();
  await page.evaluate(
    (bytes, modified) => {
      const file = new File([new Uint8Array(bytes)], 'cty.dat', { lastModified: modified });
      const transfer = new DataTransfer();
      transfer.items.add(file);
      const zone = document.getElementById('drop-zone');
      for (const type of ['dragenter', 'dragover', 'drop']) {
        zone.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
      }
    },
    bytes,
    caseDate.getTime(),
  );
  await runEnded(page);
  assert.equal(await consoleText(page), fs.readFileSync(path.join(folder, 'console'), 'latin1'));
  assert.ok((await downloaded(page)).equals(fs.readFileSync(path.join(folder, 'VEXA.NEW'))));
  await page.close();
});

test('the keyboard alone chooses a file, converts and downloads, through labelled controls', async () => {
  const folder = path.join(casesDir, 'worked_example');
  const { page } = await openPage();
  // Asked for well before the key: Chromium takes a moment to hand file
  // choosers to Puppeteer, and one opened before that is lost.
  const chooser = page.waitForFileChooser();
  await page.keyboard.press('Tab');
  const focused = () => page.evaluate(() => document.activeElement.id);
  assert.equal(await focused(), 'country-file');
  const names = await page.evaluate(() => ({
    picker: document.getElementById('country-file').labels[0].textContent,
    console: document.getElementById('console').labels[0].textContent,
    progress: document.getElementById('progress').getAttribute('aria-label'),
  }));
  assert.match(names.picker, /Choose the country file \(CTY\.DAT\)\s+or drop it here/);
  assert.equal(names.console, 'Console');
  assert.ok(names.progress);

  await page.keyboard.press('Enter');
  // Any name will do: the page has only the one file.
  await (await chooser).accept([userFile(path.join(folder, 'in', 'CTY.DAT'), 'country-2026.dat', caseDate)]);
  await runEnded(page);
  assert.equal(await consoleText(page), fs.readFileSync(path.join(folder, 'console'), 'latin1'));
  await page.keyboard.press('Tab');
  assert.equal(await focused(), 'convert');
  await page.keyboard.press('Tab');
  assert.equal(await focused(), 'download');
  const target = await downloaded(page, () => page.keyboard.press('Enter'));
  assert.ok(target.equals(fs.readFileSync(path.join(folder, 'VEXA.NEW'))));
  await page.close();
});

test('on a phone in dark mode the page fits the screen', async () => {
  const { page } = await openPage();
  await page.setViewport({ width: 375, height: 740, deviceScaleFactor: 2, isMobile: true });
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
  const sample = path.join(casesDir, 'bundled_sample', 'in', 'CTY.DAT');
  await chooseFile(page, userFile(sample, 'CTY.DAT', caseDate));
  const layout = await page.evaluate(() => ({
    width: document.documentElement.scrollWidth,
    background: getComputedStyle(document.body).backgroundColor,
  }));
  assert.ok(layout.width <= 375, `the page is ${layout.width} px wide`);
  assert.notEqual(layout.background, 'rgb(253, 253, 251)', 'dark mode shows the light colours');
  await page.screenshot({ path: path.join(outDir, 'page-phone-dark.png'), fullPage: true });
  await page.close();
});

test('served by a static web server the page works as from a folder', async () => {
  const served = [];
  const server = http.createServer((request, response) => {
    served.push(request.url);
    const file = path.join(pageDir, path.basename(request.url));
    if (!fs.existsSync(file)) return response.writeHead(404).end();
    const type = { '.html': 'text/html', '.css': 'text/css', '.js': 'text/javascript' };
    response.writeHead(200, { 'Content-Type': type[path.extname(file)] });
    response.end(fs.readFileSync(file));
  });
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const folder = path.join(casesDir, 'worked_example');
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
  await chooseFile(page, userFile(path.join(folder, 'in', 'CTY.DAT'), 'CTY.DAT', caseDate));
  assert.equal(await consoleText(page), fs.readFileSync(path.join(folder, 'console'), 'latin1'));
  assert.ok((await downloaded(page)).equals(fs.readFileSync(path.join(folder, 'VEXA.NEW'))));
  assert.deepEqual(served.filter((url) => url !== '/favicon.ico'), ['/index.html', '/ctyconv.css', '/ctyconv.js']);
  await page.close();
  server.close();
});

test('a file gone or changed on disk since it was chosen ends the run with a run-time error', async (t) => {
  const rows = [
    { change: 'deleted', alter: (file) => fs.rmSync(file), code: '002' },
    { change: 'rewritten', alter: (file) => fs.appendFileSync(file, 'more\r\n'), code: '005' },
  ];
  const sample = path.join(casesDir, 'worked_example', 'in', 'CTY.DAT');
  const { page } = await openPage();
  for (const { change, alter, code } of rows) {
    await t.test(change, async () => {
      const file = userFile(sample, 'CTY.DAT', caseDate);
      await chooseFile(page, file);
      alter(file);
      await page.$eval('#run', (run) => delete run.dataset.run);
      await page.click('#convert');
      await runEnded(page);
      assert.equal(
        await consoleText(page),
        `Conversion of CTY.DAT (by CT QX7R) for LUMAlog\nRuntime error ${code} at read CTY.DAT.\n`,
      );
      assert.equal(await downloaded(page), null, 'VEXA.NEW offered after a failed run');
    });
  }
  await page.close();
});

test('page, style and script together stay well under 300 KB', () => {
  const bytes = ['index.html', 'ctyconv.css', 'ctyconv.js']
    .map((file) => fs.statSync(path.join(pageDir, file)).size)
    .reduce((sum, size) => sum + size);
  assert.ok(bytes < 200 * 1024, `${bytes} bytes`);
  console.log(`# the page is ${bytes} bytes`);
});

// Every request of a page and of its workers is in `loaded` (Puppeteer
// follows workers too); the proxy cuts the rest of the network off. The
// browser's own background requests reach the proxy as well, so it is not
// the measure of the page.
test('the page asks for nothing but its own files, and a request would have been seen', async () => {
  const { page, loaded } = await openPage();
  await chooseFile(page, userFile(path.join(casesDir, 'bundled_sample', 'in', 'CTY.DAT'), 'CTY.DAT', caseDate));
  await downloaded(page);
  const pageFolder = `${pathToFileURL(pageDir).href}/`;
  assert.ok(loaded.some((url) => url.startsWith('blob:')), 'the run worker was not seen');
  assert.deepEqual(
    loaded.filter((url) => !url.startsWith(pageFolder) && !url.startsWith('blob:')),
    [],
  );

  // The same watch over a page without the policy, whose worker fetches.
  const probe = await browser.newPage();
  const probed = [];
  probe.on('request', (request) => probed.push(request.url()));
  await probe.evaluate(async () => {
    const source = "fetch('http://ctyconv.invalid/probe').finally(() => postMessage('done'))";
    const worker = new Worker(URL.createObjectURL(new Blob([source])));
    await new Promise((resolve) => (worker.onmessage = resolve));
  });
  assert.ok(probed.includes('http://ctyconv.invalid/probe'), probed.join(' '));
  assert.ok(proxied.includes('http://ctyconv.invalid/probe'), 'the proxy let a request through');
  await probe.close();
  await page.close();
});
