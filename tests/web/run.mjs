// Runs the page in Debian's Chromium and Firefox ESR, headless and from
// file://, and holds it to the native program: every test case's console
// and VEXA.NEW byte for byte, how each run's outcome is told, files of
// today's layout converted at once with --fold, the warnings, zips whole,
// damaged and without a cty.dat, a large file with a moving progress bar,
// the date in the browser's time zone, the keyboard and where it lands
// after a run, drops, phone widths and buttons that stay in place, a
// browser that cannot run it, and not one network request. Screenshots of
// each state go to OUT_DIR.
//
//   node run.mjs PAGE_DIR CASES_DIR NATIVE_CTYCONV GENERATOR OUT_DIR
//
// The browsers are CTYCONV_BROWSERS (default "chromium firefox"), found as
// CTYCONV_CHROMIUM or chromium on the PATH and CTYCONV_FIREFOX or
// firefox-esr on the PATH. CTYCONV_NO_SANDBOX=reason runs Chromium without
// its sandbox, for the reason given; as root it always runs without.
import { after, before, describe, test as untimedTest } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

// A stalled browser fails the test instead of holding up CI.
const test = (name, options, body) =>
  body === undefined
    ? untimedTest(name, { timeout: 180_000 }, options)
    : untimedTest(name, { timeout: 180_000, ...options }, body);

const [pageDir, casesDir, nativeProgram, generator, outDir] = process.argv.slice(2).map((p) => path.resolve(p));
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

// Small country files for the page's own states, in the layout of the
// test cases: a header line per country, then its prefix lines.
const header = (name, prefix) => `${`${name}:`.padEnd(26)}14:  28:  EU:   51.00:   -10.00:    -1.0:  ${prefix}:`;
const prefixList = (prefix, from, count) => Array.from({ length: count }, (_, i) => `${prefix}${from + i}`).join(',');
const countryFile = (...lines) => lines.map((line) => `${line}\r\n`).join('');
const fixtures = {
  // Converts with no warning.
  plain: countryFile(header('Ruritania', 'RU'), '    RU1,RU2,', '    RU3;'),
  // Today's layout: a comment line and a prefix line of 124 characters.
  todays: countryFile(
    '# Ruritania and Elbonia, as published since 2023',
    header('Ruritania', 'RU'),
    `    ${prefixList('RU', 100, 20)};`,
    header('Elbonia', 'EL9'),
    '    EL9,EL8;',
  ),
  // The old layout, but its prefix line of 76 characters becomes a target
  // line of 81: "1 RU    ," and twelve prefixes of five with their commas.
  long: countryFile(header('Ruritania', 'RU'), `    ${prefixList('RU', 100, 12)};`),
  // Cut short after a line that ends with ",".
  cut: countryFile(header('Ruritania', 'RU'), '    RU1,RU2,', header('Elbonia', 'EL9'), '    EL9,'),
  empty: '',
};
const fixture = (name) => {
  const file = path.join(scratch, `fixture-${name}.dat`);
  if (!fs.existsSync(file)) fs.writeFileSync(file, fixtures[name], 'latin1');
  return file;
};

// A zip of `entries` ({ name, data, stored }), as zip tools write one: the
// entries, each after its local header, then the central directory and its
// end record. Every entry is dated `date` in the DOS form, in UTC, the
// browsers' time zone here.
function zipOf(entries, date = caseDate) {
  const dosDate = ((date.getUTCFullYear() - 1980) << 9) | ((date.getUTCMonth() + 1) << 5) | date.getUTCDate();
  const dosTime = (date.getUTCHours() << 11) | (date.getUTCMinutes() << 5) | (date.getUTCSeconds() >> 1);
  const parts = [];
  const central = [];
  let offset = 0;
  for (const { name, data, stored } of entries) {
    const bytes = Buffer.from(data, 'latin1');
    const packed = stored ? bytes : zlib.deflateRawSync(bytes);
    const nameBytes = Buffer.from(name);
    const fields = (record, at) => {
      record.writeUInt16LE(20, at);
      record.writeUInt16LE(stored ? 0 : 8, at + 4);
      record.writeUInt16LE(dosTime, at + 6);
      record.writeUInt16LE(dosDate, at + 8);
      record.writeUInt32LE(zlib.crc32(bytes), at + 10);
      record.writeUInt32LE(packed.length, at + 14);
      record.writeUInt32LE(bytes.length, at + 18);
      record.writeUInt16LE(nameBytes.length, at + 22);
    };
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    fields(local, 4);
    const entry = Buffer.alloc(46);
    entry.writeUInt32LE(0x02014b50, 0);
    entry.writeUInt16LE(20, 4);
    fields(entry, 6);
    entry.writeUInt32LE(offset, 42);
    parts.push(local, nameBytes, packed);
    central.push(entry, nameBytes);
    offset += local.length + nameBytes.length + packed.length;
  }
  const directory = Buffer.concat(central);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...parts, directory, end]);
}

// A zip written to the scratch folder under `name`.
function zipFile(name, bytes) {
  const folder = fs.mkdtempSync(path.join(scratch, 'zip-'));
  const file = path.join(folder, name);
  fs.writeFileSync(file, bytes);
  fs.utimesSync(file, caseDate, caseDate);
  return file;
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
  if (await button.evaluate((b) => b.disabled)) return null;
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
      warnings: [...document.querySelectorAll('#warnings li')].map((item) => item.textContent),
      renameNote: visible('rename-note'),
      foldOffered: visible('fold-lines'),
      fileInfo: text('file-info'),
      fileNote: visible('file-note') ? text('file-note') : null,
      againDisabled: document.getElementById('convert').disabled,
    };
  });
}

// The native program's console (standard output, then standard error, as
// the page shows them) and VEXA.NEW, or null, for the same file and date.
function nativeRun(file, date, zone, args = []) {
  const folder = path.dirname(userFile(file, 'CTY.DAT', date));
  const run = spawnSync(nativeProgram, args, { cwd: folder, env: { TZ: zone }, encoding: 'latin1' });
  assert.equal(run.status, 0, run.stderr);
  const target = path.join(folder, 'VEXA.NEW');
  return {
    console: run.stdout + run.stderr,
    output: run.stdout,
    errors: run.stderr,
    target: fs.existsSync(target) ? fs.readFileSync(target) : null,
  };
}

// What the page's summary says of a VEXA.NEW made by this console.
function readySummary(console, name) {
  const count = Number(/(\d+) prefix\. writen/.exec(console)[1]);
  const date = /CTY\.DAT - +(\S+)/.exec(console)[1];
  return `VEXA.NEW is ready: ${count.toLocaleString('en-US')} prefix${count === 1 ? '' : 'es'} from ${name}, dated ${date}.`;
}

// The program's line that points at --fold, which the page follows itself.
const foldHint = 'ctyconv --fold converts country files';

// The outcome the page gives a run that wrote VEXA.NEW with these errors.
const readyOutcome = (errors) => (errors.includes('Warning: ') ? 'warning' : 'ready');

// Neither the outcome nor its reason speaks of command lines: those are
// the console's.
function inPlainWords(seen) {
  const said = [seen.summary, seen.reason ?? '', ...seen.warnings].join('\n');
  return !/ctyconv -|--fold/.test(said);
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
    if (console.scrollHeight > console.clientHeight + 1)
      out.push(`the console hides lines: ${console.scrollHeight} px in ${console.clientHeight}`);
    if (document.documentElement.scrollWidth > width)
      out.push(`the page is ${document.documentElement.scrollWidth} px`);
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
      await page.waitForFunction(
        () =>
          document.getElementById('run').dataset.run !== undefined || !document.getElementById('country-file').disabled,
      );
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
          // What the page should show. Standard error follows standard
          // output in every case, so the console box holds one after the
          // other. The page starts with the plain run; when that is refused
          // for the layout of today's files, it runs --fold at once and
          // the console holds both runs.
          const source = countryFile === undefined ? null : path.join(folder, 'in', countryFile);
          let output = readCase(folder, 'console');
          let errors = readCase(folder, 'errors');
          let expectedTarget = fs.existsSync(path.join(folder, 'VEXA.NEW'))
            ? fs.readFileSync(path.join(folder, 'VEXA.NEW'))
            : null;
          let before = '';
          let viaButton = false;
          if (foldedCase(folder)) {
            const plain = nativeRun(source, date, 'UTC');
            if (plain.errors.includes(foldHint)) {
              before = plain.console;
            } else if (plain.errors.includes('longer than 80 characters')) {
              viaButton = true;
            } else {
              c.skip('the plain run neither points at --fold nor warns of long lines, so the page does not fold');
              return;
            }
          } else if (errors.includes(foldHint)) {
            const folded = nativeRun(source, date, 'UTC', ['--fold']);
            before = output + errors;
            [output, errors, expectedTarget] = [folded.output, folded.errors, folded.target];
          }
          if (viaButton) {
            assert.equal((await shown(page)).foldOffered, true, 'no "Fold long lines" after the long-lines warning');
            await page.$eval('#run', (run) => delete run.dataset.run);
            await page.click('#fold-lines');
            await runEnded(page);
          }
          assert.equal(await consoleText(page), before + output + errors);
          const target = await downloaded(page);
          const seen = await shown(page);
          // The reason is what the run wrote to standard error but its
          // warnings, which the page words itself, one for one.
          const errorLines = errors.split('\n').filter((line) => line !== '');
          const reasonLines = errorLines.filter((line) => !line.startsWith('Warning: ') && !line.startsWith(foldHint));
          assert.equal(seen.reason, reasonLines.length === 0 ? null : reasonLines.join('\n'));
          assert.equal(seen.warnings.length, errorLines.length - reasonLines.length, seen.warnings.join(' | '));
          assert.ok(inPlainWords(seen), JSON.stringify(seen));
          assert.equal(seen.foldOffered, errors.includes('longer than 80 characters'));
          if (countryFile === undefined) {
            assert.equal(seen.fileInfo, 'No file chosen.');
            assert.equal(seen.againDisabled, true, '"Convert again" without a file');
          } else {
            const size = fs.statSync(source).size;
            assert.equal(
              seen.fileInfo,
              `${countryFile}: ${size.toLocaleString('en-US')} bytes, modified ${dayInUtc(date)}`,
            );
            assert.equal(seen.againDisabled, false);
          }
          if (expectedTarget !== null) {
            assert.ok(target, 'no VEXA.NEW offered');
            assert.ok(target.equals(expectedTarget), 'VEXA.NEW differs from the case');
            assert.equal(seen.outcome, readyOutcome(errors));
            assert.ok(seen.summary.startsWith(readySummary(output, countryFile)), seen.summary);
            assert.equal(/folded/.test(seen.summary), before !== '' || viaButton, seen.summary);
            assert.equal(seen.renameNote, true);
          } else {
            assert.equal(target, null, 'VEXA.NEW offered after a run that writes none');
            const outcome = output.includes('CTY.DAT missing!')
              ? 'missing'
              : output.includes('Format of CTY.DAT unknown.')
                ? 'refused'
                : 'error';
            assert.equal(seen.outcome, outcome);
            assert.equal(seen.renameNote, false, 'the rename note without a result');
            // Plain words, not the console's last line again.
            assert.ok(!seen.summary.includes('aborted'), seen.summary);
            if (outcome === 'refused') {
              const line = /line nr (\d+)/.exec(output)[1];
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
      assert.ok(summary.startsWith(readySummary(native.console, 'CTY.DAT')), summary);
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
              return {
                taken: !window.fire('dragover'),
                shown: document.documentElement.classList.contains('dragging'),
              };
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
          assert.equal(await consoleText(page), readCase(folder, 'console') + readCase(folder, 'errors'));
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
      const expectedConsole = readCase(folder, 'console') + readCase(folder, 'errors');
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
      assert.match(names.picker, /Choose the country file \(CTY\.DAT or its zip\)\s+or drop it anywhere on the page/);
      assert.equal(names.console, 'Console');
      assert.ok(names.progress);

      await page.keyboard.press('Enter');
      // Any name will do: the page has only the one file.
      await (await chooser).accept([userFile(path.join(folder, 'in', 'CTY.DAT'), 'country-2026.dat', caseDate)]);
      await runEnded(page);
      assert.equal(await consoleText(page), expectedConsole);
      // The end of the run hands the keyboard to the download.
      assert.equal(await focused(), 'download');
      for (const key of ['Enter', ' ']) {
        const target = await downloaded(page, () => page.keyboard.press(key));
        assert.ok(
          target?.equals(fs.readFileSync(path.join(folder, 'VEXA.NEW'))),
          `${key === ' ' ? 'Space' : key} saved no VEXA.NEW`,
        );
      }
      await page.keyboard.press('Tab');
      assert.equal(await focused(), 'convert');
      await page.keyboard.press('Tab');
      assert.equal(await focused(), 'copy-console');
      // The worked example has a line too long for VEXA.DAT.
      await page.keyboard.press('Tab');
      assert.equal(await focused(), 'fold-lines');
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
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
      assert.equal(await page.$eval('#download', (button) => button.disabled), true);
      assert.equal(before.renameNote, false);
      const sample = userFile(path.join(casesDir, 'worked_example', 'in', 'CTY.DAT'), 'CTY.DAT', caseDate);
      await chooseFile(page, sample);
      for (let i = 0; i < 2; ++i) {
        await page.$eval('#run', (run) => delete run.dataset.run);
        await page.click('#convert');
        await runEnded(page);
        const example = path.join(casesDir, 'worked_example');
        assert.equal(await consoleText(page), readCase(example, 'console') + readCase(example, 'errors'));
      }
      assert.equal(await page.evaluate(() => window.compilations), 1);
      // The progress bar's room is kept: the outcome stays where it was
      // when a run starts and when it ends.
      const places = await page.evaluate(() => window.places);
      assert.ok(
        places.some((place) => place.startsWith('running ')),
        places.join(', '),
      );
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
      // A current browser is what helps, not a setting to look for.
      assert.match(
        seen.summary,
        /^This browser cannot run the converter: it has no WebAssembly\. Open this page in a current browser/,
      );
      assert.doesNotMatch(seen.summary, /turn|setting|enable/i);
      assert.equal(await page.$eval('#country-file', (picker) => picker.disabled), true);
      assert.equal(seen.againDisabled, true);
      await page.close();
    });

    test('without JavaScript the page says so, and nothing can be started', { skip: lacks('scripting') }, async () => {
      const page = await browser.newPage();
      await page.setJavaScriptEnabled(false);
      await page.goto(pageUrl);
      // Past the moment after which a page whose script did not come says
      // so: that note is not for a page whose scripts are off.
      await new Promise((resolve) => setTimeout(resolve, 2500));
      // The page's script would have enabled the picker; and nothing but
      // the title and the word that the page needs JavaScript shows.
      const { text, disabled, seen } = await page.evaluate(() => ({
        text: document.querySelector('.cannot-run')?.textContent.replace(/\s+/g, ' '),
        disabled: document.getElementById('country-file').disabled,
        seen: document.body.innerText.replace(/\s+/g, ' ').trim(),
      }));
      assert.match(text, /This page needs JavaScript, which is turned off here/);
      assert.equal(disabled, true);
      assert.equal(seen, `CTY.DAT to VEXA.NEW ${text.trim()}`);
      await page.close();
    });

    test('a run whose worker the browser ends is told as Stopped, with nothing to download', async () => {
      // The worker ends as a browser ends one that ran out of memory.
      const { page } = await openPage(() => {
        window.Worker = class {
          postMessage() {
            setTimeout(() => this.onerror({ message: 'out of memory', preventDefault() {} }));
          }
          terminate() {}
        };
      });
      await chooseFile(page, userFile(fixture('plain'), 'CTY.DAT', caseDate));
      const seen = await shown(page);
      assert.equal(seen.outcome, 'stopped');
      assert.equal(seen.word, 'Stopped');
      assert.equal(seen.summary, 'The conversion stopped: out of memory.');
      assert.equal(seen.renameNote, false);
      assert.equal(await page.$eval('#download', (button) => button.disabled), true);
      // The same file may be tried again.
      assert.equal(seen.againDisabled, false);
      await page.close();
    });

    test('a page whose ctyconv.js did not come says so, after a moment or at once without its style', async () => {
      const notStarted = (page) =>
        page.evaluate(() => {
          const note = document.getElementById('not-started');
          return note && { visible: getComputedStyle(note).visibility === 'visible', text: note.innerText };
        });
      // Started, the page has no such note.
      const { page: started } = await openPage();
      assert.equal(await notStarted(started), null);
      await started.close();
      for (const [name, files] of [
        ['with its style', ['index.html', 'ctyconv.css']],
        ['alone, as a zip opened in place leaves it', ['index.html']],
      ]) {
        const folder = fs.mkdtempSync(path.join(scratch, 'without-script-'));
        for (const file of files) fs.copyFileSync(path.join(pageDir, file), path.join(folder, file));
        const page = await browser.newPage();
        await page.goto(pathToFileURL(path.join(folder, 'index.html')).href);
        const early = await notStarted(page);
        // A script on its way is not told off as missing.
        assert.equal(early.visible, files.length === 1, `${name}: shown at once`);
        await page.waitForFunction(
          () => getComputedStyle(document.getElementById('not-started')).visibility === 'visible',
          { timeout: 10_000 },
        );
        const late = await notStarted(page);
        assert.match(late.text, /^The converter did not start: ctyconv\.js, which belongs beside this page, did not load\./, name);
        assert.match(late.text, /Unpack the whole zip and open index\.html in the unpacked folder/, name);
        assert.equal(await page.$eval('#country-file', (picker) => picker.disabled), true, name);
        await page.close();
      }
    });

    // A fresh page brought to each state the page can show, for the tests
    // of how the states look and where their buttons are.
    const againWith = async (page, button = '#convert') => {
      await page.$eval('#run', (run) => delete run.dataset.run);
      await page.click(button);
      await runEnded(page);
    };
    const deflatedZip = () =>
      zipFile(
        'cty-3410.zip',
        zipOf([
          { name: 'readme.txt', data: 'Country files\r\n' },
          { name: 'cty/CTY.DAT', data: fs.readFileSync(fixture('plain'), 'latin1') },
        ]),
      );
    const states = [
      { name: 'idle', kind: 'idle', reach: async () => {} },
      {
        name: 'ready',
        kind: 'ready',
        reach: (page) => chooseFile(page, userFile(fixture('plain'), 'CTY.DAT', caseDate)),
      },
      {
        name: 'ready-folded',
        kind: 'ready',
        reach: (page) => chooseFile(page, userFile(fixture('todays'), 'cty.dat', caseDate)),
      },
      {
        name: 'warning',
        kind: 'warning',
        reach: (page) => chooseFile(page, userFile(fixture('long'), 'CTY.DAT', caseDate)),
      },
      {
        name: 'warning-folded',
        kind: 'ready',
        reach: async (page) => {
          await chooseFile(page, userFile(fixture('long'), 'CTY.DAT', caseDate));
          await againWith(page, '#fold-lines');
        },
      },
      {
        name: 'warning-cut',
        kind: 'warning',
        reach: (page) => chooseFile(page, userFile(fixture('cut'), 'CTY.DAT', caseDate)),
      },
      {
        name: 'warning-empty',
        kind: 'warning',
        reach: (page) => chooseFile(page, userFile(fixture('empty'), 'CTY.DAT', caseDate)),
      },
      {
        name: 'missing',
        kind: 'missing',
        reach: async (page) => {
          await chooseFile(page, userFile(fixture('plain'), 'CTY.DAT', caseDate));
          await emptyPicker(page);
        },
      },
      {
        name: 'refused',
        kind: 'refused',
        reach: (page) =>
          chooseFile(
            page,
            userFile(path.join(casesDir, 'header_without_continent_refused', 'in', 'CTY.DAT'), 'CTY.DAT', caseDate),
          ),
      },
      {
        name: 'error',
        kind: 'error',
        reach: async (page) => {
          const file = userFile(fixture('plain'), 'CTY.DAT', caseDate);
          await chooseFile(page, file);
          fs.rmSync(file);
          await againWith(page);
        },
      },
      { name: 'zip', kind: 'ready', reach: (page) => chooseFile(page, deflatedZip()) },
      {
        name: 'zip-without-cty',
        kind: 'missing',
        reach: (page) =>
          chooseFile(
            page,
            zipFile(
              'country-files.zip',
              zipOf(
                ['cty_wt.dat', 'cty_wt_mod.dat', 'wl_cty.dat', 'cty.csv', 'cty.plist', 'readme.txt', 'cty/'].map(
                  (name) => ({ name, data: 'x' }),
                ),
              ),
            ),
          ),
      },
      {
        name: 'zip-damaged',
        kind: 'error',
        reach: (page) => chooseFile(page, zipFile('cty.zip', fs.readFileSync(deflatedZip()).subarray(0, 200))),
      },
      { name: 'cannot-run', kind: 'cannot-run', prepare: () => delete window.WebAssembly, reach: async () => {} },
      { name: 'noscript', scripting: false, skip: lacks('scripting'), reach: async () => {} },
    ];
    async function reachState(state) {
      let page;
      if (state.scripting === false) {
        page = await browser.newPage();
        await page.setJavaScriptEnabled(false);
        await page.goto(pageUrl);
      } else {
        ({ page } = await openPage(state.prepare));
      }
      await state.reach(page);
      return page;
    }

    // Where each button and the console are, to the pixel.
    const places = (page) =>
      page.evaluate(() =>
        Object.fromEntries(
          ['download', 'convert', 'copy-console', 'fold-lines', 'console'].map((id) => {
            const box = document.getElementById(id).getBoundingClientRect();
            return [id, { left: box.left, top: box.top }];
          }),
        ),
      );

    // Each state as it looks, on a desktop and on two phone widths; on a
    // phone nothing may be cut off, and at 390 and 1280 px the buttons and
    // the console stay where they are in the idle page. Screenshots go to
    // OUT_DIR.
    test('every outcome is told apart, fits a desktop and a phone of 390 and 360 px, and moves no button', async (t) => {
      const widths = [
        { width: 1280, height: 900, name: 'desktop', ratio: 1, still: true },
        { width: 390, height: 844, name: '390px', ratio: 2, still: true },
        { width: 360, height: 740, name: '360px', ratio: 2 },
      ];
      const looks = new Map();
      const idlePlaces = new Map();
      const moved = [];
      const largest = new Map();
      for (const state of states) {
        await t.test(state.name, { skip: state.skip }, async () => {
          const page = await reachState(state);
          // One page per state, resized: a phone's width at its pixel
          // ratio. Puppeteer reloads a page whose isMobile changes, so none
          // is set; the page's viewport is the device width either way.
          for (const { width, height, name: size, ratio, still } of widths) {
            await page.setViewport({ width, height, deviceScaleFactor: ratio });
            await page.screenshot({ path: shot(`${state.name}-${size}`), fullPage: true });
            assert.deepEqual(await cutOff(page), [], `cut off at ${size}`);
            if (!still || state.scripting === false) continue;
            const here = await places(page);
            if (!idlePlaces.has(size)) idlePlaces.set(size, here);
            for (const [id, { left, top }] of Object.entries(idlePlaces.get(size))) {
              const shift = Math.max(Math.abs(here[id].left - left), Math.abs(here[id].top - top));
              largest.set(size, Math.max(largest.get(size) ?? 0, shift));
              if (shift > 4) moved.push(`${id} by ${shift} px at ${size} in ${state.name}`);
            }
          }
          if (state.scripting !== false) {
            const seen = await shown(page);
            assert.equal(seen.outcome, state.kind);
            assert.ok(inPlainWords(seen), JSON.stringify(seen));
            const look = await page.evaluate(() => ({
              mark: document.getElementById('outcome-mark').textContent,
              colour: getComputedStyle(document.getElementById('outcome')).borderLeftColor,
            }));
            looks.set(seen.outcome, { word: seen.word, ...look });
          }
          await page.close();
        });
      }
      assert.deepEqual(moved, []);
      console.log(
        `# largest shift of a button or the console from the idle page: ${[...largest].map(([size, px]) => `${px} px at ${size}`).join(', ')}`,
      );
      // Each outcome has its mark, colour and word: it reads apart without
      // the colour too.
      const told = [...looks].filter(([kind]) => kind !== 'idle');
      for (const feature of ['word', 'mark', 'colour']) {
        const values = told.map(([, look]) => look[feature]);
        assert.equal(
          new Set(values).size,
          values.length,
          `${feature}: ${told.map(([kind, look]) => `${kind} ${look[feature]}`).join(', ')}`,
        );
      }
      console.log(
        `# outcomes: ${told.map(([kind, look]) => `${kind} "${look.mark} ${look.word}" ${look.colour}`).join('; ')}`,
      );
    });

    test("a file of today's layout converts on the first try, as ctyconv --fold, and the console shows both runs", async () => {
      const { page } = await openPage();
      const file = userFile(fixture('todays'), 'cty.dat', caseDate);
      const plain = nativeRun(file, caseDate, 'UTC');
      assert.ok(plain.errors.includes(foldHint), plain.errors);
      const folded = nativeRun(file, caseDate, 'UTC', ['--fold']);
      await chooseFile(page, file);
      assert.equal(await consoleText(page), plain.console + folded.console);
      const seen = await shown(page);
      assert.equal(seen.outcome, 'ready');
      assert.equal(
        seen.summary,
        `${readySummary(folded.output, 'cty.dat')} Its long lines were folded within 80 characters, as today's country files need.`,
      );
      assert.equal(seen.reason, null);
      assert.ok((await downloaded(page)).equals(folded.target), 'VEXA.NEW differs from ctyconv --fold');
      // "Convert again" goes the same way.
      await againWith(page);
      assert.equal(await consoleText(page), plain.console + folded.console);
      assert.ok((await downloaded(page)).equals(folded.target), 'VEXA.NEW of "Convert again" differs');
      await page.close();
    });

    test('each warning makes the outcome "Done, with a warning" in plain words, and long lines offer folding', async (t) => {
      const rows = [
        { name: 'empty', says: /^CTY\.DAT holds no country, so VEXA\.NEW has only the nine countries/ },
        { name: 'cut', says: /^The country that begins at line 1 does not end with ";": CTY\.DAT may be cut short/ },
        {
          name: 'long',
          says: /^1 line of VEXA\.NEW is longer than the 80 characters VEXA\.DAT allows\. "Fold long lines" converts again/,
          fold: true,
        },
      ];
      const { page } = await openPage();
      for (const { name, says, fold } of rows) {
        await t.test(name, async () => {
          const file = userFile(fixture(name), 'CTY.DAT', caseDate);
          const native = nativeRun(file, caseDate, 'UTC');
          assert.equal(
            native.errors.split('\n').filter((line) => line.startsWith('Warning: ')).length,
            1,
            native.errors,
          );
          await chooseFile(page, file);
          assert.equal(await consoleText(page), native.console);
          const seen = await shown(page);
          assert.equal(seen.outcome, 'warning');
          assert.equal(seen.word, 'Done, with a warning');
          assert.equal(seen.warnings.length, 1, seen.warnings.join(' | '));
          assert.match(seen.warnings[0], says);
          assert.equal(seen.reason, null);
          assert.ok(inPlainWords(seen), JSON.stringify(seen));
          assert.equal(seen.foldOffered, fold === true);
          assert.ok((await downloaded(page)).equals(native.target), 'VEXA.NEW differs from the native one');
          if (!fold) return;
          const folded = nativeRun(file, caseDate, 'UTC', ['--fold']);
          // The button's run stands on its own, as a run with --fold does.
          await page.focus('#fold-lines');
          await page.$eval('#run', (run) => delete run.dataset.run);
          await page.keyboard.press('Enter');
          await runEnded(page);
          assert.equal(await consoleText(page), folded.console);
          const after = await shown(page);
          assert.equal(after.outcome, 'ready');
          assert.equal(
            after.summary,
            `${readySummary(folded.output, 'CTY.DAT')} Its long lines were folded within 80 characters.`,
          );
          assert.equal(after.foldOffered, false);
          assert.ok((await downloaded(page)).equals(folded.target), 'the folded VEXA.NEW differs from ctyconv --fold');
          // "Convert again" repeats the folded run.
          await againWith(page);
          assert.equal(await consoleText(page), folded.console);
        });
      }
      await page.close();
    });

    test('of a zip chosen or dropped, its cty.dat is converted and named; a zip without one, or damaged, is told so', async (t) => {
      const example = fs.readFileSync(path.join(casesDir, 'worked_example', 'in', 'CTY.DAT'), 'latin1');
      const good = zipOf([
        { name: 'readme.txt', data: 'Country files\r\n' },
        { name: 'cty-3410/Cty.Dat', data: example },
      ]);
      const badCrc = Buffer.from(good);
      // The last byte of the packed cty.dat, just before the directory.
      badCrc[badCrc.readUInt32LE(badCrc.length - 6) - 1] ^= 0xff;
      const pastEnd = Buffer.from(good);
      pastEnd.writeUInt32LE(0x7fff0000, pastEnd.length - 6);
      const rows = [
        {
          name: 'stored, in a folder',
          zip: zipOf([{ name: 'cty/CTY.DAT', data: example, stored: true }]),
          entry: 'cty/CTY.DAT',
        },
        { name: 'deflated, among others', zip: good, entry: 'cty-3410/Cty.Dat' },
        { name: 'deflated, named as no zip', zip: good, file: 'country-files.dat', entry: 'cty-3410/Cty.Dat' },
        {
          name: 'deflated, without DecompressionStream',
          zip: good,
          prepare: () => delete window.DecompressionStream,
          kind: 'cannot-run',
          says: /^This browser cannot unpack cty\.zip\. Unzip it first, and choose its cty\.dat\.$/,
        },
        {
          name: 'stored, without DecompressionStream',
          zip: zipOf([{ name: 'CTY.DAT', data: example, stored: true }]),
          prepare: () => delete window.DecompressionStream,
          entry: 'CTY.DAT',
        },
        {
          name: 'without cty.dat',
          zip: zipOf(['cty_wt.dat', 'wl_cty.dat', 'cty/', 'cty/readme.txt'].map((name) => ({ name, data: 'x' }))),
          kind: 'missing',
          says: /^cty\.zip holds no cty\.dat: none of its entries is one\.$/,
          reason: 'Its 3 entries: cty_wt.dat, wl_cty.dat, cty/readme.txt.',
        },
        { name: 'empty', zip: zipOf([]), kind: 'missing', says: /^cty\.zip is an empty zip: it holds no cty\.dat\.$/ },
        {
          name: 'cut short',
          zip: good.subarray(0, 100),
          kind: 'error',
          says: /^cty\.zip is a damaged zip: its table of contents is missing\./,
        },
        {
          name: 'with a wrong byte',
          zip: badCrc,
          kind: 'error',
          says: /^cty\.zip is a damaged zip: its cty-3410\/Cty\.Dat (does not unpack|unpacks to other bytes)/,
        },
        {
          name: 'pointing past its end',
          zip: pastEnd,
          kind: 'error',
          says: /^cty\.zip is a damaged zip: its table of contents points past its end\./,
        },
      ];
      const native = nativeRun(path.join(casesDir, 'worked_example', 'in', 'CTY.DAT'), caseDate, 'UTC');
      for (const { name, zip, file = 'cty.zip', entry, kind, says, reason = null, prepare } of rows) {
        await t.test(name, async () => {
          const { page } = await openPage(prepare);
          await chooseFile(page, zipFile(file, zip));
          const seen = await shown(page);
          assert.equal(
            seen.fileInfo,
            `${file}: ${zip.length.toLocaleString('en-US')} bytes, modified ${dayInUtc(caseDate)}`,
          );
          if (entry !== undefined) {
            assert.equal(await consoleText(page), native.console);
            assert.equal(seen.outcome, 'warning');
            assert.ok(seen.summary.startsWith(readySummary(native.output, `${entry} in ${file}`)), seen.summary);
            assert.ok((await downloaded(page)).equals(native.target), 'VEXA.NEW differs from the native one');
          } else {
            assert.equal(await consoleText(page), '', 'the converter ran');
            assert.equal(seen.outcome, kind);
            assert.match(seen.summary, says);
            assert.equal(seen.reason, reason);
            assert.equal(await downloaded(page), null, 'VEXA.NEW offered');
            // The page goes on: a plain file converts after it.
            await chooseFile(page, userFile(fixture('plain'), 'CTY.DAT', caseDate));
            assert.equal((await shown(page)).outcome, 'ready');
          }
          await page.close();
        });
      }
    });

    // Damage anywhere in a zip, in its tables or its data, or a zip cut
    // short anywhere: every run ends in an outcome, the page raises no
    // error, and what it offers is the whole cty.dat converted.
    test('a zip damaged at any byte or cut anywhere ends in an outcome, never in a stalled page or a wrong VEXA.NEW', async () => {
      const example = path.join(casesDir, 'worked_example', 'in', 'CTY.DAT');
      const good = zipOf([
        { name: 'readme.txt', data: 'Country files\r\n' },
        { name: 'cty/cty.dat', data: fs.readFileSync(example, 'latin1') },
        { name: 'cty_wt.dat', data: 'x', stored: true },
      ]);
      const native = nativeRun(example, caseDate, 'UTC');
      // The same damages on every run: a small linear congruential series.
      let seed = 20270102;
      const next = (below) => {
        seed = (seed * 1103515245 + 12345) % 2 ** 31;
        return seed % below;
      };
      const damages = [];
      for (let i = 0; i < 24; ++i) {
        const zip = Buffer.from(good);
        const at = next(zip.length);
        zip[at] ^= 1 + next(255);
        damages.push({ what: `byte ${at} changed`, zip });
      }
      for (let i = 0; i < 8; ++i) {
        const size = next(good.length);
        damages.push({ what: `cut at ${size}`, zip: good.subarray(0, size) });
      }
      const { page } = await openPage();
      const raised = [];
      page.on('pageerror', (error) => raised.push(error.message));
      const ends = new Map();
      for (const { what, zip } of damages) {
        await chooseFile(page, zipFile('cty.zip', zip));
        const seen = await shown(page);
        assert.ok(
          ['ready', 'warning', 'missing', 'error', 'cannot-run', 'refused'].includes(seen.outcome),
          `${what}: ${seen.outcome}`,
        );
        ends.set(seen.outcome, (ends.get(seen.outcome) ?? 0) + 1);
        const target = await downloaded(page);
        if (target !== null) assert.equal(target.length, native.target.length, `${what}: VEXA.NEW of another size`);
      }
      assert.deepEqual(raised, []);
      console.log(`# damaged zips: ${[...ends].map(([kind, n]) => `${n} ${kind}`).join(', ')}`);
      await page.close();
    });

    test('a dropped zip converts as a chosen one', async () => {
      const example = path.join(casesDir, 'worked_example');
      const bytes = [
        ...zipOf([{ name: 'cty/cty.dat', data: fs.readFileSync(path.join(example, 'in', 'CTY.DAT'), 'latin1') }]),
      ];
      const { page } = await openPage();
      await page.$eval('#run', (run) => delete run.dataset.run);
      await page.evaluate((bytes) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(bytes)], 'cty-3410.zip'));
        document
          .getElementById('drop-zone')
          .dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      }, bytes);
      await runEnded(page);
      assert.equal(await consoleText(page), readCase(example, 'console') + readCase(example, 'errors'));
      assert.match((await shown(page)).summary, / from cty\/cty\.dat in cty-3410\.zip, dated 07\.03\.1996\./);
      assert.ok((await downloaded(page)).equals(fs.readFileSync(path.join(example, 'VEXA.NEW'))));
      await page.close();
    });

    // After every run the keyboard is at the outcome's first button, and
    // Tab reaches every button on offer, none lost to the page's body.
    test("after each run focus is on the outcome's first button, and Tab reaches every button", async (t) => {
      const rows = [
        { state: 'ready', focus: 'download' },
        { state: 'ready-folded', focus: 'download' },
        { state: 'warning', focus: 'download' },
        { state: 'warning-folded', focus: 'download' },
        { state: 'missing', focus: 'country-file' },
        { state: 'refused', focus: 'convert' },
        { state: 'error', focus: 'convert' },
        { state: 'zip', focus: 'download' },
        { state: 'zip-without-cty', focus: 'convert' },
      ];
      for (const { state, focus } of rows) {
        await t.test(state, async () => {
          const page = await reachState(states.find(({ name }) => name === state));
          const focused = () => page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName);
          assert.equal(await focused(), focus);
          // From the picker on, every button that can be pressed, in order.
          const offered = await page.evaluate(() =>
            ['download', 'convert', 'copy-console', 'fold-lines'].filter((id) => {
              const button = document.getElementById(id);
              return !button.hidden && !button.disabled;
            }),
          );
          await page.focus('#country-file');
          const order = [];
          for (let i = 0; i <= offered.length; ++i) {
            await page.keyboard.press('Tab');
            order.push(await focused());
          }
          assert.deepEqual(order, [...offered, 'console']);
          // The reason and the warnings are in the live region.
          assert.equal(
            await page.evaluate(() => {
              const live = document.querySelector('[role="status"][aria-atomic="true"]');
              return (
                live.contains(document.getElementById('reason')) && live.contains(document.getElementById('warnings'))
              );
            }),
            true,
          );
          await page.close();
        });
      }
      // A button that a run hides or disables, pressed or merely focused
      // when a new file comes, hands the keyboard on.
      const handOvers = [
        { from: 'fold-lines', start: (page) => page.keyboard.press('Enter') },
        {
          from: 'copy-console',
          start: async (page) =>
            (await page.$('#country-file')).uploadFile(userFile(fixture('long'), 'CTY.DAT', caseDate)),
        },
        {
          from: 'download',
          start: async (page) =>
            (await page.$('#country-file')).uploadFile(userFile(fixture('long'), 'CTY.DAT', caseDate)),
        },
      ];
      for (const { from, start } of handOvers) {
        await t.test(`${from} hands the keyboard on`, async () => {
          const page = await reachState(states.find(({ name }) => name === 'warning'));
          await page.focus(`#${from}`);
          await page.$eval('#run', (run) => {
            delete run.dataset.run;
            // Where the focus is while the run goes, and after it.
            window.focusSeen = [];
            new MutationObserver(() =>
              window.focusSeen.push(document.activeElement.id || document.activeElement.tagName),
            ).observe(run, {
              attributes: true,
              attributeFilter: ['data-run'],
            });
          });
          await start(page);
          await runEnded(page);
          assert.deepEqual(await page.evaluate(() => window.focusSeen), ['convert', 'download']);
          await page.close();
        });
      }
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
      assert.equal(await consoleText(page), readCase(folder, 'console') + readCase(folder, 'errors'));
      assert.ok((await downloaded(page)).equals(fs.readFileSync(path.join(folder, 'VEXA.NEW'))));
      assert.deepEqual(
        served.filter((url) => url !== '/favicon.ico'),
        ['/index.html', '/ctyconv.css', '/ctyconv.js'],
      );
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
          skip:
            browserName === 'firefox' &&
            'Firefox reads a changed file as it is now, up to its size when chosen, with no error',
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
    test(
      'the page asks for nothing but its own files, and a request would have been seen',
      { skip: lacks('requests') },
      async () => {
        const { page, loaded } = await openPage();
        await chooseFile(page, userFile(path.join(casesDir, 'bundled_sample', 'in', 'CTY.DAT'), 'CTY.DAT', caseDate));
        await downloaded(page);
        const pageFolder = `${pathToFileURL(pageDir).href}/`;
        assert.ok(
          loaded.some((url) => url.startsWith('blob:')),
          'the run worker was not seen',
        );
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
      },
    );
  });
}
