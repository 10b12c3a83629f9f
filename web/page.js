// The page: starts a run for the chosen or dropped file, shows what the
// run prints and how it ended, and offers the VEXA.NEW it wrote. The run
// itself is a worker made from workerSource, and the module it runs is
// moduleBase64; the build puts both in front of this code.
const pageContent = document.getElementById('page');
const picker = document.getElementById('country-file');
const againButton = document.getElementById('convert');
const foldButton = document.getElementById('fold-lines');
const downloadButton = document.getElementById('download');
const copyButton = document.getElementById('copy-console');
const copyNote = document.getElementById('copy-note');
const progress = document.getElementById('progress');
const consoleBox = document.getElementById('console');
const fileInfo = document.getElementById('file-info');
const fileNote = document.getElementById('file-note');
const outcome = document.getElementById('outcome');
const outcomeMark = document.getElementById('outcome-mark');
const outcomeWord = document.getElementById('outcome-word');
const summary = document.getElementById('summary');
const reason = document.getElementById('reason');
const warningList = document.getElementById('warnings');
const renameNote = document.getElementById('rename-note');
const runSection = document.getElementById('run');

// The mark and word of each outcome: never colour alone. The warning sign
// asks for its text form, not a coloured emoji.
const outcomes = {
  idle: ['', ''],
  running: ['\u2026', 'Converting'],
  ready: ['\u2713', 'Done'],
  warning: ['\u26a0\ufe0e', 'Done, with a warning'],
  missing: ['?', 'No country file'],
  refused: ['\u2717', 'Refused'],
  error: ['!', 'Error'],
  stopped: ['\u25a0', 'Stopped'],
  'cannot-run': ['\u2298', 'Cannot run'],
};

// An outcome as the page tells it: its kind, the summary, the lines below
// it (the run's own reason, or the page's), and the warnings in the page's
// words.
function showOutcome(kind, text, reasonLines = [], warnings = []) {
  outcome.dataset.outcome = kind;
  [outcomeMark.textContent, outcomeWord.textContent] = outcomes[kind];
  summary.textContent = text;
  reason.textContent = reasonLines.join('\n');
  reason.hidden = reasonLines.length === 0;
  warningList.replaceChildren(
    ...warnings.map((warning) => {
      const item = document.createElement('li');
      item.textContent = warning;
      return item;
    }),
  );
  warningList.hidden = warnings.length === 0;
  renameNote.hidden = kind !== 'ready' && kind !== 'warning';
}

const number = (n) => n.toLocaleString('en-US');
const twoDigits = (n) => String(n).padStart(2, '0');
const plural = (n, word) => `${number(n)} ${word}${n === 1 ? '' : 's'}`;

// Dated as the program dates it in the console: the local day.
function dayOf(time) {
  const date = new Date(time);
  return `${twoDigits(date.getDate())}.${twoDigits(date.getMonth() + 1)}.${date.getFullYear()}`;
}

function describeFile(file) {
  if (file === null) return 'No file chosen.';
  const date = Number.isFinite(file.lastModified) ? `, modified ${dayOf(file.lastModified)}` : '';
  return `${file.name}: ${number(file.size)} bytes${date}`;
}

// The program's line that points at --fold; the page follows it itself.
const isFoldHint = (line) => line.startsWith('ctyconv --fold ');

// The program's warnings after a run that ended well, in the page's words;
// `long` tells whether folding would help.
function warningsOf(errorLines, name) {
  const warnings = [];
  let long = false;
  for (const line of errorLines) {
    if (line.startsWith('Warning: CTY.DAT holds no country')) {
      warnings.push(
        `${name} holds no country, so VEXA.NEW has only the nine countries the converter always writes itself. Check that this is the country file.`,
      );
    }
    const cut = /^Warning: the entry at line (\d+) does not end with ";"/.exec(line);
    if (cut !== null) {
      warnings.push(
        `The country that begins at line ${cut[1]} does not end with ";": ${name} may be cut short, as a broken download is. Download it again.`,
      );
    }
    const lines = /^Warning: VEXA\.NEW has (\d+) lines? longer than 80 characters/.exec(line);
    if (lines !== null) {
      const n = Number(lines[1]);
      warnings.push(
        `${plural(n, 'line')} of VEXA.NEW ${n === 1 ? 'is' : 'are'} longer than the 80 characters VEXA.DAT allows. "Fold long lines" converts again with every line within 80.`,
      );
      long = true;
    }
  }
  return { warnings, long };
}

// What the run's end means, in plain words, from what it printed: the
// console's texts are fixed, so they are what tells the outcomes apart.
// `name` is the file's as the user knows it; `folded` says why the run
// folded, if it did.
function outcomeOf(name, lines, errorLines, target, folded) {
  const text = lines.join('\n');
  const reasonLines = errorLines.filter((line) => !line.startsWith('Warning: ') && !isFoldHint(line));
  if (target !== null) {
    const { warnings, long } = warningsOf(errorLines, name);
    const kind = warnings.length > 0 ? 'warning' : 'ready';
    const count = /Conversion ready -> +VEXA\.NEW +(\d+) prefix/.exec(text);
    const date = /Date stamp of original CTY\.DAT - +(\S+)/.exec(text);
    let told = 'VEXA.NEW is ready.';
    if (count !== null && date !== null) {
      const n = Number(count[1]);
      told = `VEXA.NEW is ready: ${number(n)} prefix${n === 1 ? '' : 'es'} from ${name}, dated ${date[1]}.`;
    }
    if (folded !== '') told += ` ${folded}`;
    return { kind, text: told, reasonLines, warnings, long };
  }
  const ended = (kind, said) => ({ kind, text: said, reasonLines, warnings: [], long: false });
  if (lines.includes('CTY.DAT missing!')) {
    return ended('missing', 'No country file is chosen: choose CTY.DAT to convert it.');
  }
  const refused = /First error indicated at line nr (\d+)/.exec(text);
  if (refused !== null) {
    return ended(
      'refused',
      `${name} is not a country file this converter takes: it goes wrong at line ${refused[1]}. Nothing was written.`,
    );
  }
  const failed = errorLines.map((line) => /^Runtime error (\d+) at (\w+) /.exec(line)).find(Boolean);
  if (failed) {
    const [, code, step] = failed;
    if (step === 'read' && code === '002') {
      return ended('error', `${name} could not be read: it was moved or deleted after it was chosen. Choose it again.`);
    }
    if (step === 'read') {
      return ended(
        'error',
        `${name} could not be read: it may have been changed, moved or deleted since it was chosen. Choose it again.`,
      );
    }
    return ended('error', `The conversion of ${name} failed; nothing was written.`);
  }
  return ended('stopped', 'The conversion stopped without a result.');
}

// A zip is taken apart here, by its central directory, and only its
// cty.dat is unpacked. Every number read from it is checked against what
// is there, so that a damaged zip ends in a message, not a wrong read.
class ZipProblem extends Error {
  constructor(kind, text, reasonLines = []) {
    super(text);
    this.kind = kind;
    this.reasonLines = reasonLines;
  }
}

const damaged = (zip, why) =>
  new ZipProblem(
    'error',
    `${zip.name} is a damaged zip: ${why}. Download it again, or unzip it and choose its cty.dat.`,
  );

async function bytesOf(blob) {
  return new Uint8Array(await blob.arrayBuffer());
}

// Little-endian fields of `bytes`, or the zip is damaged.
function fieldReader(zip, bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const within = (at, size) => {
    if (at < 0 || at + size > bytes.length) throw damaged(zip, 'its table of contents is cut short');
  };
  return {
    u16: (at) => (within(at, 2), view.getUint16(at, true)),
    u32: (at) => (within(at, 4), view.getUint32(at, true)),
    bytes: (at, size) => (within(at, size), bytes.subarray(at, at + size)),
  };
}

// The end record: the last "PK\5\6" whose comment reaches the file's end.
async function zipDirectory(zip) {
  const tailSize = Math.min(zip.size, 22 + 0xffff);
  const tail = await bytesOf(zip.slice(zip.size - tailSize));
  const read = fieldReader(zip, tail);
  let end = -1;
  for (let at = tail.length - 22; at >= 0 && end < 0; --at) {
    if (read.u32(at) === 0x06054b50 && at + 22 + read.u16(at + 20) === tail.length) end = at;
  }
  if (end < 0) throw damaged(zip, 'its table of contents is missing');
  const count = read.u16(end + 10);
  const size = read.u32(end + 12);
  const offset = read.u32(end + 16);
  if (read.u16(end + 4) !== 0 || read.u16(end + 6) !== 0 || read.u16(end + 8) !== count) {
    throw new ZipProblem(
      'cannot-run',
      `${zip.name} is one part of a zip split over several files, which the page cannot unpack. Unzip it first, and choose its cty.dat.`,
    );
  }
  if (count === 0xffff || size === 0xffffffff || offset === 0xffffffff) {
    throw new ZipProblem(
      'cannot-run',
      `${zip.name} is a zip of a larger form (ZIP64) than the page unpacks. Unzip it first, and choose its cty.dat.`,
    );
  }
  const endOffset = zip.size - tailSize + end;
  if (offset + size > endOffset) throw damaged(zip, 'its table of contents points past its end');
  const directory = await bytesOf(zip.slice(offset, offset + size));
  const field = fieldReader(zip, directory);
  const entries = [];
  let at = 0;
  for (let i = 0; i < count; ++i) {
    if (field.u32(at) !== 0x02014b50) throw damaged(zip, 'its table of contents is out of order');
    const nameSize = field.u16(at + 28);
    const rawName = field.bytes(at + 46, nameSize);
    const utf8 = (field.u16(at + 8) & 0x0800) !== 0;
    const entry = {
      name: new TextDecoder(utf8 ? 'utf-8' : 'latin1').decode(rawName),
      flags: field.u16(at + 8),
      method: field.u16(at + 10),
      time: field.u16(at + 12),
      date: field.u16(at + 14),
      crc: field.u32(at + 16),
      packedSize: field.u32(at + 20),
      size: field.u32(at + 24),
      local: field.u32(at + 42),
      modified: null,
    };
    const extra = field.bytes(at + 46 + nameSize, field.u16(at + 30));
    entry.modified = unixTimeOf(zip, extra);
    entries.push(entry);
    at += 46 + nameSize + field.u16(at + 30) + field.u16(at + 32);
  }
  return { entries, endOffset };
}

// The time of the extended timestamp field (0x5455), as unzip sets the
// file's date from it; null without one.
function unixTimeOf(zip, extra) {
  const field = fieldReader(zip, extra);
  for (let at = 0; at + 4 <= extra.length;) {
    const id = field.u16(at);
    const size = field.u16(at + 2);
    if (id === 0x5455 && size >= 5 && (field.bytes(at + 4, 1)[0] & 1) !== 0) return field.u32(at + 5) * 1000;
    at += 4 + size;
  }
  return null;
}

// A DOS date and time, which a zip keeps in local time.
function dosTime(date, time) {
  return new Date(
    1980 + (date >> 9),
    ((date >> 5) & 15) - 1,
    date & 31,
    time >> 11,
    (time >> 5) & 63,
    (time & 31) * 2,
  ).getTime();
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) crc = CRC_TABLE[(crc ^ byte) & 255] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

const baseName = (name) => name.slice(Math.max(name.lastIndexOf('/'), name.lastIndexOf('\\')) + 1);

function listed(names) {
  const most = 6;
  const shown = names.slice(0, most).join(', ');
  return names.length > most ? `${shown} and ${names.length - most} more` : shown;
}

// The bytes `packed` unpacks to, read by hand so that every promise of the
// stream is the page's own to catch: a damaged entry fails the read, not
// the page. Reading stops past the size the entry claims.
async function inflated(zip, entry, packed, inflate) {
  const writer = inflate.writable.getWriter();
  writer.write(packed).catch(() => {});
  writer.close().catch(() => {});
  const reader = inflate.readable.getReader();
  const parts = [];
  let size = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      size += value.length;
      if (size > entry.size) break;
    }
  } catch {
    throw damaged(zip, `its ${entry.name} does not unpack`);
  }
  reader.cancel().catch(() => {});
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
}

// The entry named cty.dat, in any folder and letter case, as a File of
// its own name and date; the zip's other cases end as a ZipProblem.
async function unzipCountryFile(zip) {
  const { entries, endOffset } = await zipDirectory(zip);
  const files = entries.filter((entry) => !entry.name.endsWith('/'));
  const entry = files.find((file) => baseName(file.name).toLowerCase() === 'cty.dat');
  if (entry === undefined) {
    if (files.length === 0) throw new ZipProblem('missing', `${zip.name} is an empty zip: it holds no cty.dat.`);
    throw new ZipProblem('missing', `${zip.name} holds no cty.dat: none of its entries is one.`, [
      `${files.length === 1 ? 'Its one entry' : `Its ${number(files.length)} entries`}: ${listed(files.map((file) => file.name))}.`,
    ]);
  }
  if ((entry.flags & 1) !== 0) {
    throw new ZipProblem(
      'cannot-run',
      `The ${entry.name} in ${zip.name} is encrypted. Unzip it with its password first, and choose the cty.dat.`,
    );
  }
  const header = fieldReader(zip, await bytesOf(zip.slice(entry.local, entry.local + 30)));
  if (header.u32(0) !== 0x04034b50) throw damaged(zip, `its ${entry.name} is not where its table of contents says`);
  const start = entry.local + 30 + header.u16(26) + header.u16(28);
  if (start + entry.packedSize > endOffset) throw damaged(zip, `its ${entry.name} is cut short`);
  const packed = zip.slice(start, start + entry.packedSize);
  let bytes;
  if (entry.method === 0) {
    bytes = await bytesOf(packed);
  } else if (entry.method === 8) {
    let inflate;
    try {
      inflate = new DecompressionStream('deflate-raw');
    } catch {
      throw new ZipProblem(
        'cannot-run',
        `This browser cannot unpack ${zip.name}. Unzip it first, and choose its cty.dat.`,
      );
    }
    bytes = await inflated(zip, entry, await bytesOf(packed), inflate);
  } else {
    throw new ZipProblem(
      'cannot-run',
      `The ${entry.name} in ${zip.name} is packed in a way the page cannot unpack. Unzip it first, and choose the cty.dat.`,
    );
  }
  if (bytes.length !== entry.size || crc32(bytes) !== entry.crc) {
    throw damaged(zip, `its ${entry.name} unpacks to other bytes than it was packed from`);
  }
  const modified = entry.modified ?? dosTime(entry.date, entry.time);
  return { file: new File([bytes], baseName(entry.name), { lastModified: modified }), entry: entry.name };
}

// A zip by its first bytes, whatever its name: an entry ("PK\3\4") or the
// end record of an empty one ("PK\5\6"). A file that cannot be read even
// so far goes to the run, which says what failed.
async function isZip(file) {
  let head;
  try {
    head = await bytesOf(file.slice(0, 4));
  } catch {
    return false;
  }
  return (
    head.length === 4 &&
    head[0] === 0x50 &&
    head[1] === 0x4b &&
    (head[2] === 3 || head[2] === 5) &&
    head[3] === head[2] + 1
  );
}

// A browser without WebAssembly cannot run the converter at all; one that
// has it compiles the module once, for every run's worker.
const compiled =
  typeof WebAssembly === 'object'
    ? WebAssembly.compile(Uint8Array.from(atob(moduleBase64), (c) => c.charCodeAt(0)))
    : null;
const workerUrl = URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' }));

let chosenFile = null;
let foldChosen = false; // the last run's, which "Convert again" repeats
let worker = null;
let runs = 0;
let targetUrl = null;

function offerTarget(blob) {
  if (targetUrl !== null) URL.revokeObjectURL(targetUrl);
  targetUrl = blob === null ? null : URL.createObjectURL(blob);
  downloadButton.disabled = blob === null;
}

downloadButton.addEventListener('click', () => {
  if (targetUrl === null) return;
  const link = document.createElement('a');
  link.href = targetUrl;
  link.download = 'VEXA.NEW';
  document.body.append(link);
  link.click();
  link.remove();
});

copyButton.addEventListener('click', async () => {
  copyNote.textContent = '';
  try {
    await navigator.clipboard.writeText(consoleBox.value);
    copyNote.textContent = 'Console copied.';
  } catch {
    // No clipboard for this page (some browsers keep it from file://
    // pages): the text is selected for the user's own copy.
    consoleBox.focus();
    consoleBox.select();
    copyNote.textContent = 'The console is selected: copy it with Ctrl+C.';
  }
});

// The console box as tall as what it shows, so that nothing hides in it.
function fitConsole() {
  consoleBox.style.height = '';
  if (consoleBox.scrollHeight > consoleBox.clientHeight) {
    consoleBox.style.height = `${consoleBox.scrollHeight + consoleBox.offsetHeight - consoleBox.clientHeight}px`;
  }
}

// A phone turned, a window resized: the lines wrap anew.
window.addEventListener('resize', fitConsole);

// The buttons that a run takes away hand the keyboard on, and the end of a
// run gives it to the outcome's first button: focus is never left on
// nothing.
function focusFirst() {
  const first = [downloadButton, foldButton, againButton].find((button) => !button.hidden && !button.disabled);
  (first ?? picker).focus();
}

// A new run ends the one before: like a second start of the program, it
// begins from a clear console and without the last result. A file of
// today's layout, refused with the program's pointer to --fold, is
// converted again at once with --fold; the console keeps both runs.
function convert(file, fold = false) {
  const thisRun = ++runs;
  foldChosen = fold;
  if ([downloadButton, foldButton, copyButton].includes(document.activeElement)) {
    (file === null ? picker : againButton).focus();
  }
  foldButton.hidden = true;
  if (worker !== null) worker.terminate();
  worker = null;
  offerTarget(null);
  consoleBox.value = '';
  fitConsole();
  copyButton.disabled = true;
  copyNote.textContent = '';
  fileInfo.textContent = describeFile(file);
  againButton.disabled = file === null;
  progress.value = 0;
  runSection.dataset.run = 'running';
  showOutcome('running', file === null ? '' : `${file.name}...`);

  const finish = (kind, text, reasonLines = [], warnings = [], long = false) => {
    showOutcome(kind, text, reasonLines, warnings);
    foldButton.hidden = !long;
    fitConsole();
    copyButton.disabled = consoleBox.value === '';
    runSection.dataset.run = 'ended';
    focusFirst();
  };

  const started = (countryFile, name) => {
    if (thisRun !== runs) return;
    compiled.then(
      (module) => thisRun === runs && run(module, countryFile, name, fold, '', finish),
      (error) =>
        thisRun === runs &&
        finish(
          'cannot-run',
          `This browser cannot run the converter's WebAssembly (${error.message}). Open this page in a current browser, or use the ctyconv program.`,
        ),
    );
  };
  if (file === null) return started(null, 'CTY.DAT');
  isZip(file)
    .then((zip) => {
      if (!zip) return started(file, file.name);
      if (thisRun === runs) showOutcome('running', `${file.name}: unpacking its cty.dat...`);
      return unzipCountryFile(file).then(({ file: countryFile, entry }) =>
        started(countryFile, `${entry} in ${file.name}`),
      );
    })
    .catch((problem) => {
      if (thisRun !== runs) return;
      if (problem instanceof ZipProblem) finish(problem.kind, problem.message, problem.reasonLines);
      else finish('error', `${file.name} could not be unpacked: ${problem.message}.`);
    });
}

// One run of the converter on `countryFile` in a worker of its own. The
// console starts from `before`, the run before it when this one follows it.
function run(module, countryFile, name, fold, before, finish) {
  let written = null;
  let target = null;
  const lines = [];
  const errorLines = [];
  let passes = 0;
  let passStart = 0;
  let fileSize = 0;
  const show = (line, error) => {
    (error ? errorLines : lines).push(line);
    consoleBox.value += `${line}\n`;
  };
  // What the Done line says of folding: the page's own run for today's
  // layout, or the one the user asked for.
  let folded = '';
  if (fold) {
    folded =
      before === ''
        ? 'Its long lines were folded within 80 characters.'
        : "Its long lines were folded within 80 characters, as today's country files need.";
  }
  const end = (said) => {
    runner.terminate();
    if (worker === runner) worker = null;
    if (said !== undefined) return finish('stopped', said);
    const told = outcomeOf(name, lines, errorLines, target, folded);
    if (told.kind === 'refused' && !fold && errorLines.some(isFoldHint)) {
      // Today's layout: the same file at once with --fold, after this run.
      progress.value = 0;
      return run(module, countryFile, name, true, consoleBox.value, finish);
    }
    offerTarget(target);
    finish(told.kind, told.text, told.reasonLines, told.warnings, told.long);
  };

  const onMessage = ({ data: message }) => {
    switch (message.kind) {
      case 'clear':
        lines.length = 0;
        errorLines.length = 0;
        consoleBox.value = before;
        break;
      case 'line':
        show(message.text, message.error);
        break;
      case 'open':
        // The run reads the file twice: the check, then the conversion.
        fileSize = message.size;
        passes += 1;
        passStart = passes > 1 ? 0.5 : 0;
        break;
      case 'read':
        if (fileSize > 0) progress.value = passStart + (0.5 * message.offset) / fileSize;
        break;
      case 'create':
        written = new Blob([]);
        break;
      case 'write':
        // A Blob of Blobs copies nothing, and the browser may keep the
        // parts out of the page's memory.
        written = new Blob([written, message.bytes]);
        break;
      case 'close':
        target = new Blob([written], { type: 'application/octet-stream' });
        break;
      case 'failed':
        end(`The conversion could not start: ${message.text}.`);
        break;
      case 'end':
        end();
        break;
    }
  };

  const runner = new Worker(workerUrl);
  worker = runner;
  runner.onmessage = onMessage;
  runner.onerror = (event) => {
    event.preventDefault();
    end(`The conversion stopped: ${event.message || 'the browser ended it'}.`);
  };
  runner.postMessage({ module, countryFile, fold });
}

function choose(file, note = '') {
  chosenFile = file;
  convert(file);
  fileNote.textContent = note;
  fileNote.hidden = note === '';
}

picker.addEventListener('change', () => {
  const file = picker.files.length > 0 ? picker.files[0] : null;
  // Emptied, so that choosing the same file again (changed, say) is a
  // change too; the File itself stays readable.
  picker.value = '';
  choose(file);
});

againButton.addEventListener('click', () => {
  if (chosenFile !== null) convert(chosenFile, foldChosen);
});

foldButton.addEventListener('click', () => {
  if (chosenFile !== null) convert(chosenFile, true);
});

// A file dropped anywhere on the page is taken; anything else dragged
// (a text, a link) is left to the browser. The count of entered elements
// tells when the drag has left the page.
const carriesFiles = (event) => event.dataTransfer !== null && event.dataTransfer.types.includes('Files');
let dragDepth = 0;
const dragging = (on) => document.documentElement.classList.toggle('dragging', on);

window.addEventListener('dragenter', (event) => {
  if (!carriesFiles(event) || picker.disabled) return;
  dragDepth += 1;
  dragging(true);
});
window.addEventListener('dragleave', (event) => {
  if (!carriesFiles(event)) return;
  dragDepth = Math.max(0, dragDepth - 1);
  if (dragDepth === 0) dragging(false);
});
window.addEventListener('dragover', (event) => {
  if (!carriesFiles(event)) return;
  // Taken here, not opened by the browser in place of the page.
  event.preventDefault();
  event.dataTransfer.dropEffect = picker.disabled ? 'none' : 'copy';
});
window.addEventListener('drop', (event) => {
  if (!carriesFiles(event)) return;
  event.preventDefault();
  dragDepth = 0;
  dragging(false);
  const files = event.dataTransfer.files;
  if (picker.disabled || files.length === 0) return;
  const note =
    files.length > 1 ? `${files.length} files were dropped: only the first, ${files[0].name}, is converted.` : '';
  choose(files[0], note);
});

document.getElementById('not-started').remove();
pageContent.hidden = false;
if (compiled === null) {
  showOutcome(
    'cannot-run',
    'This browser cannot run the converter: it has no WebAssembly. Open this page in a current browser, or use the ctyconv program.',
  );
  fileInfo.textContent = '';
  runSection.dataset.run = 'cannot-run';
} else {
  picker.disabled = false;
}
