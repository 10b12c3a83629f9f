// Runs the page in Debian's Chromium and Firefox ESR, headless and from
// file://, and holds it to the native program: every test case's console
// and VEXA.NEW byte for byte, how each run's outcome is told, a large file
// with a moving progress bar, the date in the browser's time zone, the
// keyboard, drops, phone widths, a browser that cannot run it, and not one
// network request. Screenshots of each outcome go to OUT_DIR.
//
//   node run.mjs PAGE_DIR CASES_DIR NATIVE_CTYCONV GENERATOR OUT_DIR
//
// The browsers are CTYCONV_BROWSERS (default "chromium firefox"), found as
// CTYCONV_CHROMIUM or chromium on the PATH and CTYCONV_FIREFOX or
// firefox-esr on the PATH. CTYCONV_NO_SANDBOX=reason runs Chromium without
// its sandbox, for the reason given; as root it always runs without.
import { after, before, describe, test as untimedTest } from 'node:test';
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
const test = (name, options, body) =>
  body === undefined
    ? untimedTest(name, { timeout: 180_000 }, options)
    : untimedTest(name, { timeout: 180_000, ...options }, body);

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

// A date as the console shows it, in UTC as the browsers run here.
const dayInUtc = (date) => date.toISOString().slice(0, 10).split('-').reverse().join('.');

// The page has no folder, no command line and no standard streams: it gets
// one chosen File (or none) and offers one download. A case that needs more
// does not apply, for the reason given.
function foldedCase(folder) {
  const args = path.join(folder, 'args');
  return fs.existsSync(args) && fs.readFileSync(args, 'latin1').trim() === '--fold';
}

function notForThePage(folder) {
  const has = (file) => fs.existsSync(path.join(folder, file));
  // Its one option is a button, which a refusal of today's layout offers.
  if (has('args') && !foldedCase(folder)) return 'the page has no command line';
  if (has('fsize')) return 'a file-size limit (ulimit -f) binds a process, not a Blob';
  if (has('streams')) return 'the page has no standard streams, its console is a text box';
  if (has('tz')) return "the page dates the file in the browser's own time zone, not a case's";
  if (has('setup')) return 'it makes a folder, link, FIFO, socket or device, and the page has no folder';
  return undefined;
}

const readCase = (folder, file) =>
  fs.existsSync(path.join(folder, file)) ? fs.readFileSync(path.join(folder, file), 'latin1') : '';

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

before(async () => {
  proxy.listen(0, '127.0.0.1');
  await once(proxy, 'listening');
});

after(() => {
  proxy.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

function onPath(name, fallback) {
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    const candidate = path.join(dir, name);
    if (fs.existsSync(candidate)) return candidate;
  }
  return fallback;
}

// Each browser as the tests use it: how it starts, and how a download is
// caught, since Firefox over WebDriver BiDi has no download events.
const browsers = {
  chromium: {
    async launch(profile) {
      const args = [
        '--headless',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        `--user-data-dir=${profile}`,
        `--proxy-server=http://127.0.0.1:${proxy.address().port}`,
      ];
      // Chromium's sandbox does not run as root; elsewhere it needs user
      // namespaces or the setuid helper, and .ci/web says when it has neither.
      const unsandboxed = process.getuid?.() === 0 ? 'running as root' : process.env.CTYCONV_NO_SANDBOX;
      if (unsandboxed) {
        console.log(`# Chromium runs without its sandbox: ${unsandboxed}`);
        args.push('--no-sandbox');
      }
      const browser = await puppeteer.launch({
        executablePath: process.env.CTYCONV_CHROMIUM || onPath('chromium', '/usr/bin/chromium'),
        ignoreDefaultArgs: true,
        args: [...args, 'about:blank'],
        env: { ...process.env, TZ: 'UTC' },
      });
      const session = await browser.target().createCDPSession();
      return { browser, download: (page, press) => chromiumDownload(session, page, press) };
    },
  },
  firefox: {
    async launch(profile) {
      const home = path.join(profile, 'home');
      const downloadDir = path.join(profile, 'downloads');
      fs.mkdirSync(home, { recursive: true });
      fs.mkdirSync(downloadDir);
      const port = proxy.address().port;
      const browser = await puppeteer.launch({
        browser: 'firefox',
        protocol: 'webDriverBiDi',
        executablePath: process.env.CTYCONV_FIREFOX || onPath('firefox-esr', '/usr/bin/firefox-esr'),
        headless: true,
        userDataDir: path.join(profile, 'profile'),
        // A home of its own: as root, Firefox would write into root's.
        env: { ...process.env, HOME: home, TZ: 'UTC' },
        extraPrefsFirefox: {
          'network.proxy.type': 1,
          'network.proxy.http': '127.0.0.1',
          'network.proxy.http_port': port,
          'network.proxy.ssl': '127.0.0.1',
          'network.proxy.ssl_port': port,
          // Firefox's own remote settings, which it would fetch all along.
          'services.settings.server': 'data:,#remote-settings-dummy/v1',
          'browser.download.dir': downloadDir,
          'browser.download.folderList': 2,
          'browser.download.useDownloadDir': true,
          'browser.download.always_ask_before_handling_new_types': false,
          // The downloads panel would take the focus from the page.
          'browser.download.alwaysOpenPanel': false,
        },
      });
      return { browser, download: (page, press) => firefoxDownload(downloadDir, page, press) };
    },
    // What WebDriver BiDi in Firefox cannot do, and the tests that need it.
    lacks: {
      mediaFeatures: 'Firefox over WebDriver BiDi has no emulation of prefers-color-scheme',
      scripting: 'Firefox over WebDriver BiDi cannot turn scripting off',
      requests: "Firefox over WebDriver BiDi reports no file:// loads and no worker's requests",
    },
  },
};

const chosenBrowsers = (process.env.CTYCONV_BROWSERS ?? 'chromium firefox').split(/\s+/).filter(Boolean);

// What the download button saves, or null when it is not offered.
async function downloadedWith(download, page, press = (button) => button.click()) {
  const button = await page.$('#download');
  if (await button.evaluate((b) => b.hidden)) return null;
  return download(page, () => press(button));
}

async function chromiumDownload(session, page, press) {
  const folder = fs.mkdtempSync(path.join(scratch, 'download-'));
  await session.send('Browser.setDownloadBehavior', {
    behavior: 'allowAndName',
    downloadPath: folder,
    eventsEnabled: true,
  });
  // Listening before the press: a small download ends at once.
  const begun = once(session, 'Browser.downloadWillBegin');
  const finished = new Promise((resolve) => {
    const watch = (progress) => {
      if (progress.state === 'inProgress') return;
      session.off('Browser.downloadProgress', watch);
      resolve(progress);
    };
    session.on('Browser.downloadProgress', watch);
  });
  await press();
  const [[start], end] = await Promise.all([begun, finished]);
  assert.equal(start.suggestedFilename, 'VEXA.NEW');
  assert.equal(end.guid, start.guid);
  assert.equal(end.state, 'completed');
  return fs.readFileSync(path.join(folder, end.guid));
}

// Firefox saves under the suggested name, into an emptied folder, and
// writes a .part file until the download is complete.
async function firefoxDownload(folder, page, press) {
  for (const name of fs.readdirSync(folder)) fs.rmSync(path.join(folder, name));
  await press();
  const deadline = Date.now() + 60_000;
  for (;;) {
    const names = fs.readdirSync(folder);
    if (names.length > 0 && !names.some((name) => name.endsWith('.part'))) {
      assert.deepEqual(names, ['VEXA.NEW']);
      return fs.readFileSync(path.join(folder, 'VEXA.NEW'));
    }
    assert.ok(Date.now() < deadline, `no download seen: ${names.join(' ')}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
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

// A change of the picker that leaves it empty, as a browser may make when
// its dialog is cancelled: the run then has no file, as the program
// without CTY.DAT. Made by hand, since Firefox over WebDriver BiDi makes
// none for an empty picker.
async function emptyPicker(page) {
  await page.$eval('#run', (run) => delete run.dataset.run);
  await page.$eval('#country-file', (picker) => {
    picker.value = '';
    picker.dispatchEvent(new Event('change', { bubbles: true }));
  });
  await runEnded(page);
}

async function consoleText(page) {
  return page.$eval('#console', (box) => box.value);
}

// How the page tells the outcome, beside the console.
async function shown(page) {
  return page.evaluate(() => {
    const text = (id) => document.getElementById(id).textContent;
    const visible = (id) => !document.getElementById(id).hidden;
    return {
      outcome: document.getElementById('outcome').dataset.outcome,
      word: text('outcome-word'),
      summary: text('summary'),
      reason: visible('reason') ? text('reason') : null,
      renameNote: visible('rename-note'),
      fileInfo: text('file-info'),
      fileNote: visible('file-note') ? text('file-note') : null,
      againDisabled: document.getElementById('convert').disabled,
    };
  });
}

// The native program's console and VEXA.NEW for the same file and date.
function nativeRun(file, date, zone) {
  const folder = path.dirname(userFile(file, 'CTY.DAT', date));
  const console = execFileSync(nativeProgram, { cwd: folder, env: { TZ: zone }, encoding: 'latin1' });
  return { console, target: fs.readFileSync(path.join(folder, 'VEXA.NEW')) };
}

// What the page's summary says of a VEXA.NEW made by this console.
function readySummary(console, name) {
  const count = Number(/(\d+) prefix\. writen/.exec(console)[1]);
  const date = /CTY\.DAT - +(\S+)/.exec(console)[1];
  return `VEXA.NEW is ready: ${count.toLocaleString('en-US')} prefix${count === 1 ? '' : 'es'} from ${name}, dated ${date}.`;
}

// Everything inside the viewport's width, and the console wrapped instead
// of scrolled sideways, and tall enough for what it holds.
async function cutOff(page) {
  return page.evaluate(() => {
    const width = document.documentElement.clientWidth;
    const out = [];
    for (const element of document.querySelectorAll('main *')) {
      const box = element.getBoundingClientRect();
      if (box.width > 0 && box.right > width + 0.5) out.push(`${element.tagName}#${element.id} to ${box.right}`);
    }
    const console = document.getElementById('console');
    if (console.scrollWidth > console.clientWidth) out.push(`the console is ${console.scrollWidth} px wide inside`);
    if (console.scrollHeight > console.clientHeight + 1) out.push(`the console hides lines: ${console.scrollHeight} px in ${console.clientHeight}`);
    if (document.documentElement.scrollWidth > width) out.push(`the page is ${document.documentElement.scrollWidth} px`);
    return out;
  });
}

for (const browserName of chosenBrowsers) {
  const kind = browsers[browserName];
  assert.ok(kind, `no such browser: ${browserName}`);
  const lacks = (feature) => kind.lacks?.[feature];

  describe(browserName, () => {
    let browser;
    let download;
    const downloaded = (page, press) => downloadedWith(download, page, press);
    const shot = (name) => path.join(outDir, `${browserName}-${name}.png`);

    before(async () => {
      const started = performance.now();
      ({ browser, download } = await kind.launch(fs.mkdtempSync(path.join(scratch, `${browserName}-`))));
      console.log(`# ${await browser.version()} started in ${Math.round(performance.now() - started)} ms`);
    });

    after(async () => {
      await browser?.close();
    });

    // The page, fresh and ready, with a record of what it loads and of any
    // request the Content-Security-Policy refused. `prepare` runs in the
    // page before its own script.
    async function openPage(prepare) {
      const page = await browser.newPage();
      const loaded = [];
      page.on('request', (request) => loaded.push(request.url()));
      await page.evaluateOnNewDocument(() => {
        window.refused = [];
        document.addEventListener('securitypolicyviolation', (event) =>
          window.refused.push(`${event.violatedDirective} ${event.blockedURI}`),
        );
      });
      if (prepare) await page.evaluateOnNewDocument(prepare);
      await page.goto(pageUrl);
      await page.waitForFunction(() => document.getElementById('run').dataset.run !== undefined ||
        !document.getElementById('country-file').disabled);
      return { page, loaded };
    }

    test('every test case that a page can have gives the console, VEXA.NEW and outcome of the case', async (t) => {
      const { page } = await openPage();
      for (const name of fs.readdirSync(casesDir).sort()) {
        const folder = path.join(casesDir, name);
        await t.test(name, { skip: notForThePage(folder) }, async (c) => {
          // Each case on a fresh page, as the program starts afresh: a page
          // that downloads fast loses downloads in Chromium (of 40 in a row
          // the 11th, 22nd and 33rd never began).
          await page.reload();
          await page.waitForFunction(() => !document.getElementById('country-file').disabled);
          const inputs = fs.existsSync(path.join(folder, 'in')) ? fs.readdirSync(path.join(folder, 'in')) : [];
          const countryFile = inputs.find((file) => file.toLowerCase() === 'cty.dat');
          const date = dateOfCase(folder);
          if (countryFile === undefined) {
            // A file chosen, then none: the run has no file to read.
            await chooseFile(page, userFile(path.join(casesDir, 'worked_example', 'in', 'CTY.DAT'), 'CTY.DAT', date));
            await emptyPicker(page);
          } else {
            await chooseFile(page, userFile(path.join(folder, 'in', countryFile), countryFile, date));
          }
          if (foldedCase(folder)) {
            // The plain run first, as the page always starts; --fold is
            // what its button runs, when the refusal points at it.
            if (await page.$eval('#convert-folded', (button) => button.hidden)) {
              c.skip('the plain run is not refused for the layout of today\'s files, so the page offers no folding');
              return;
            }
            await page.$eval('#run', (run) => delete run.dataset.run);
            await page.click('#convert-folded');
            await runEnded(page);
            assert.equal(await page.$eval('#convert-folded', (button) => button.hidden), true);
          }
          // Standard error follows standard output in every case, so the
          // console box holds one after the other.
          const expectedConsole = readCase(folder, 'console');
          const expectedErrors = readCase(folder, 'errors');
          assert.equal(await consoleText(page), expectedConsole + expectedErrors);
          const expected = path.join(folder, 'VEXA.NEW');
          const target = await downloaded(page);
          const seen = await shown(page);
          // The reason is what the run wrote to standard error, and there
          // is none when it wrote nothing there.
          assert.equal(seen.reason, expectedErrors === '' ? null : expectedErrors.trimEnd());
          if (countryFile === undefined) {
            assert.equal(seen.fileInfo, 'No file chosen.');
            assert.equal(seen.againDisabled, true, '"Convert again" without a file');
          } else {
            const size = fs.statSync(path.join(folder, 'in', countryFile)).size;
            assert.equal(seen.fileInfo, `${countryFile}: ${size.toLocaleString('en-US')} bytes, modified ${dayInUtc(date)}`);
            assert.equal(seen.againDisabled, false);
          }
          if (fs.existsSync(expected)) {
            assert.ok(target, 'no VEXA.NEW offered');
            assert.ok(target.equals(fs.readFileSync(expected)), 'VEXA.NEW differs from the case');
            assert.equal(seen.outcome, 'ready');
            assert.equal(seen.summary, readySummary(expectedConsole, countryFile));
            assert.equal(seen.renameNote, true);
          } else {
            assert.equal(target, null, 'VEXA.NEW offered after a run that writes none');
            const outcome = expectedConsole.includes('CTY.DAT missing!')
              ? 'missing'
              : expectedConsole.includes('Format of CTY.DAT unknown.')
                ? 'refused'
                : 'error';
            assert.equal(seen.outcome, outcome);
            assert.equal(seen.renameNote, false, 'the rename note without a result');
            // Plain words, not the console's last line again.
            assert.ok(!seen.summary.includes('aborted'), seen.summary);
            if (outcome === 'refused') {
              const line = /line nr (\d+)/.exec(expectedConsole)[1];
              assert.match(seen.summary, new RegExp(`^${countryFile} is not a country file .* at line ${line}\\.`));
            }
          }
          assert.deepEqual(await page.evaluate(() => window.refused), []);
        });
      }
      await page.close();
    });

    test('a 50 MB file converts as the native program does, with a moving progress bar and a live page', async () => {
      const large = path.join(scratch, 'large.dat');
      if (!fs.existsSync(large)) {
        fs.writeFileSync(large, execFileSync(generator, [String(50 * 1024 * 1024)], { maxBuffer: 64 << 20 }));
      }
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
      // Thousands are grouped: "3,894 prefixes".
      const { summary } = await shown(page);
      assert.equal(summary, readySummary(native.console, 'CTY.DAT'));
      assert.match(summary, /ready: \d{1,3}(,\d{3})+ prefixes/);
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
          // The file's date beside its name is the same day.
          assert.match((await shown(page)).fileInfo, new RegExp(`modified ${expected.replaceAll('.', '\\.')}$`));
          assert.ok((await downloaded(page)).equals(native.target), 'VEXA.NEW differs from the native one');
        });
      }
      await page.close();
    });

    test('a file dropped anywhere on the page converts as a chosen one, and of several the first', async (t) => {
      const rows = [
        { where: 'drop-zone', files: 1 },
        { where: 'console', files: 1 },
        { where: 'help-title', files: 1 },
        { where: 'drop-zone', files: 3 },
      ];
      const folder = path.join(casesDir, 'worked_example');
      const bytes = [...fs.readFileSync(path.join(folder, 'in', 'CTY.DAT'))];
      const { page } = await openPage();
      for (const { where, files } of rows) {
        await t.test(`${files} on ${where}`, async () => {
          await page.$eval('#run', (run) => delete run.dataset.run);
          const dragged = await page.evaluate(
            (where, files, bytes, modified) => {
              const transfer = new DataTransfer();
              transfer.items.add(new File([new Uint8Array(bytes)], 'cty.dat', { lastModified: modified }));
              for (let i = 1; i < files; ++i) transfer.items.add(new File(['not this one'], `other-${i}.dat`));
              const target = document.getElementById(where);
              window.fire = (type) =>
                target.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
              window.fire('dragenter');
              // Not cancelled, the browser would open the file itself.
              return { taken: !window.fire('dragover'), shown: document.documentElement.classList.contains('dragging') };
            },
            where,
            files,
            bytes,
            caseDate.getTime(),
          );
          if (where === 'console') await page.screenshot({ path: shot('dragging-desktop'), fullPage: true });
          const dropped = await page.evaluate(() => {
            window.fire('drop');
            return document.documentElement.classList.contains('dragging');
          });
          const dragState = { ...dragged, after: dropped };
          assert.deepEqual(dragState, { taken: true, shown: true, after: false });
          await runEnded(page);
          assert.equal(await consoleText(page), readCase(folder, 'console'));
          assert.ok((await downloaded(page)).equals(fs.readFileSync(path.join(folder, 'VEXA.NEW'))));
          const seen = await shown(page);
          assert.match(seen.fileInfo, /^cty\.dat: /);
          assert.equal(
            seen.fileNote,
            files === 1 ? null : `${files} files were dropped: only the first, cty.dat, is converted.`,
          );
        });
      }
      await page.close();
    });

    test('the keyboard alone chooses a file, converts, downloads with Enter or Space and copies the console', async () => {
      const folder = path.join(casesDir, 'worked_example');
      const expectedConsole = readCase(folder, 'console');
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
      assert.match(names.picker, /Choose the country file \(CTY\.DAT\)\s+or drop it anywhere on the page/);
      assert.equal(names.console, 'Console');
      assert.ok(names.progress);

      await page.keyboard.press('Enter');
      // Any name will do: the page has only the one file.
      await (await chooser).accept([userFile(path.join(folder, 'in', 'CTY.DAT'), 'country-2026.dat', caseDate)]);
      await runEnded(page);
      assert.equal(await consoleText(page), expectedConsole);
      await page.keyboard.press('Tab');
      assert.equal(await focused(), 'download');
      for (const key of ['Enter', ' ']) {
        const target = await downloaded(page, () => page.keyboard.press(key));
        assert.ok(target?.equals(fs.readFileSync(path.join(folder, 'VEXA.NEW'))), `${key === ' ' ? 'Space' : key} saved no VEXA.NEW`);
      }
      await page.keyboard.press('Tab');
      assert.equal(await focused(), 'convert');
      await page.keyboard.press('Tab');
      assert.equal(await focused(), 'copy-console');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.getElementById('copy-note').textContent !== '');
      // Pasted into a box of the test's own, the copy is the console.
      await page.evaluate(() => {
        const box = document.createElement('textarea');
        box.id = 'pasted';
        document.body.append(box);
        box.focus();
      });
      await page.keyboard.down('Control');
      await page.keyboard.press('KeyV');
      await page.keyboard.up('Control');
      assert.equal(await page.$eval('#copy-note', (note) => note.textContent), 'Console copied.');
      assert.equal(await page.$eval('#pasted', (box) => box.value), expectedConsole);
      await page.close();
    });

    test('before a file there is nothing to repeat, and the module is compiled once for every run', async () => {
      const { page } = await openPage(() => {
        // Counts the page's compilations and the outcome box's place at
        // every change of the run's state.
        window.compilations = 0;
        const compile = WebAssembly.compile;
        WebAssembly.compile = (...args) => {
          window.compilations += 1;
          return compile.apply(WebAssembly, args);
        };
        window.places = [];
        document.addEventListener('DOMContentLoaded', () => {
          const run = document.getElementById('run');
          const place = () =>
            window.places.push(`${run.dataset.run} ${document.getElementById('outcome').getBoundingClientRect().top}`);
          place();
          new MutationObserver(place).observe(run, { attributes: true, attributeFilter: ['data-run'] });
        });
      });
      const before = await shown(page);
      assert.equal(before.againDisabled, true, '"Convert again" before a file');
      assert.equal(await page.$eval('#copy-console', (button) => button.disabled), true);
      assert.equal(await page.$eval('#download', (button) => button.hidden), true);
      assert.equal(before.renameNote, false);
      const sample = userFile(path.join(casesDir, 'worked_example', 'in', 'CTY.DAT'), 'CTY.DAT', caseDate);
      await chooseFile(page, sample);
      for (let i = 0; i < 2; ++i) {
        await page.$eval('#run', (run) => delete run.dataset.run);
        await page.click('#convert');
        await runEnded(page);
        assert.equal(await consoleText(page), readCase(path.join(casesDir, 'worked_example'), 'console'));
      }
      assert.equal(await page.evaluate(() => window.compilations), 1);
      // The progress bar's room is kept: the outcome stays where it was
      // when a run starts and when it ends.
      const places = await page.evaluate(() => window.places);
      assert.ok(places.some((place) => place.startsWith('running ')), places.join(', '));
      assert.equal(new Set(places.map((place) => place.split(' ')[1])).size, 1, places.join(', '));
      await page.close();
    });

    test('the page shows the version it was built as', async () => {
      const version = /^ctyconv-(.+)-web$/.exec(path.basename(pageDir))?.[1];
      assert.ok(version, `no version in the page's folder name ${pageDir}`);
      const { page } = await openPage();
      assert.equal(await page.$eval('footer', (footer) => footer.textContent), `ctyconv ${version}`);
      await page.close();
    });

    test('a browser without WebAssembly is told so, and nothing can be started', async () => {
      const { page } = await openPage(() => delete window.WebAssembly);
      const seen = await shown(page);
      assert.equal(seen.outcome, 'cannot-run');
      assert.equal(seen.word, 'Cannot run');
      assert.match(seen.summary, /^This browser has no WebAssembly, which the converter needs\./);
      assert.equal(await page.$eval('#country-file', (picker) => picker.disabled), true);
      assert.equal(seen.againDisabled, true);
      await page.close();
    });

    test('without JavaScript the page says so, and nothing can be started', { skip: lacks('scripting') }, async () => {
      const page = await browser.newPage();
      await page.setJavaScriptEnabled(false);
      await page.goto(pageUrl);
      // The page's script would have enabled the picker.
      const { text, disabled } = await page.evaluate(() => ({
        text: document.querySelector('.cannot-run')?.textContent.replace(/\s+/g, ' '),
        disabled: document.getElementById('country-file').disabled,
      }));
      assert.match(text, /This page needs JavaScript, which is turned off here/);
      assert.equal(disabled, true);
      await page.close();
    });

    // Each outcome as it looks, on a desktop and on two phone widths; on a
    // phone nothing may be cut off. Screenshots go to OUT_DIR.
    test('every outcome is told apart and fits a desktop and a phone of 390 and 360 px', async (t) => {
      const sample = path.join(casesDir, 'bundled_sample', 'in', 'CTY.DAT');
      const refused = path.join(casesDir, 'malformed_keeps_target', 'in', 'CTY.DAT');
      const outcomes = [
        { name: 'ready', reach: (page) => chooseFile(page, userFile(sample, 'CTY.DAT', caseDate)) },
        {
          name: 'missing',
          reach: async (page) => {
            await chooseFile(page, userFile(sample, 'CTY.DAT', caseDate));
            await emptyPicker(page);
          },
        },
        { name: 'refused', reach: (page) => chooseFile(page, userFile(refused, 'CTY.DAT', caseDate)) },
        {
          name: 'error',
          reach: async (page) => {
            const file = userFile(sample, 'CTY.DAT', caseDate);
            await chooseFile(page, file);
            fs.rmSync(file);
            await page.$eval('#run', (run) => delete run.dataset.run);
            await page.click('#convert');
            await runEnded(page);
          },
        },
        { name: 'cannot-run', prepare: () => delete window.WebAssembly, reach: async () => {} },
        { name: 'noscript', scripting: false, skip: lacks('scripting'), reach: async () => {} },
      ];
      // One page per outcome, resized: a phone's width at its pixel ratio.
      // Puppeteer reloads a page whose isMobile changes, so none is set;
      // the page's viewport is the device width either way.
      const widths = [
        { width: 1024, height: 900, name: 'desktop', ratio: 1 },
        { width: 390, height: 844, name: '390px', ratio: 2 },
        { width: 360, height: 740, name: '360px', ratio: 2 },
      ];
      const words = new Map();
      for (const { name, prepare, reach, scripting, skip } of outcomes) {
        await t.test(name, { skip }, async () => {
          let page;
          if (scripting === false) {
            page = await browser.newPage();
            await page.setJavaScriptEnabled(false);
            await page.goto(pageUrl);
          } else {
            ({ page } = await openPage(prepare));
          }
          await reach(page);
          for (const { width, height, name: size, ratio } of widths) {
            await page.setViewport({ width, height, deviceScaleFactor: ratio });
            await page.screenshot({ path: shot(`${name}-${size}`), fullPage: true });
            assert.deepEqual(await cutOff(page), [], `cut off at ${size}`);
          }
          if (scripting !== false) {
            const seen = await shown(page);
            assert.equal(seen.outcome, name);
            words.set(name, seen.word);
            // The colour comes with a word: the outcome reads apart
            // without it.
            assert.ok(seen.word !== '', `no word for ${name}`);
            // On a phone the summary carries what the console says.
            if (name === 'ready') assert.match(seen.summary, /135 prefixes/);
          }
          await page.close();
        });
      }
      const told = [...words.values()];
      assert.equal(new Set(told).size, told.length, told.join(', '));
    });

    test('a refusal of the layout of today\'s files offers folding, which then converts', async () => {
      const { page } = await openPage();
      const todays = path.join(casesDir, 'fold_converts_todays_layout', 'in', 'CTY.DAT');
      await chooseFile(page, userFile(todays, 'CTY.DAT', caseDate));
      assert.equal((await shown(page)).outcome, 'refused');
      assert.equal(await page.$eval('#convert-folded', (button) => button.hidden), false);
      for (const { width, height, name, ratio } of [
        { width: 1024, height: 900, name: 'desktop', ratio: 1 },
        { width: 360, height: 740, name: '360px', ratio: 2 },
      ]) {
        await page.setViewport({ width, height, deviceScaleFactor: ratio });
        await page.screenshot({ path: shot(`refused-todays-layout-${name}`), fullPage: true });
        assert.deepEqual(await cutOff(page), [], `cut off at ${name}`);
      }
      await page.$eval('#run', (run) => delete run.dataset.run);
      await page.focus('#convert-folded');
      await page.keyboard.press('Enter');
      await runEnded(page);
      assert.equal((await shown(page)).outcome, 'ready');
      assert.equal(await page.$eval('#convert-folded', (button) => button.hidden), true);
      await page.screenshot({ path: shot('folded-360px'), fullPage: true });
      const expected = fs.readFileSync(path.join(casesDir, 'fold_converts_todays_layout', 'VEXA.NEW'));
      assert.ok((await downloaded(page)).equals(expected), 'the folded VEXA.NEW differs from ctyconv --fold');
      await page.close();
    });

    test('on a phone in dark mode the page fits the screen', { skip: lacks('mediaFeatures') }, async () => {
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
      assert.deepEqual(await cutOff(page), []);
      await page.screenshot({ path: shot('ready-phone-dark'), fullPage: true });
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
      await page.waitForFunction(() => !document.getElementById('country-file').disabled);
      await chooseFile(page, userFile(path.join(folder, 'in', 'CTY.DAT'), 'CTY.DAT', caseDate));
      assert.equal(await consoleText(page), readCase(folder, 'console'));
      assert.ok((await downloaded(page)).equals(fs.readFileSync(path.join(folder, 'VEXA.NEW'))));
      assert.deepEqual(served.filter((url) => url !== '/favicon.ico'), ['/index.html', '/ctyconv.css', '/ctyconv.js']);
      await page.close();
      server.close();
    });

    test('a file gone or changed on disk since it was chosen ends the run with a run-time error', async (t) => {
      const rows = [
        { change: 'deleted', alter: (file) => fs.rmSync(file), code: '002' },
        {
          change: 'rewritten',
          alter: (file) => fs.appendFileSync(file, 'more\r\n'),
          code: '005',
          skip: browserName === 'firefox' && 'Firefox reads a changed file as it is now, up to its size when chosen, with no error',
        },
      ];
      const summaries = {
        '002': /could not be read: it was moved or deleted after it was chosen\./,
        '005': /could not be read: it may have been changed, moved or deleted since it was chosen\./,
      };
      const sample = path.join(casesDir, 'worked_example', 'in', 'CTY.DAT');
      const { page } = await openPage();
      for (const { change, alter, code, skip } of rows) {
        await t.test(change, { skip }, async () => {
          const file = userFile(sample, 'CTY.DAT', caseDate);
          await chooseFile(page, file);
          alter(file);
          await page.$eval('#run', (run) => delete run.dataset.run);
          await page.click('#convert');
          await runEnded(page);
          const line = `Runtime error ${code} at read CTY.DAT.`;
          assert.equal(await consoleText(page), `Conversion of CTY.DAT (by CT QX7R) for LUMAlog\n${line}\n`);
          assert.equal(await downloaded(page), null, 'VEXA.NEW offered after a failed run');
          const seen = await shown(page);
          assert.equal(seen.outcome, 'error');
          assert.match(seen.summary, summaries[code]);
          assert.equal(seen.reason, line);
          assert.equal(seen.renameNote, false);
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
    // follows Chromium's workers too); the proxy cuts the rest of the
    // network off. The browser's own background requests reach the proxy as
    // well, so it is not the measure of the page.
    test('the page asks for nothing but its own files, and a request would have been seen', { skip: lacks('requests') }, async () => {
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
  });
}
